// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// The Win32 window's language resources, chosen once at start.
//
// The German texts are built into the program. English comes from the
// resource-only module lumivar.ENU beside the program file (the program
// file's name with its extension replaced by the language code), read as
// data only (moduleresource.h): nothing in it is mapped or runs. It carries the window's texts under the
// name TLUMIVARFORM and the message texts under MESSAGES, each a catalogue
// (catalogue.h) of German texts and their translations. The codes tried are
// those of ModuleCodes (languagechoice.h): the per-user override in the
// registry (localeoverride.h), then the user's language abbreviation.
//
// A module is used only when both catalogues are well-formed, no line of
// them is over-long, and the window catalogue translates every caption of
// the window and of the preset menu to a text of its own (the language
// button's other than "English"); any other module counts as missing or
// damaged, and the next one is tried.
#pragma once

#include "catalogue.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>
#include <windows.h>

namespace lumivar::win32 {

// The texts of a language module.
class LanguageModule {
public:
    LanguageModule(Catalogue form, Catalogue messages) : form_(std::move(form)), messages_(std::move(messages)) {}

    const Catalogue& form() const { return form_; }
    const Catalogue& messages() const { return messages_; }

private:
    Catalogue form_;
    Catalogue messages_;
};

// The module at `path` (of any length), or null when it is missing or
// damaged.
std::unique_ptr<LanguageModule> LoadLanguageModule(const std::wstring& path);

// The full path of the running program file (any length), "" when the
// system does not tell it.
std::wstring ProgramFilePath();

// The module for `code` beside the program file (LanguageModulePath of
// languagechoice.h with Windows' separators).
std::wstring LanguageModulePath(std::wstring_view programFile, std::string_view code);

// A path the file functions take at any length: past MAX_PATH in the form
// that has no such limit ("\\?\C:\..." or "\\?\UNC\server\...").
std::wstring ExtendedLengthPath(const std::wstring& path);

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
