// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
#include "languagechoice.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumivar {
namespace {

using Codes = std::vector<std::string>;

// Encoding and modifier do not count, nor does letter case. The row "fil_PH" shows how a code is
// composed: two letters of the language and the first of the territory, FI and P, give "FIP". "xx"
// without a territory stays at two letters. The C and POSIX locales, and a language part with
// anything but letters in it, give an empty code.
TEST(LanguageAbbreviation, FromLocaleNames) {
    const std::vector<std::pair<const char*, const char*>> cases{
        {"en_US", "ENU"},
        {"en_US.UTF-8", "ENU"},
        {"en_GB.UTF-8", "ENG"},
        {"de_DE", "DEU"},
        {"de_AT.utf8", "DEA"},
        {"de_CH", "DES"},
        {"de_DE@euro", "DEU"},
        {"fr_FR", "FRA"},
        {"fr_CA", "FRC"},
        {"pt_BR", "PTB"},
        {"de", "DEU"},
        {"en", "ENU"},
        {"EN_us", "ENU"},
        {"xx_YY", "XXY"},
        {"de_BE", "DEB"},
        {"fil_PH", "FIP"},
        {"xx", "XX"},
        {"es_419.UTF-8", "ESN"},
        {"C", ""},
        {"POSIX", ""},
        {"C.UTF-8", ""},
        {"", ""},
        {"../../etc", ""},
        {"d3_DE", ""},
        {"en_U/", "ENU"},
    };
    for (const auto& [name, code] : cases)
        EXPECT_EQ(LanguageAbbreviation(name), code) << name;
}

TEST(LanguageAbbreviation, FirstNonEmptyOfLcAllLcMessagesLang) {
    EXPECT_EQ(LanguageAbbreviation(LocaleEnv{"de_AT", "fr_FR", "en_GB"}), "DEA");
    EXPECT_EQ(LanguageAbbreviation(LocaleEnv{"", "fr_FR", "en_GB"}), "FRA");
    EXPECT_EQ(LanguageAbbreviation(LocaleEnv{"", "", "en_GB"}), "ENG");
    // "C" is not empty, so it ends the search with no code, although LANG alone would give "ENG".
    EXPECT_EQ(LanguageAbbreviation(LocaleEnv{"C", "", "en_GB"}), "");
    EXPECT_EQ(LanguageAbbreviation(LocaleEnv{"", "", ""}), "");
}

// Only the last dot of the file name starts an extension: "x.y.z" becomes "x.y.ENU". A dot in a
// folder's name or at the very start of the file name does not, so there the code is appended. A
// trailing dot is an empty extension and is replaced, not doubled.
TEST(LanguageModulePath, ReplacesOrAppendsTheExtension) {
    const std::vector<std::pair<const char*, const char*>> cases{
        {"/opt/lumivar", "/opt/lumivar.ENU"},
        {"/opt/LUMIVAR.EXE", "/opt/LUMIVAR.ENU"},
        {"/opt/v1.2/lumivar", "/opt/v1.2/lumivar.ENU"},
        {"/home/u/.local/bin/lumivar", "/home/u/.local/bin/lumivar.ENU"},
        {"/opt/.lumivar", "/opt/.lumivar.ENU"},
        {"/a b/x.y.z", "/a b/x.y.ENU"},
        {"/opt/lumivar.", "/opt/lumivar.ENU"},
        {"lumivar", "lumivar.ENU"},
    };
    for (const auto& [program, module] : cases)
        EXPECT_EQ(LanguageModulePath<char>(program, "ENU", kPosixSeparators), module) << program;
}

// Backslash, slash and colon each end the folder part. Without the first two, the dot in the
// folder "a.b" would be taken for the start of an extension.
TEST(LanguageModulePath, WindowsPathsWithTheirThreeSeparators) {
    const std::vector<std::pair<const wchar_t*, const wchar_t*>> cases{
        {L"C:\\Program Files\\Lumivar\\lumivar.exe", L"C:\\Program Files\\Lumivar\\lumivar.ENU"},
        {L"C:\\a.b\\lumivar", L"C:\\a.b\\lumivar.ENU"},
        {L"C:/a.b/lumivar", L"C:/a.b/lumivar.ENU"},
        {L"C:.lumivar", L"C:.lumivar.ENU"}, // the name begins after the drive
        {L"\\\\?\\C:\\x\\LUMIVAR.EXE", L"\\\\?\\C:\\x\\LUMIVAR.ENU"},
    };
    for (const auto& [program, module] : cases)
        EXPECT_EQ(LanguageModulePath<wchar_t>(program, L"ENU", kWindowsSeparators), module);
    // A backslash is part of a POSIX file name.
    EXPECT_EQ(LanguageModulePath<char>("/opt/a.b\\lumivar", "ENU", kPosixSeparators), "/opt/a.ENU");
}

// The order is the override, the user's abbreviation, its first two letters, then "ENU" for an
// English abbreviation, each code once. "ENG" thus gives ENG, EN, ENU, while "ENU" is already in
// its own list and is not repeated. "DEU" empties the list only as the override; as the
// abbreviation it still leaves DEU and DE to look for.
TEST(ModuleCodes, EveryEnglishLocaleEndsAtTheShippedEnglishModule) {
    EXPECT_EQ(ModuleCodes("", "ENG"), (Codes{"ENG", "EN", "ENU"}));
    EXPECT_EQ(ModuleCodes("", "ENU"), (Codes{"ENU", "EN"}));
    EXPECT_EQ(ModuleCodes("FRA", "ENA"), (Codes{"FRA", "ENA", "EN", "ENU"}));
    EXPECT_EQ(ModuleCodes("", "DEU"), (Codes{"DEU", "DE"}));
    EXPECT_EQ(ModuleCodes("", ""), Codes{});
    EXPECT_EQ(ModuleCodes("DEU", "ENG"), Codes{}); // German by choice
}

// What the button stores: English always "ENU"; German removes the override
// unless the user's language would bring a module back.
TEST(LanguageChoice, WhatEachCaptionStores) {
    const struct {
        const char* caption;
        const char* abbreviation;
        std::vector<std::string> modules; // codes whose module loads
        // nullopt means that no override is kept, which is not the same as storing "DEU".
        std::optional<std::string> stored;
    } rows[] = {
        {"English", "DEU", {"ENU"}, "ENU"},
        {"English", "ENU", {}, "ENU"}, // the module is checked elsewhere
        {"Deutsch", "DEU", {"ENU"}, std::nullopt},
        {"Deutsch", "ENU", {"ENU"}, "DEU"},
        {"Deutsch", "ENG", {"ENU"}, "DEU"}, // through the last fallback
        {"Deutsch", "ENG", {}, std::nullopt},
        {"Deutsch", "FRA", {"FR"}, "DEU"},
        {"Deutsch", "", {"ENU"}, std::nullopt},
        {"english", "ENU", {"ENU"}, "DEU"}, // exactly "English" only
        {"", "DEU", {}, std::nullopt},
    };
    // The German rows follow the search order tested above. For "FRA" the code FRA has no module
    // but FR has, so "DEU" must be stored to keep German. With an empty abbreviation there is no
    // code to try, so the ENU module does not matter and nothing is stored.
    for (const auto& row : rows) {
        // Stands in for loading a module, so the test needs no files. It refers to the current row
        // and must not be used after that row's turn.
        const auto loads = [&row](std::string_view code) {
            return std::find(row.modules.begin(), row.modules.end(), code) != row.modules.end();
        };
        EXPECT_EQ(LanguageChoice(row.caption, row.abbreviation, loads), row.stored)
            << row.caption << " / " << row.abbreviation;
    }
    // ChosenLanguage names the language a caption stands for, without regard to the user's own:
    // where LanguageChoice may give nullopt for "Deutsch", this gives "DEU".
    EXPECT_EQ(ChosenLanguage("English"), "ENU");
    EXPECT_EQ(ChosenLanguage("Deutsch"), "DEU");
    EXPECT_EQ(ChosenLanguage("english"), "DEU");
}

} // namespace
} // namespace lumivar
