// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
#include "languagemodule.h"

#include "formlayout.h"
#include "languagechoice.h"
#include "presets.h"
#include "text.h"

#include <optional>

namespace lumivar::win32 {
namespace {

std::unique_ptr<LanguageModule>& Installed() {
    static std::unique_ptr<LanguageModule> module;
    return module;
}

std::optional<Catalogue> CatalogueResource(HMODULE module, const wchar_t* name) {
    HRSRC found = FindResourceW(module, name, MAKEINTRESOURCEW(10)); // RT_RCDATA
    if (!found)
        return std::nullopt;
    const DWORD size = SizeofResource(module, found);
    HGLOBAL loaded = LoadResource(module, found);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data)
        return std::nullopt;
    return Catalogue::Parse(std::string_view(static_cast<const char*>(data), size));
}

// Every caption the window shows, from the window's description and the
// preset menu.
bool TranslatesTheWindow(const Catalogue& form) {
    if (!form.Find(kFormCaption))
        return false;
    for (const ControlLayout& control : FormLayout())
        if (!control.caption.empty() && !form.Find(control.caption))
            return false;
    for (const PresetFormat& format : PresetFormats()) {
        if (!form.Find(format.caption))
            return false;
        for (const PresetItem& item : format.items)
            if (!form.Find(item.caption))
                return false;
    }
    return true;
}

} // namespace

LanguageModule::~LanguageModule() {
    if (module_)
        FreeLibrary(module_);
}

std::unique_ptr<LanguageModule> LoadLanguageModule(const std::wstring& path) {
    // A plain file only: never a folder, a device or a pipe.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) ||
        path.starts_with(L"\\\\.\\"))
        return nullptr;
    HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module)
        return nullptr;
    auto form = CatalogueResource(module, L"TLUMIVARFORM");
    auto messages = CatalogueResource(module, L"MESSAGES");
    if (!form || !messages || !TranslatesTheWindow(*form)) {
        FreeLibrary(module);
        return nullptr;
    }
    return std::make_unique<LanguageModule>(module, std::move(*form), std::move(*messages));
}

std::wstring ProgramFilePath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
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

std::string UserLanguageAbbreviation() {
    wchar_t abbreviation[16] = {};
    if (GetLocaleInfoW(GetThreadLocale(), LOCALE_SABBREVLANGNAME, abbreviation, 16) <= 0)
        return {};
    return Narrow(abbreviation);
}

std::wstring InstallLanguageResources(const std::wstring& programFile, const std::string& override,
                                      const std::string& abbreviation) {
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
