// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// Which language module a start looks for, and what the language button
// stores: the same rules for every window.
//
// The German texts are built into the program. A language module beside the
// program file, named like it with everything after the last "." of its
// file name replaced by a language code (lumivar.exe: lumivar.ENU; a name
// without a dot gets one: lumivar: lumivar.ENU), brings another language.
#pragma once

#include "language.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumivar {

// The caption by which the German window's language button is known.
inline constexpr std::string_view kEnglishCaption = "English";

// The locale variables that decide the language of messages where the
// system has no Windows locale, in POSIX order of precedence.
struct LocaleEnv {
    std::string lcAll;
    std::string lcMessages;
    std::string lang;
};

// The three-letter abbreviation of a POSIX locale name such as
// "de_AT.UTF-8@euro": from a table of the common language/country pairs
// (en_US ENU, en_GB ENG, de_DE DEU, de_AT DEA, fr_FR FRA, ...); a language
// alone gives its main country's entry (de DEU). Any other pair gives the
// language code's first two letters upper-cased followed by the country's
// first letter (xx_YY XXY); an unknown language without a country gives just
// its two letters. "C", "POSIX", empty or malformed names give "".
std::string LanguageAbbreviation(std::string_view localeName);

// The abbreviation of the first non-empty of LC_ALL, LC_MESSAGES, LANG.
std::string LanguageAbbreviation(const LocaleEnv& env);

// The codes whose modules a start tries, in order: those of LanguageCodes
// (the override, the abbreviation, its first two letters), and for every
// English abbreviation at last ENU: the one English module that is shipped
// serves every English locale. None for the override kGermanCode.
std::vector<std::string> ModuleCodes(std::string_view override, std::string_view abbreviation);

// The separators of a path's folders: the POSIX one, and Windows' three
// (a drive's colon included).
inline constexpr std::string_view kPosixSeparators = "/";
inline constexpr std::wstring_view kWindowsSeparators = L"\\/:";

// The program file's path with everything after the last "." of its file
// name replaced by `code`, or `code` appended after a dot when the file name
// has none. A dot in a folder name or at the start of the file name is no
// extension.
template <class Char>
std::basic_string<Char> LanguageModulePath(std::basic_string_view<Char> programFile, std::basic_string_view<Char> code,
                                           std::basic_string_view<Char> separators) {
    const std::size_t name = programFile.find_last_of(separators);
    const std::size_t start = name == std::basic_string_view<Char>::npos ? 0 : name + 1;
    const std::size_t dot = programFile.rfind(Char('.'));
    const bool hasExtension = dot != std::basic_string_view<Char>::npos && dot > start;
    std::basic_string<Char> path(programFile.substr(0, hasExtension ? dot : programFile.size()));
    path += Char('.');
    path += code;
    return path;
}

// Whether a language module for a code loads (beside the program file, or
// wherever else the window keeps its modules).
using ModuleLoads = std::function<bool(std::string_view code)>;

// What the language button stores for its caption: "English" (the German
// window) stores kEnglishCode. Any other caption asks for German: the
// override is removed (nothing), so that the user's language decides again,
// unless the user's language (`abbreviation`) would choose a module that
// loads; then kGermanCode is stored, German by choice.
std::optional<std::string> LanguageChoice(std::string_view caption, std::string_view abbreviation,
                                          const ModuleLoads& loads);

// The language a start with this choice comes up in when its module loads:
// kEnglishCode for the English choice, kGermanCode for German.
std::string_view ChosenLanguage(std::string_view caption);

// The language a process speaks that uses this module file (as chosen at
// start): its code, after the last "."; kGermanCode without a module ("").
std::string_view ModuleLanguage(std::string_view moduleFile);

} // namespace lumivar
