// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// Which language module a program start looks for, the same in both
// windows. The German texts are built into the program; a language module
// beside it, named like the program file with the extension replaced by a
// language code (lumivar.ENU), brings another language.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lumivar {

// The overrides the language button stores: English, and German by choice.
inline constexpr std::string_view kEnglishCode = "ENU";
inline constexpr std::string_view kGermanCode = "DEU";

// The codes whose modules are tried, in order, without repeats: the per-user
// override, then the user's three-letter language abbreviation (ENU, ENG,
// DEU, ...), then its first two letters (lumivar.EN serves every English
// locale). The first module that loads is used; none leaves the program
// German. The override kGermanCode is German by choice and gives no code at
// all. A code is part of a file name: one that could name another folder or
// stream (a slash, a backslash, a colon, a NUL) is left out.
std::vector<std::string> LanguageCodes(std::string_view override, std::string_view abbreviation);

} // namespace lumivar
