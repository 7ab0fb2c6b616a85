// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
#include "catalogue.h"
#include "formlayout.h"
#include "presets.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace lumivar {
namespace {

using namespace std::string_literals;

TEST(Catalogue, FindsEachGermanTextsTranslation) {
    const auto catalogue = Catalogue::Parse("Berechnen\tCalculate\n"
                                            "Objektgr\xC3\xB6\xC3\x9F"
                                            "e [mm]\tObject size [mm]\n"
                                            "Zeile\\neins\\tzwei \\\\\tLine\\none\n");
    ASSERT_TRUE(catalogue);
    EXPECT_EQ(catalogue->size(), 3U);
    EXPECT_EQ(catalogue->Translate("Berechnen"), "Calculate");
    EXPECT_EQ(catalogue->Translate("Objektgröße [mm]"), "Object size [mm]");
    EXPECT_EQ(catalogue->Translate("Zeile\neins\tzwei \\"), "Line\none");
    // A text without a translation stays German.
    EXPECT_EQ(catalogue->Find("Neustart"), nullptr);
    EXPECT_EQ(catalogue->Translate("Neustart"), "Neustart");
    EXPECT_TRUE(Catalogue::Parse("")); // an empty catalogue is well-formed
}

TEST(Catalogue, WrittenLinesReadBack) {
    const std::string german = "a\\b\nc\td \xE2\x88\x9E";
    const std::string english = "\t\\n";
    const auto catalogue = Catalogue::Parse(CatalogueLine(german, english));
    ASSERT_TRUE(catalogue);
    EXPECT_EQ(catalogue->Translate(german), english);
}

// A module comes from outside the program: any rule broken rejects it whole.
TEST(Catalogue, RejectsMalformedData) {
    const std::string cases[] = {
        "Berechnen\tCalculate",             // the last line has no line feed
        "Berechnen Calculate\n",            // no tab
        "Berechnen\tCal\tculate\n",         // two tabs
        "\tCalculate\n",                    // no German text
        "Berechnen\tCalculate\r\n",         // a control character
        "Bere\\xchnen\tCalculate\n",        // an unknown escape
        "Berechnen\\\tCalculate\n",         // escaped tab: no separator left
        "Berechnen\tCalculate\\\n",         // a backslash at the end
        "Ber\xC3\tCalculate\n",             // cut UTF-8
        "Ber\xC0\xAF\tCalculate\n",         // overlong form
        "Ber\xED\xA0\x80\tCalculate\n",     // a surrogate
        "Ber\xF4\x90\x80\x80\tCalculate\n", // beyond U+10FFFF
        "A\tB\nA\tC\n",                     // one German text twice
        "A\tB\n\0\tC\n"s,                   // a NUL
        // Characters that turn the text's direction, by their bytes (no
        // string in this source holds one).
        "Berechnen\tCalc"s + std::string{char(0xE2), char(0x80), char(0xAE)} +
            "etaluc\n", // U+202E turns the rest around
        "Berechnen\t"s + std::string{char(0xE2), char(0x81), char(0xA6)} + "Calculate\n", // U+2066, an isolate
        "Berechnen\t"s + std::string{char(0xE2), char(0x80), char(0x8F)} + "Calculate\n", // U+200F, a direction mark
        "Berechnen\t"s + std::string{char(0xD8), char(0x9C)} + "Calculate\n",             // U+061C
    };
    for (const std::string& data : cases)
        EXPECT_FALSE(Catalogue::Parse(data)) << testing::PrintToString(data);
    EXPECT_FALSE(Catalogue::Parse(std::string(Catalogue::kMaxSize - 2, 'a') + "\tb\n"));
    EXPECT_TRUE(Catalogue::Parse(std::string(Catalogue::kMaxSize - 3, 'a') + "\tb\n"));
}

// A window catalogue must translate every caption to something visible, and
// the language button to another text than "English".
TEST(Catalogue, TranslatesTheWindowOnlyWithEveryCaption) {
    std::map<std::string, std::string> texts{{std::string(kFormCaption), "Lumivar"}};
    for (const ControlLayout& control : FormLayout())
        if (!control.caption.empty())
            texts[std::string(control.caption)] = "x";
    for (const PresetFormat& format : PresetFormats()) {
        texts[std::string(format.caption)] = "x";
        for (const PresetItem& item : format.items)
            texts[std::string(item.caption)] = "x";
    }
    const auto parsed = [](const std::map<std::string, std::string>& pairs) {
        std::string data;
        for (const auto& [german, translation] : pairs)
            data += CatalogueLine(german, translation);
        return Catalogue::Parse(data).value();
    };
    EXPECT_TRUE(TranslatesTheWindow(parsed(texts)));
    const std::pair<std::string, std::string> broken[] = {
        {"Neustart", " \t "},   // blank
        {"English", "English"}, // the button would switch to English again
        {"Bildwinkel", ""},     // empty
    };
    for (const auto& [german, translation] : broken) {
        auto changed = texts;
        changed[german] = translation;
        EXPECT_FALSE(TranslatesTheWindow(parsed(changed))) << german;
    }
    auto missing = texts;
    missing.erase("Neustart");
    EXPECT_FALSE(TranslatesTheWindow(parsed(missing)));
}

} // namespace
} // namespace lumivar
