// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// The Win32 window's language resources, chosen once at start.
//
// The German texts are built into the program. English comes from the
// resource-only module lumivar.ENU beside the program file (the program
// file's name with its extension replaced by the language code), loaded as
// data only: nothing in it runs. It carries the window's texts under the
// name TLUMIVARFORM and the message texts under MESSAGES, each a catalogue
// (catalogue.h) of German texts and their translations. The codes tried are
// those of ModuleCodes (languagechoice.h): the per-user override in the
// registry (localeoverride.h), then the user's language abbreviation.
//
// A module is used only when both catalogues are well-formed and the window
// catalogue translates every caption of the window and of the preset menu;
// any other module counts as missing or damaged, and the next one is tried.
#pragma once

#include "catalogue.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>
#include <windows.h>

namespace lumivar::win32 {

// A loaded language module; frees the module when it goes.
class LanguageModule {
public:
    LanguageModule(HMODULE module, Catalogue form, Catalogue messages)
        : module_(module), form_(std::move(form)), messages_(std::move(messages)) {}
    ~LanguageModule();
    LanguageModule(const LanguageModule&) = delete;
    LanguageModule& operator=(const LanguageModule&) = delete;

    const Catalogue& form() const { return form_; }
    const Catalogue& messages() const { return messages_; }

private:
    HMODULE module_;
    Catalogue form_;
    Catalogue messages_;
};

// The module at `path`, or null when it is missing or damaged.
std::unique_ptr<LanguageModule> LoadLanguageModule(const std::wstring& path);

// The full path of the running program file (any length), "" when the
// system does not tell it.
std::wstring ProgramFilePath();

// The module for `code` beside the program file (LanguageModulePath of
// languagechoice.h with Windows' separators).
std::wstring LanguageModulePath(std::wstring_view programFile, std::string_view code);

// The user's language as its three-letter abbreviation (DEU, ENU, ENG ...).
std::string UserLanguageAbbreviation();

// Chooses the language resources of this process and keeps them for its
// life: the first module of the override's and the user's codes that loads,
// or German. Returns the module's path, or "" for German.
std::wstring InstallLanguageResources(const std::wstring& programFile, const std::string& override,
                                      const std::string& abbreviation);

// The texts of the current language: a German text of the window, or of a
// message, translated (the German text itself where the language is German
// or the module has none).
std::wstring WindowText(std::string_view german);
std::wstring MessageText(std::string_view german);

} // namespace lumivar::win32
