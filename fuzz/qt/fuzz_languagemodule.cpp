// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// Fuzzes the loading of a language module through the program's own step
// (LanguageModuleFromData: the structure check, QTranslator::load, the
// rule that a module without texts does not load, the buffer kept), and for
// what loads, every text of the window is looked up in it. Qt itself is not
// instrumented, so the module's bytes lie between two inaccessible pages:
// right after the first on odd sizes, right before the last on even ones. A
// lookup that reads before or past the module faults at once.
#include "languagemodule.h"
#include "testknowledge.h"

#include <QByteArray>
#include <QTranslator>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Contexts and source texts of the window (i18n/lumivar_en.ts), and a few
// that are not in it; the fault messages (context "Lumivar") come on top.
constexpr const char* kTexts[][2] = {
    {"Lumivar", "keine Berechtigung"},
    {"Lumivar", "Das englische Sprachmodul fehlt oder ist beschädigt: %1"},
    {"LumivarForm", "Lumivar"},
    {"LumivarForm", "English"},
    {"LumivarForm", "Berechnen"},
    {"LumivarForm", "Löschen"},
    {"LumivarForm", "Entfernung [m]"},
    {"LumivarForm", "Brennweite [mm]"},
    {"LumivarForm", "Blende"},
    {"PopupMenu1", "Vollformat"},
    {"PopupMenu1", "Diagonale (43,27mm)"},
    {"QLineEdit", "&Undo"},
    {"", ""},
    {"Nothing", "here"},
};

// Room for `size` bytes between two pages without access: at the start of
// the room after the first on odd sizes, at its end before the last on even
// ones.
class GuardedBuffer {
public:
    explicit GuardedBuffer(std::size_t size) {
        const std::size_t page = std::size_t(::sysconf(_SC_PAGESIZE));
        const std::size_t room = (size + page - 1) / page * page;
        length_ = page + room + page;
        base_ = static_cast<unsigned char*>(
            ::mmap(nullptr, length_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        if (base_ == MAP_FAILED)
            std::abort();
        if (::mprotect(base_, page, PROT_NONE) != 0 || ::mprotect(base_ + page + room, page, PROT_NONE) != 0)
            std::abort();
        data_ = size % 2 != 0 ? base_ + page : base_ + page + room - size;
    }
    GuardedBuffer(const GuardedBuffer&) = delete;
    GuardedBuffer& operator=(const GuardedBuffer&) = delete;
    ~GuardedBuffer() { ::munmap(base_, length_); }
    unsigned char* data() const { return data_; }

private:
    unsigned char* base_ = nullptr;
    unsigned char* data_ = nullptr;
    std::size_t length_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20))
        return 0;
    const GuardedBuffer buffer(size); // outlives the translator that reads it
    if (size > 0)
        std::memcpy(buffer.data(), data, size);
    // Not copied: the translator reads the guarded bytes themselves.
    const auto translator = lumivar::LanguageModuleFromData(
        QByteArray::fromRawData(reinterpret_cast<const char*>(buffer.data()), qsizetype(size)));
    if (!translator)
        return 0;
    const auto lookUp = [&](const char* context, const char* source) {
        translator->translate(context, source);
        translator->translate(context, source, "comment");
        translator->translate(context, source, nullptr, 2);
    };
    for (const auto& text : kTexts)
        lookUp(text[0], text[1]);
    for (const lumivar::known::Fault& fault : lumivar::known::kFaults)
        lookUp("Lumivar", fault.message.data()); // literals: terminated
    return 0;
}
