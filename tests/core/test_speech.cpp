// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
#include "formtest.h"
#include "speech.h"

#include <gtest/gtest.h>
#include <map>
#include <string>

namespace lumivar {
namespace {

// The form as a window shows it, with what the window tells speech: the
// boxes the user typed into, and which box has the focus.
class SpeechTest : public test::FormTest {
protected:
    // The keys go to the form first and speech is told afterwards that the edit was the user's.
    // The box then stays in `focused`, so the next Changes(focused) asks as a window would with
    // the cursor still there.
    void UserTypes(std::string_view box, std::string_view text) {
        Keys(box, text);
        speech.TookUserEdit(Box(box));
        focused = &Box(box);
    }

    // The standard scenario: the full-frame diagonal from the preset menu,
    // then focal length, f-number and distance typed.
    void Typical() {
        // The distance is typed last, so its box has the focus when this returns. Tests that need
        // another focus must type again.
        EXPECT_TRUE(form.ChoosePreset("Diagonale4327mm"));
        UserTypes("EditBrennweite", "50");
        UserTypes("EditBlende", "8");
        UserTypes("EditDistanz", "5");
    }

    // The form belongs to the base class, so it exists before this member is built and is
    // destroyed after it.
    Speech speech{form};
    // Null until the first UserTypes; afterwards it points at the form's own box.
    const TEdit* focused = nullptr;
};

TEST_F(SpeechTest, NamesSayTheUnitInWords) {
    const struct {
        const char* box;
        const char* name;
        const char* brief;
        const char* unit;
    } rows[] = {
        {"EditObjektGroesse", "Objektgröße in Millimetern", "Objektgröße", "Millimeter"},
        {"EditBildwinkel", "Bildwinkel in Grad", "Bildwinkel", "Grad"},
        {"EditHyperfokaleDistanz", "Hyp. Entf. in Metern, hyperfokale Distanz", "Hyperfokale Distanz", "Meter"},
        {"EditMaxDistanz", "Max. Entf. in Metern, Ferngrenze der Schärfentiefe", "Ferngrenze", "Meter"},
        {"EditVergrFaktor", "Vergrößerung 1 zu", "Vergrößerung", ""},
        {"EditBlende", "Blende", "Blende", ""},
        {"LabelUnbekannt", "LabelUnbekannt", "LabelUnbekannt", ""},
    };
    // The unit is empty for the two pure ratios, and an unknown box falls back to its own name for
    // both the long and the brief form.
    for (const auto& row : rows) {
        const BoxSpeech names = speech.NamesOf(row.box);
        EXPECT_EQ(names.name, row.name);
        EXPECT_EQ(names.brief, row.brief);
        EXPECT_EQ(names.unit, row.unit);
    }
}

// The far limit is "Ergebnis" while nothing is worked out yet and "berechnet" once it holds a
// value. The distance counts as input even before anything is typed.
TEST_F(SpeechTest, StatesAndTheFarLimitsInfinity) {
    EXPECT_EQ(speech.StateOf(Box("EditDistanz")), "Eingabe");
    EXPECT_EQ(speech.StateOf(Box("EditMaxDistanz")), "Ergebnis");
    Typical();
    EXPECT_EQ(speech.StateOf(Box("EditVergrFaktor")), "berechnet, folgt der Brennweite");
    EXPECT_EQ(speech.StateOf(Box("EditDistanz")), "Eingabe");
    EXPECT_EQ(speech.StateOf(Box("EditMinDistanz")), "berechnet");
    EXPECT_EQ(speech.AccessibleName(Box("EditMaxDistanz")), "Max. Entf. in Metern, Ferngrenze der Schärfentiefe");
    // 11 m lies beyond the hyperfocal distance of 10.883 m, so the far limit has no finite value;
    // at 5 m it was still 9.171 m.
    UserTypes("EditDistanz", "11");
    EXPECT_EQ(Text("EditMaxDistanz"), kInfinityText);
    EXPECT_EQ(speech.StateOf(Box("EditMaxDistanz")), "berechnet, unendlich");
    EXPECT_EQ(speech.AccessibleName(Box("EditMaxDistanz")),
              "Max. Entf. in Metern, Ferngrenze der Schärfentiefe, unendlich");
    EXPECT_EQ(speech.SpokenValue(Box("EditMaxDistanz")), "Ferngrenze unendlich");
}

TEST_F(SpeechTest, ChangedValuesAreSaidOnceWithoutWhatTheUserTyped) {
    Typical();
    // The factor follows from distance / f = m + 2 + 1/m: 5000 / 50 = 100 gives m = 97.99. The
    // typed 50, 8 and 5 are left out.
    EXPECT_EQ(speech.Changes(focused), "Bildgröße 43,27 Millimeter, Bildwinkel 46,80 Grad, Hyperfokale Distanz "
                                       "10,883 Meter, Nahgrenze 3,437 Meter, Vergrößerung 97,99, Ferngrenze 9,171 "
                                       "Meter");
    // Reading the changes also marks them as said, so asking again without an edit gives nothing.
    EXPECT_EQ(speech.Changes(focused), "");
    // At 11 m the factor is g/b with g + b = 11 m and 1/g + 1/b = 1/(50 mm):
    // 217.995.
    UserTypes("EditDistanz", "11");
    // Image size, angle and hyperfocal distance do not depend on the distance, so they are
    // unchanged and stay unsaid.
    EXPECT_EQ(speech.Changes(focused), "Nahgrenze 5,483 Meter, Vergrößerung 218,00, Ferngrenze unendlich");
}

TEST_F(SpeechTest, OfTheFocusedBoxOnlyANewState) {
    UserTypes("EditBrennweite", "50");
    UserTypes("EditDistanz", "5");
    // With neither image size nor f-number given, the factor is the one value that can be derived.
    EXPECT_EQ(speech.Changes(focused), "Vergrößerung 97,99");
    // The user overwrites the derived factor: it turns to input.
    UserTypes("EditVergrFaktor", "10");
    // Kept in a variable because a second call would find the news already said, and both searches
    // need the same text.
    const std::string said = speech.Changes(focused);
    EXPECT_NE(said.find("Vergrößerung Eingabe"), std::string::npos) << said;
    EXPECT_EQ(said.find("Vergrößerung 10"), std::string::npos) << said;
    // Once the user has left the box, what they typed is still not news.
    EXPECT_EQ(speech.Changes(nullptr), "");
}

TEST_F(SpeechTest, NoSolutionIsSaidEmptiedBoxesAreNot) {
    UserTypes("EditBrennweite", "50");
    UserTypes("EditDistanz", "0.1");
    // A sharp image needs a distance of at least four focal lengths, here 0.2 m, so 0.1 m has no
    // solution.
    EXPECT_EQ(speech.Changes(focused), "Vergrößerung keine Lösung");
    Typical();
    // Uses up the news of the standard scenario, so that whatever is said after the restart can
    // come from the emptied boxes alone.
    speech.Changes(focused);
    form.ClickButton(TButton::ButtonNeustart);
    EXPECT_EQ(speech.Changes(nullptr), "");
}

TEST_F(SpeechTest, ResultsReadOutAndCopied) {
    EXPECT_EQ(speech.ReadResults(), "Keine Ergebnisse");
    const Speech::Copy none = speech.CopyResults();
    EXPECT_EQ(none.clipboard, "");
    EXPECT_EQ(none.said, "Keine Ergebnisse");
    Typical();
    UserTypes("EditDistanz", "11");
    // The factor and the image size are derived too, but they are not part of the results list.
    EXPECT_EQ(speech.ReadResults(),
              "Bildwinkel 46,80 Grad, Hyperfokale Distanz 10,883 Meter, Nahgrenze 5,483 Meter, Ferngrenze unendlich");
    const Speech::Copy copied = speech.CopyResults();
    // The clipboard takes the form's captions, a tab and the decimal point, while speech says
    // brief names and a comma. The last value is the infinity sign in UTF-8.
    EXPECT_EQ(copied.clipboard,
              "Bildwinkel\t46.80\nHyp. Entf. [m]\t10.883\nMin Entf. [m]\t5.483\nMax. Entf. [m]\t\xE2\x88\x9E");
    EXPECT_EQ(copied.said, "Ergebnisse kopiert");
}

// The window's translation: the spoken words of their context, the decimal
// mark among them, and the captions of the form's.
TEST_F(SpeechTest, TextsComeThroughTheWindowsTranslation) {
    const std::map<std::pair<std::string, std::string>, std::string> english{
        {{"Speech", ","}, "."},
        {{"Speech", "Bildwinkel"}, "Angle of view"},
        {{"Speech", "Grad"}, "degrees"},
        {{"Speech", "Ergebnisse kopiert"}, "Results copied"},
        {{"Speech", "berechnet"}, "derived"},
        {{"Speech", "unendlich"}, "infinity"},
        {{"LumivarForm", "Bildwinkel"}, "Angle of view"},
        {{"LumivarForm", "Max. Entf. [m]"}, "Far limit [m]"},
    };
    // A text without an entry comes back in German, which is why "Hyp. Entf. [m]" stays as it is
    // below. The map is captured by reference and has to outlive `translated`.
    Speech translated(form, [&english](std::string_view context, std::string_view german) {
        const auto found = english.find({std::string(context), std::string(german)});
        return found == english.end() ? std::string(german) : found->second;
    });
    // These helpers report the edits to `speech`, not to `translated`, which reads the same form.
    Typical();
    UserTypes("EditDistanz", "11");
    EXPECT_EQ(translated.SpokenValue(Box("EditBildwinkel")), "Angle of view 46.80 degrees");
    // The two words are looked up one by one and joined afterwards; the map has no entry for the
    // whole phrase.
    EXPECT_EQ(translated.StateOf(Box("EditMaxDistanz")), "derived, infinity");
    const Speech::Copy copied = translated.CopyResults();
    EXPECT_EQ(copied.clipboard,
              "Angle of view\t46.80\nHyp. Entf. [m]\t10.883\nMin Entf. [m]\t5.483\nFar limit [m]\t\xE2\x88\x9E");
    EXPECT_EQ(copied.said, "Results copied");
}

} // namespace
} // namespace lumivar
