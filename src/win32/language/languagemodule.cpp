// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
#include "languagemodule.h"

#include "language.h"
#include "languagechoice.h"
#include "moduleresource.h"
#include "text.h"

#include <algorithm>
#include <optional>

namespace lumivar::win32 {
namespace {

// Loads a language module and serves translated texts from it. InstallLanguageResources walks the
// candidate codes, and LoadLanguageModule reads each file into memory, parses its two catalogues
// and refuses it if either fails. The first accepted module goes into the single slot held here,
// which WindowText and MessageText consult on each call; while it is empty they return the German
// text unchanged. Texts fetched before the install are therefore German and are not updated
// afterwards. The slot has no lock.
std::unique_ptr<LanguageModule>& Installed() {
    static std::unique_ptr<LanguageModule> module;
    return module;
}

// The largest module read: both catalogues at their largest and more.
constexpr LONGLONG kMaxModuleSize = 4 << 20;
// The longest line of a catalogue (a German text and its translation): far
// more than any text of the window or its messages needs, far less than one
// that would keep the window from answering while it is shown.
constexpr std::size_t kMaxLineSize = 2048;

// The whole file, or nothing when it cannot be read or is too large.
std::optional<std::string> ReadModuleFile(const std::wstring& path) {
    HANDLE file = CreateFileW(ExtendedLengthPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    std::optional<std::string> bytes;
    LARGE_INTEGER size{};
    // Type and size are asked of the opened handle, not the path, so they describe the very file
    // that is read. The size is checked before the buffer is allocated: at most 4 << 20 = 4194304
    // bytes.
    if (GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &size) && size.QuadPart <= kMaxModuleSize) {
        std::string data(std::size_t(size.QuadPart), '\0');
        DWORD read = 0;
        if (ReadFile(file, data.data(), DWORD(data.size()), &read, nullptr) && read == data.size())
            bytes = std::move(data);
    }
    CloseHandle(file);
    return bytes;
}

std::optional<Catalogue> CatalogueResource(std::string_view module, std::string_view name) {
    const auto data = FindModuleResource(module, name);
    if (!data)
        return std::nullopt;
    // With "ab\ncd", the first line spans 0 to 2 and the next starts at 3; no further newline is
    // found, so min turns npos into the size, 5, and start becomes 6, ending the loop. A line of
    // exactly 2048 bytes passes, 2049 refuses the whole catalogue.
    for (std::size_t start = 0; start < data->size();) {
        const std::size_t end = std::min(data->find('\n', start), data->size());
        if (end - start > kMaxLineSize)
            return std::nullopt;
        start = end + 1;
    }
    return Catalogue::Parse(*data);
}

} // namespace

std::unique_ptr<LanguageModule> LoadLanguageModule(const std::wstring& path) {
    // A plain file only: never a folder, a device or a pipe.
    const DWORD attributes = GetFileAttributesW(ExtendedLengthPath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) ||
        path.starts_with(L"\\\\.\\"))
        return nullptr;
    const auto module = ReadModuleFile(path);
    if (!module)
        return nullptr;
    auto form = CatalogueResource(*module, "TLUMIVARFORM");
    auto messages = CatalogueResource(*module, "MESSAGES");
    if (!form || !messages || !TranslatesTheWindow(*form))
        return nullptr;
    return std::make_unique<LanguageModule>(std::move(*form), std::move(*messages));
}

std::wstring ProgramFilePath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        // A buffer that is too small yields its own size as the length, so only a smaller result
        // is a complete path. The buffer doubles from 260 up to 33280, the first size past the
        // 32768 limit, before giving up.
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (length == 0)
            return {};
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        if (path.size() >= 32768)
            return {};
        path.resize(path.size() * 2);
    }
}

std::wstring LanguageModulePath(std::wstring_view programFile, std::string_view code) {
    return lumivar::LanguageModulePath<wchar_t>(programFile, Widen(code), kWindowsSeparators);
}

std::wstring ExtendedLengthPath(const std::wstring& path) {
    // MAX_PATH (260) counts the terminating zero, so 259 characters still pass unchanged and 260
    // get the prefix. Windows does not normalise prefixed paths, so a long path must already be
    // full and use backslashes.
    if (path.size() < MAX_PATH || path.starts_with(L"\\\\?\\"))
        return path;
    // A share loses its two leading backslashes: \\server\share\x becomes \\?\UNC\server\share\x.
    if (path.starts_with(L"\\\\"))
        return L"\\\\?\\UNC\\" + path.substr(2);
    return L"\\\\?\\" + path;
}

std::string UserLanguageAbbreviation() {
    wchar_t abbreviation[16] = {};
    if (GetLocaleInfoW(GetThreadLocale(), LOCALE_SABBREVLANGNAME, abbreviation, 16) <= 0)
        return {};
    return Narrow(abbreviation);
}

std::wstring InstallLanguageResources(const std::wstring& programFile, const std::string& override,
                                      const std::string& abbreviation) {
    // Emptied first, so that when no candidate loads the process falls back to German instead of
    // keeping an earlier module.
    Installed().reset();
    if (programFile.empty())
        return {};
    for (const std::string& code : ModuleCodes(override, abbreviation)) {
        std::wstring path = LanguageModulePath(programFile, code);
        if (auto module = LoadLanguageModule(path)) {
            Installed() = std::move(module);
            return path;
        }
    }
    return {};
}

std::wstring WindowText(std::string_view german) {
    const auto& module = Installed();
    return Widen(module ? module->form().Translate(german) : std::string(german));
}

std::wstring MessageText(std::string_view german) {
    const auto& module = Installed();
    return Widen(module ? module->messages().Translate(german) : std::string(german));
}

} // namespace lumivar::win32
