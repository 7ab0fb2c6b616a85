// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
#include "languagemodule.h"

#include <cctype>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

using lumivar::ChooseLanguageModule;
using lumivar::LocaleEnv;

namespace {

// Checks the choice of a language module against two tables, with a callback standing in for real
// module loading, so no row touches the disk. Each row feeds a program path, an override and
// locale settings to ChooseLanguageModule, and the callback answers from the row's own map of
// files. An empty result means that no module was chosen and the built-in German stays. The first
// table pins the order of the search and its refusals, the second the language a user ends up with
// when modules lie in the data folder.
struct Choice {
    const char* what;
    std::string program;
    std::string override;
    // Filled in the order LC_ALL, LC_MESSAGES, LANG; the first one set decides. {"C", "", "en_US"}
    // therefore gives German although LANG alone would find the ENU module.
    LocaleEnv env;
    // A file not listed counts as missing and is refused just like a corrupt one.
    std::map<std::string, bool> modules; // file -> loads (false: present but corrupt)
    std::string expected;                // "" = German
};

class ModuleChoice : public ::testing::TestWithParam<Choice> {};

TEST_P(ModuleChoice, FirstModuleThatLoadsOrGerman) {
    const Choice& c = GetParam();
    std::vector<std::string> tried;
    const std::string chosen =
        ChooseLanguageModule(c.program, c.override, c.env, "/usr/share/lumivar", [&](const std::string& file) {
            // Recorded before the answer is known, so refused files are in the list too and the
            // last entry shows where the search stopped.
            tried.push_back(file);
            const auto it = c.modules.find(file);
            return it != c.modules.end() && it->second;
        });
    EXPECT_EQ(chosen, c.expected) << c.what;
    // Nothing is tried after the module that loaded.
    if (!chosen.empty()) {
        EXPECT_EQ(tried.back(), chosen) << c.what;
    }
}

const std::string kProgram = "/opt/photo tools/lumivar";
// The code takes the place of an extension, or is appended when the file name has none. Only the
// file name counts: in /opt/v1.0/LUMIVAR.EXE the dot of the folder stays and the result is
// /opt/v1.0/LUMIVAR.ENU.
const std::string kEnu = "/opt/photo tools/lumivar.ENU";
const std::string kDataEnu = "/usr/share/lumivar/lumivar.ENU";

// Rows that expect "" often list a module that would load, so they prove it was not chosen rather
// than not found. With no program path, for example, ".ENU" would load, yet the result must be
// empty. In the corrupt row both ENU files are refused, beside the program and in the data folder,
// and en_US then leads on to lumivar.EN.
INSTANTIATE_TEST_SUITE_P(
    Table, ModuleChoice,
    ::testing::Values(
        Choice{"no override, C locale", kProgram, "", {"", "", "C"}, {{kEnu, true}}, ""},
        Choice{"override ENU", kProgram, "ENU", {"", "", "C"}, {{kEnu, true}}, kEnu},
        Choice{"override, module missing", kProgram, "ENU", {"", "", "C"}, {}, ""},
        Choice{"override, module corrupt", kProgram, "ENU", {}, {{kEnu, false}}, ""},
        Choice{"override missing, user's language used",
               kProgram,
               "ENU",
               {"", "", "fr_FR.UTF-8"},
               {{"/opt/photo tools/lumivar.FRA", true}},
               "/opt/photo tools/lumivar.FRA"},
        Choice{"user's language ENU, no override", kProgram, "", {"", "", "en_US.UTF-8"}, {{kEnu, true}}, kEnu},
        Choice{"en_GB reaches ENU at last", kProgram, "", {"", "", "en_GB"}, {{kEnu, true}}, kEnu},
        Choice{"two-letter fallback",
               kProgram,
               "",
               {"", "", "en_GB"},
               {{"/opt/photo tools/lumivar.EN", true}},
               "/opt/photo tools/lumivar.EN"},
        Choice{"corrupt module skipped for the next code",
               kProgram,
               "ENU",
               {"", "", "en_US"},
               {{kEnu, false}, {kDataEnu, false}, {"/opt/photo tools/lumivar.EN", true}},
               "/opt/photo tools/lumivar.EN"},
        Choice{"installed module in the data folder", kProgram, "ENU", {}, {{kDataEnu, true}}, kDataEnu},
        Choice{"module beside the program comes first", kProgram, "ENU", {}, {{kEnu, true}, {kDataEnu, true}}, kEnu},
        Choice{"LC_ALL=C overrides LANG", kProgram, "", {"C", "", "en_US"}, {{kEnu, true}}, ""},
        Choice{"LC_MESSAGES before LANG",
               kProgram,
               "",
               {"", "en_US", "de_DE"},
               {{kEnu, true}, {"/opt/photo tools/lumivar.DEU", true}},
               kEnu},
        Choice{"no program path", "", "ENU", {"", "", "en_US"}, {{".ENU", true}}, ""},
        Choice{"override that leaves the folder", kProgram, "/../x", {}, {{kProgram + "./../x", true}}, ""},
        Choice{"program with an extension",
               "/opt/v1.0/LUMIVAR.EXE",
               "ENU",
               {},
               {{"/opt/v1.0/LUMIVAR.ENU", true}},
               "/opt/v1.0/LUMIVAR.ENU"}),
    [](const ::testing::TestParamInfo<Choice>& info) {
        // GoogleTest accepts only letters, digits and underscores here and needs unique names, so
        // two descriptions must differ in more than punctuation. "LC_ALL=C overrides LANG" becomes
        // LC_ALL_C_overrides_LANG.
        std::string name;
        // The cast below matters because isalnum is undefined for negative char values.
        for (const char* p = info.param.what; *p != '\0'; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

} // namespace

// The window's language for a desktop locale, a stored value and the English
// modules an installed program has (lumivar.ENU and lumivar.EN in the data
// folder): every English locale finds English, with or without lumivar.EN, "DEU" is German whatever the
// locale, "ENU" is English whatever the locale.
struct WindowLanguage {
    const char* locale;
    // Passed as the override; "" means nothing is stored.
    const char* stored;
    bool withEn; // lumivar.EN installed too
    const char* expected;
};

class WindowLanguageTable : public ::testing::TestWithParam<WindowLanguage> {};

TEST_P(WindowLanguageTable, LocaleStoredValueAndModules) {
    const WindowLanguage& c = GetParam();
    const std::string program = "/usr/bin/lumivar";
    // Nothing lies beside /usr/bin/lumivar, so English can come only from the data folder.
    std::map<std::string, std::string> modules{{kDataEnu, "English"}};
    if (c.withEn)
        modules["/usr/share/lumivar/lumivar.EN"] = "English";
    const std::string chosen = ChooseLanguageModule(program, c.stored, {"", "", c.locale}, "/usr/share/lumivar",
                                                    [&](const std::string& file) { return modules.contains(file); });
    // The conditional yields a std::string, so the comparison with the expected text is by content
    // and not by pointer.
    EXPECT_EQ(chosen.empty() ? "German" : modules.at(chosen), c.expected) << c.locale << " / " << c.stored;
}

// The DEU rows have no DEU module, yet English is not picked even for en_US: a stored DEU ends the
// search. A stored ENU whose module is missing behaves differently and falls through to the
// locale, as the fr_FR row of the first table shows.
INSTANTIATE_TEST_SUITE_P(
    Table, WindowLanguageTable,
    ::testing::Values(
        WindowLanguage{"en_US.UTF-8", "", true, "English"}, WindowLanguage{"en_GB.UTF-8", "", true, "English"},
        WindowLanguage{"en_AU.UTF-8", "", true, "English"}, WindowLanguage{"en_IE.UTF-8", "", true, "English"},
        WindowLanguage{"en_GB.UTF-8", "", false, "English"}, // through lumivar.ENU
        WindowLanguage{"de_DE.UTF-8", "", true, "German"}, WindowLanguage{"de_AT.UTF-8", "", true, "German"},
        WindowLanguage{"fr_FR.UTF-8", "", true, "German"}, WindowLanguage{"C", "", true, "German"},
        WindowLanguage{"en_US.UTF-8", "DEU", true, "German"}, WindowLanguage{"en_GB.UTF-8", "DEU", true, "German"},
        WindowLanguage{"en_AU.UTF-8", "DEU", true, "German"}, WindowLanguage{"C", "DEU", true, "German"},
        WindowLanguage{"de_DE.UTF-8", "ENU", true, "English"}, WindowLanguage{"de_AT.UTF-8", "ENU", false, "English"},
        WindowLanguage{"fr_FR.UTF-8", "ENU", true, "English"}, WindowLanguage{"C", "ENU", true, "English"},
        WindowLanguage{"en_GB.UTF-8", "ENU", false, "English"}));
