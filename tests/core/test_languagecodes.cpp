// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
#include "language.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace lumivar {
namespace {

using Codes = std::vector<std::string>;

TEST(LanguageCodes, OverrideThenAbbreviationThenItsLanguage) {
    // Only the second argument is also shortened to two letters: "DEU" adds "DE", while the
    // override "ENU" adds no "EN".
    EXPECT_EQ(LanguageCodes("ENU", "DEU"), (Codes{"ENU", "DEU", "DE"}));
    EXPECT_EQ(LanguageCodes("", "ENG"), (Codes{"ENG", "EN"}));
    EXPECT_EQ(LanguageCodes("ENU", "ENU"), (Codes{"ENU", "EN"})); // no repeats
    EXPECT_EQ(LanguageCodes("", ""), Codes{});
    // Shortening "FR" gives "FR" again, so one entry remains.
    EXPECT_EQ(LanguageCodes("FR", "FR"), Codes{"FR"});
    // German by choice: no module, whatever the user's language.
    EXPECT_EQ(LanguageCodes("DEU", "ENU"), Codes{});
}

TEST(LanguageCodes, CodesThatCouldLeaveTheFolderAreLeftOut) {
    // The explicit length 4 keeps the embedded null byte; without it the string would end at "EN".
    // A rejected override leaves the codes from the second argument in place.
    for (const std::string& bad :
         {std::string("../ENU"), std::string("..\\ENU"), std::string("C:ENU"), std::string("EN\0U", 4)})
        EXPECT_EQ(LanguageCodes(bad, "FRA"), (Codes{"FRA", "FR"})) << bad;
}

} // namespace
} // namespace lumivar
