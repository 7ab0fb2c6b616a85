// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
#include "controls.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace lumivar {
namespace {

TEST(ButtonByName, TheFormsButtonsOnly) {
    EXPECT_EQ(ButtonByName("ButtonRechneVergr"), TButton::ButtonRechneVergr);
    EXPECT_EQ(ButtonByName("ButtonRechneDistanz"), TButton::ButtonRechneDistanz);
    EXPECT_EQ(ButtonByName("ButtonNeustart"), TButton::ButtonNeustart);
    for (const char* other : {"ButtonLanguage", "buttonneustart", "ButtonNeustart ", "EditDistanz", ""})
        EXPECT_EQ(ButtonByName(other), std::nullopt) << other;
}

TEST(BoxBackground, SignalColoursLightAndDarkTheRestTheDesktops) {
    EXPECT_EQ(BoxBackground(clComputed, false), (Rgb{170, 255, 170}));
    EXPECT_EQ(BoxBackground(clNoSolution, false), (Rgb{255, 170, 170}));
    EXPECT_EQ(BoxBackground(clComputed, true), (Rgb{46, 107, 46}));
    EXPECT_EQ(BoxBackground(clNoSolution, true), (Rgb{139, 46, 46}));
    for (const bool dark : {false, true}) {
        EXPECT_EQ(BoxBackground(clWhite, dark), std::nullopt);
        EXPECT_EQ(BoxBackground(clWindow, dark), std::nullopt);
    }
}

// One menu's captions in order, each with what it shows.
TEST(AccessKeys, FirstFreeLetterOrDigitOfEachCaption) {
    const struct {
        const char* caption;
        const char* marked;
    } menu[] = {
        {"Breite (6,16mm)", "&Breite (6,16mm)"},
        {"breit", "b&reit"}, // taken in either case
        {"Höhe (4,62mm)", "&Höhe (4,62mm)"},
        {"Über", "Üb&er"},  // beyond ASCII never a key
        {"A&B", "&A&&B"},   // its own "&" doubled
        {"R&&B", "R&&&&B"}, // no free key: only escaped
        {"1/2,3\"", "&1/2,3\""},
        {"ÄÖÜ ß", "ÄÖÜ ß"},
        {"", ""},
        {"Diagonale (7,7mm)", "&Diagonale (7,7mm)"},
    };
    AccessKeys keys;
    for (const auto& entry : menu)
        EXPECT_EQ(keys.Mark(entry.caption), entry.marked) << entry.caption;
    // Another menu starts afresh.
    AccessKeys other;
    EXPECT_EQ(other.Mark("Breite (7,18mm)"), "&Breite (7,18mm)");
}

TEST(WholeNumberAt, EverythingBetweenBlanks) {
    const struct {
        std::u16string text;
        std::size_t position;
        TextRange number;
    } rows[] = {
        {u"-1.5E+10", 3, {0, 8}},
        {u"-1.5E+10", 0, {0, 8}},
        {u"-1.5E+10", 8, {0, 8}},  // at the end
        {u"-1.5E+10", 99, {0, 8}}, // beyond: the end
        {u"  +INF  ", 4, {2, 6}},
        {u"1 2", 1, {0, 1}}, // just before the blank
        {u"1 2", 2, {2, 3}},
        {u"1\t\u00A02", 3, {3, 4}},  // tab and no-break space are blanks
        {u"7\u20098", 0, {0, 1}},    // a thin space too
        {u"\u221E", 0, {0, 1}},      // the infinity sign
        {u"\U0001F4F7x", 1, {0, 3}}, // a surrogate pair is no blank
        {u"a  b", 2, {2, 2}},        // between blanks: nothing
        {u"", 0, {0, 0}},
    };
    for (const auto& row : rows) {
        const TextRange number = WholeNumberAt(row.text, row.position);
        EXPECT_EQ(number.start, row.number.start) << row.position;
        EXPECT_EQ(number.end, row.number.end) << row.position;
    }
    EXPECT_TRUE(WholeNumberAt(u"a  b", 2).empty());
}

TEST(SelectedResult, TheFirstResultBoxWithASelection) {
    const TLumivarForm form;
    std::map<std::string_view, TextRange> selections;
    const auto selectionOf = [&selections](const TEdit& edit) {
        const auto found = selections.find(edit.Name());
        return found == selections.end() ? TextRange{} : found->second;
    };
    EXPECT_EQ(SelectedResult(form, selectionOf), nullptr);
    selections["EditDistanz"] = {0, 2};    // an input box is not a result
    selections["EditMinDistanz"] = {3, 3}; // a caret is no selection
    EXPECT_EQ(SelectedResult(form, selectionOf), nullptr);
    selections["EditMaxDistanz"] = {0, 1};
    EXPECT_EQ(SelectedResult(form, selectionOf), &form.EditMaxDistanz);
    selections["EditBildwinkel"] = {1, 2};
    EXPECT_EQ(SelectedResult(form, selectionOf), &form.EditBildwinkel);
}

TEST(CopiedText, TheSelectionElseTheWholeText) {
    const struct {
        std::u16string text;
        TextRange selection;
        std::u16string copied;
    } rows[] = {
        {u"10.883", {3, 6}, u"883"},      {u"10.883", {0, 6}, u"10.883"},
        {u"10.883", {2, 2}, u"10.883"},   // nothing selected
        {u"10.883", {3, 99}, u"883"},     // cut to the text
        {u"10.883", {40, 50}, u"10.883"}, // nothing of the text selected
        {u"\u221E", {0, 1}, u"\u221E"},   {u"", {0, 0}, u""},
    };
    for (const auto& row : rows)
        EXPECT_EQ(CopiedText(row.text, row.selection), row.copied) << row.selection.start;
}

} // namespace
} // namespace lumivar
