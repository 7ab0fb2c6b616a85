// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// Fuzzes the loading of a language module: any bytes go through the
// structure check, and what it passes is loaded into a QTranslator and every
// text of the window is looked up in it. Qt itself is not instrumented, so
// the module's bytes are placed right before an inaccessible page: a lookup
// that reads past the end of the module faults at once.
#include "modulecheck.h"

#include <QTranslator>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Contexts and source texts of the window (i18n/lumivar_en.ts), and a few
// that are not in it.
constexpr const char* kTexts[][2] = {
    {"Lumivar", "Ungültige Gleitkommaoperation"},
    {"Lumivar", "Gleitkommadivision durch Null"},
    {"Lumivar", "Gleitkommaüberlauf"},
    {"Lumivar", "pow: OVERFLOW error"},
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

// Room for `size` bytes that end right before a page without access.
class GuardedBuffer {
public:
    explicit GuardedBuffer(std::size_t size) {
        const std::size_t page = std::size_t(::sysconf(_SC_PAGESIZE));
        length_ = (size + page - 1) / page * page + page;
        base_ = static_cast<unsigned char*>(
            ::mmap(nullptr, length_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        if (base_ == MAP_FAILED)
            std::abort();
        ::mprotect(base_ + length_ - page, page, PROT_NONE);
        data_ = base_ + length_ - page - size;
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
    if (size > (1u << 20) || !lumivar::IsSafeLanguageModule(data, size))
        return 0;
    GuardedBuffer buffer(size);
    std::memcpy(buffer.data(), data, size);
    QTranslator translator;
    if (!translator.load(buffer.data(), int(size)))
        return 0;
    for (const auto& text : kTexts) {
        translator.translate(text[0], text[1]);
        translator.translate(text[0], text[1], "comment");
        translator.translate(text[0], text[1], nullptr, 2);
    }
    return 0;
}
