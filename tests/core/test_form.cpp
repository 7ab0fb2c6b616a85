// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
#include "formtest.h"

#include <cctype>

namespace lumivar::test {
namespace {

// --- Construction and write semantics -----------------------------------------------

TEST_F(FormTest, StartsEmptyPlainAndUnderived) {
    // The form is checked before any input, so these are the values the other tests start from.
    // Text, colour and Tag are read for every box the form lists, and a failure names the box.
    for (TEdit* edit : form.Edits()) {
        EXPECT_EQ(edit->Text(), "") << edit->Name();
        EXPECT_EQ(edit->Color(), clWindow) << edit->Name();
        EXPECT_EQ(edit->Tag, 0) << edit->Name();
    }
    EXPECT_EQ(form.Computed(), TComputed::Neither);
    // The image size counts as derived even while its box is empty. That is what lets a factor and
    // an object size fill it later without anyone having asked for it.
    EXPECT_TRUE(form.ImageSizeDerived());
    EXPECT_FALSE(form.LabelDistanz.Bold());
    EXPECT_FALSE(form.LabelFaktor.Bold());
    // Enabled() is added up as 0 or 1, so the total is the number of boxes open to the user. A box
    // that is wrongly opened or locked changes the sum.
    int enabled = 0;
    for (TEdit* edit : form.Edits())
        enabled += edit->Enabled();
    EXPECT_EQ(enabled, 6);
    EXPECT_FALSE(form.EditMaxDistanz.Enabled());
}

TEST_F(FormTest, AnEqualTextRaisesNoEventAndADifferentOneRunsTheHandlerBeforeReturning) {
    int changes = 0;
    std::string seen;
    // Assigning OnChange replaces whatever handler the box had, so no chain of the form runs for
    // this box here and the count comes from SetText alone. The text is read inside the handler to
    // show that the new value is already stored when the event arrives.
    form.EditBlende.OnChange = [&](TObject* sender) {
        ++changes;
        seen = static_cast<TEdit*>(sender)->Text();
    };
    // The box is empty at the start, so this is the equal-text case: no event. The later "8" after
    // "8" is the same rule on a filled box, and clearing a filled box is a real change, which
    // brings the count to 2.
    form.EditBlende.SetText("");
    EXPECT_EQ(changes, 0);
    form.EditBlende.SetText("8");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(seen, "8");
    form.EditBlende.SetText("8");
    EXPECT_EQ(changes, 1);
    form.EditBlende.SetText("");
    EXPECT_EQ(changes, 2);
}

// A user edit is a change even when the text stays the same: retyping a
// derived distance over its selection makes it the given one, so a later
// focal length re-derives the factor, not the distance. Typing the given
// factor's text again changes nothing more; deleting in an empty box is no
// edit.
TEST_F(FormTest, AUserEditWithTheSameTextRunsTheHandler) {
    // With only a focal length there is no pair to complete, so nothing is derived and neither
    // label is bold.
    Keys("EditBrennweite", "50");
    EXPECT_EQ(State(), "EditBrennweite=50 clWindow, bold:; FComputed 0; FImageSizeDerived 1");
    Keys("EditVergrFaktor", "10");
    // A factor of 10 at 50 mm gives 50 * (10 + 2 + 1/10) = 605 mm, shown as 0.605 m.
    EXPECT_EQ(State(), "EditDistanz=0.605 clComputed, EditBrennweite=50 clWindow, EditVergrFaktor=10 clWhite, "
                       "bold: LabelDistanz; FComputed 2; FImageSizeDerived 1");
    // The text is identical to the derived one, so SetText would raise nothing. UserEdit must
    // still run the handler: the distance turns white as a given value and the factor becomes the
    // derived one, visible in its text going from "10" to "10.00".
    EXPECT_TRUE(form.UserEdit(form.EditDistanz, "0.605"));
    EXPECT_EQ(State(), "EditDistanz=0.605 clWhite, EditBrennweite=50 clWindow, EditVergrFaktor=10.00 clComputed, "
                       "bold: LabelFaktor; FComputed 1; FImageSizeDerived 1");
    Keys("EditBrennweite", "35");
    // The distance stays at 605 mm, and 605 / 35 = 17.286 = factor + 2 + 1/factor gives 15.22. Had
    // the retyping not counted, the distance would have changed here instead.
    EXPECT_EQ(State(), "EditDistanz=0.605 clWhite, EditBrennweite=35 clWindow, EditVergrFaktor=15.22 clComputed, "
                       "bold: LabelFaktor; FComputed 1; FImageSizeDerived 1");
    // Kept in one string because three inputs in a row must lead to this same state. The distance
    // is 35 * (5 + 2 + 1/5) = 252 mm.
    const std::string factorGiven = "EditDistanz=0.252 clComputed, EditBrennweite=35 clWindow, EditVergrFaktor=5 "
                                    "clWhite, bold: LabelDistanz; FComputed 2; FImageSizeDerived 1";
    Keys("EditVergrFaktor", "5");
    EXPECT_EQ(State(), factorGiven);
    Keys("EditVergrFaktor", "5");
    EXPECT_EQ(State(), factorGiven);
    Clear("EditObjektGroesse");
    EXPECT_EQ(State(), factorGiven);
    EXPECT_TRUE(faults.empty());
    ExpectAllTagsZero();
}

TEST_F(FormTest, DisabledBoxesTakeNoUserInput) {
    // UserEdit reports a refused edit by returning false, and the text must be untouched as well.
    // The viewing angle is a box that only the form itself writes.
    EXPECT_FALSE(form.UserEdit(form.EditBildwinkel, "5"));
    EXPECT_EQ(form.EditBildwinkel.Text(), "");
}

// --- Update routines on given inputs --------------------------------------------------

struct Expect {
    // One box after a routine has run: its component name, its exact text including trailing
    // zeros, and its colour. The colour tells a written result (clComputed) from a box left alone
    // (clWindow).
    const char* box;
    const char* text;
    TColor color;
};

// One call of one update routine. The routine is a pointer to a member function, so a single test
// body can run all of them on a fresh form; the name becomes part of the test's name.
struct RoutineCase {
    const char* name;
    std::vector<std::pair<std::string_view, std::string_view>> given;
    void (TLumivarForm::*routine)();
    std::vector<Expect> expected;
};

// Joins the form fixture to the table, so each case gets its own form and fault list and no case
// depends on the one before it.
class Routine : public FormTest, public ::testing::WithParamInterface<RoutineCase> {};

TEST_P(Routine, WritesExactlyItsResults) {
    const RoutineCase& c = GetParam();
    // The inputs are set one at a time in table order, and only then is the routine called. A
    // given box that the routine leaves alone is expected to be clWindow still, where a typed
    // distance, factor or image size would show clWhite.
    for (auto [box, text] : c.given)
        Given({{box, text}});
    (form.*c.routine)();
    // Only the listed boxes are compared. A case that claims a box is left alone must therefore
    // list that box with its old text and colour.
    for (const Expect& e : c.expected) {
        EXPECT_EQ(Text(e.box), e.text) << e.box;
        EXPECT_EQ(ColorName(Color(e.box)), ColorName(e.color)) << e.box;
    }
    EXPECT_TRUE(faults.empty());
    ExpectAllTagsZero();
}

using F = TLumivarForm;
const RoutineCase kRoutineCases[] = {
    {"EmptyFormVergr", {}, &F::RechneVergr, {{"EditVergrFaktor", "", clWindow}}},
    {"EmptyFormSchaerfe",
     {},
     &F::RechneSchaerfentiefe,
     {{"EditHyperfokaleDistanz", "", clWindow}, {"EditMaxDistanz", "", clWindow}}},
    {"FactorFromDistanceThenImageFromRoundedFactor",
     {{"EditDistanz", "1"}, {"EditBrennweite", "50"}, {"EditObjektGroesse", "500"}},
     &F::RechneVergr,
     {{"EditVergrFaktor", "17.94", clComputed}, {"EditBildGroesse", "27.87", clComputed}}},
    {"OneToOne",
     {{"EditDistanz", "0.2"}, {"EditBrennweite", "50"}, {"EditObjektGroesse", "500"}},
     &F::RechneVergr,
     {{"EditVergrFaktor", "1.00", clComputed}, {"EditBildGroesse", "500.00", clComputed}}},
    {"NoSolutionKeepsTextAndIgnoresSizes",
     {{"EditVergrFaktor", "3.00"},
      {"EditDistanz", "0.1"},
      {"EditBrennweite", "50"},
      {"EditObjektGroesse", "500"},
      {"EditBildGroesse", "36"}},
     &F::RechneVergr,
     {{"EditVergrFaktor", "3.00", clNoSolution}, {"EditBildGroesse", "36", clWindow}}},
    {"NegativeDistanceUsesSizesWithoutImageFollowing",
     {{"EditDistanz", "-1"}, {"EditBrennweite", "50"}, {"EditObjektGroesse", "500"}, {"EditBildGroesse", "36"}},
     &F::RechneVergr,
     {{"EditVergrFaktor", "13.89", clComputed}, {"EditBildGroesse", "36", clWindow}}},
    {"RatioAtThresholdWritesNothing",
     {{"EditObjektGroesse", "0.5"}, {"EditBildGroesse", "100"}},
     &F::RechneVergr,
     {{"EditVergrFaktor", "", clWindow}}},
    {"RatioAboveThreshold",
     {{"EditObjektGroesse", "0.51"}, {"EditBildGroesse", "100"}},
     &F::RechneVergr,
     {{"EditVergrFaktor", "0.01", clComputed}}},
    {"ImageSizeAtThresholdWritesNothing",
     {{"EditVergrFaktor", "2"}, {"EditObjektGroesse", "0.01"}},
     &F::RechneBildGroesse,
     {{"EditBildGroesse", "", clWindow}}},
    {"ImageSize",
     {{"EditVergrFaktor", "2"}, {"EditObjektGroesse", "500"}},
     &F::RechneBildGroesse,
     {{"EditBildGroesse", "250.00", clComputed}}},
    {"Distance10",
     {{"EditBrennweite", "50"}, {"EditVergrFaktor", "10"}},
     &F::RechneDistanz,
     {{"EditDistanz", "0.605", clComputed}}},
    {"DistanceHalf",
     {{"EditBrennweite", "50"}, {"EditVergrFaktor", "0.5"}},
     &F::RechneDistanz,
     {{"EditDistanz", "0.225", clComputed}}},
    {"DistanceTwo",
     {{"EditBrennweite", "50"}, {"EditVergrFaktor", "2"}},
     &F::RechneDistanz,
     {{"EditDistanz", "0.225", clComputed}}},
    {"DistanceHasNoThreshold",
     {{"EditBrennweite", "50"}, {"EditVergrFaktor", "0.001"}},
     &F::RechneDistanz,
     {{"EditDistanz", "50.100", clComputed}}},
    {"Angle",
     {{"EditBildGroesse", "36"}, {"EditBrennweite", "50"}},
     &F::RechneBildwinkel,
     {{"EditBildwinkel", "39.60", clComputed}}},
    {"AngleRight",
     {{"EditBildGroesse", "36"}, {"EditBrennweite", "18"}},
     &F::RechneBildwinkel,
     {{"EditBildwinkel", "90.00", clComputed}}},
    {"AngleNeedsFocalLength",
     {{"EditBildGroesse", "36"}, {"EditBrennweite", "0"}},
     &F::RechneBildwinkel,
     {{"EditBildwinkel", "", clWindow}}},
    {"DepthOfField",
     {{"EditBildGroesse", "43.27"}, {"EditBrennweite", "50"}, {"EditBlende", "8"}, {"EditDistanz", "5"}},
     &F::RechneSchaerfentiefe,
     {{"EditHyperfokaleDistanz", "10.883", clComputed},
      {"EditMinDistanz", "3.437", clComputed},
      {"EditMaxDistanz", "9.171", clComputed}}},
    {"DepthOfFieldNearHyperfocal",
     {{"EditBildGroesse", "43.27"}, {"EditBrennweite", "50"}, {"EditBlende", "8"}, {"EditDistanz", "10.8"}},
     &F::RechneSchaerfentiefe,
     {{"EditMinDistanz", "5.433", clComputed}, {"EditMaxDistanz", "882.810", clComputed}}},
    {"DepthOfFieldInfinite",
     {{"EditBildGroesse", "43.27"}, {"EditBrennweite", "50"}, {"EditBlende", "8"}, {"EditDistanz", "11"}},
     &F::RechneSchaerfentiefe,
     {{"EditMinDistanz", "5.483", clComputed}, {"EditMaxDistanz", "\xE2\x88\x9E", clComputed}}},
    {"DepthOfFieldWithoutDistanceKeepsLimits",
     {{"EditBildGroesse", "43.27"},
      {"EditBrennweite", "50"},
      {"EditBlende", "8"},
      {"EditMinDistanz", "1.000"},
      {"EditMaxDistanz", "2.000"}},
     &F::RechneSchaerfentiefe,
     {{"EditHyperfokaleDistanz", "10.883", clComputed},
      {"EditMinDistanz", "1.000", clWindow},
      {"EditMaxDistanz", "2.000", clWindow}}},
    {"DepthOfFieldNeedsFNumber",
     {{"EditBildGroesse", "43.27"}, {"EditBrennweite", "50"}, {"EditDistanz", "5"}},
     &F::RechneSchaerfentiefe,
     {{"EditHyperfokaleDistanz", "", clWindow}, {"EditMinDistanz", "", clWindow}}},
};

// GoogleTest accepts only letters, digits and underscores in these names and needs them unique, so
// a new case's name must keep to that.
INSTANTIATE_TEST_SUITE_P(Form, Routine, ::testing::ValuesIn(kRoutineCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The infinity sign is shown in the symbol font and numbers in the window font. The second half
// matters as much as the first: without the switch back, 9.171 would be drawn with the symbol
// font's glyphs.
TEST_F(FormTest, FarLimitSwitchesFontForInfinityAndBack) {
    Given({{"EditBildGroesse", "43.27"}, {"EditBrennweite", "50"}, {"EditBlende", "8"}});
    Given({{"EditDistanz", "11"}});
    form.RechneSchaerfentiefe();
    EXPECT_EQ(form.EditMaxDistanz.FontName(), kSymbolFontName);
    Given({{"EditDistanz", "5"}});
    form.RechneSchaerfentiefe();
    EXPECT_EQ(form.EditMaxDistanz.FontName(), kWindowFontName);
    EXPECT_EQ(Text("EditMaxDistanz"), "9.171");
}

TEST_F(FormTest, UnchangedFactorTextIsRepaintedAndImageSizeStillFollows) {
    Given({{"EditDistanz", "1"}, {"EditBrennweite", "50"}, {"EditObjektGroesse", "500"}});
    form.RechneVergr();
    // The colour is spoiled by hand while the text stays 17.94. The second run computes the same
    // text, which raises no change event, so the repaint and the image size must not depend on
    // that event. The image size of 1 is replaced by 27.87 for the same reason.
    form.EditVergrFaktor.SetColor(clNoSolution);
    Given({{"EditBildGroesse", "1"}});
    form.RechneVergr();
    EXPECT_EQ(Color("EditVergrFaktor"), clComputed);
    EXPECT_EQ(Text("EditBildGroesse"), "27.87");
}

// --- Linked boxes: the worked chains ----------------------------------------------

// The standard scenario (tests/knowledge), step by step: the full-frame
// diagonal from the menu is a given image size; each input derives what it
// can at once.
TEST_F(FormTest, TypicalEvent) {
    // States after each step but the last, which is compared box by box further down. The size
    // check below keeps this list and the scenario in step when either gains an entry.
    const char* const after[] = {
        "EditBildGroesse=43.27 clWhite, bold:; FComputed 0; FImageSizeDerived 0",
        "EditBildGroesse=43.27 clWhite, EditBildwinkel=46.80 clComputed, EditBrennweite=50 clWindow, bold:; "
        "FComputed 0; FImageSizeDerived 0",
        "EditBildGroesse=43.27 clWhite, EditBildwinkel=46.80 clComputed, EditHyperfokaleDistanz=10.883 "
        "clComputed, EditBrennweite=50 clWindow, EditBlende=8 clWindow, bold:; FComputed 0; FImageSizeDerived 0",
    };
    ASSERT_EQ(std::size(known::kTypicalEvent), std::size(after) + 1);
    for (std::size_t i = 0; i < std::size(known::kTypicalEvent); ++i) {
        const known::Step& step = known::kTypicalEvent[i];
        // A step is either a menu preset or a text typed into a box; an empty preset name marks
        // the second kind. A preset that the form does not know stops the test, since the later
        // steps build on it.
        if (!step.preset.empty()) {
            ASSERT_TRUE(form.ChoosePreset(step.preset));
        } else {
            Keys(step.box, step.text);
        }
        if (i < std::size(after)) {
            EXPECT_EQ(State(), after[i]) << "after step " << i;
        }
    }
    // The last step, as every box shows it.
    EXPECT_EQ(std::size(known::kTypicalEventShows), form.Edits().size());
    // The size check just above makes sure the table has as many entries as the form has boxes, so
    // a new box cannot go unchecked here.
    for (const known::Shown& shown : known::kTypicalEventShows) {
        EXPECT_EQ(Text(shown.box), shown.text) << shown.box;
        EXPECT_EQ(ColorName(Color(shown.box)), ColorName(shown.colour)) << shown.box;
        EXPECT_EQ(Box(shown.box).FontName(), kWindowFontName) << shown.box;
    }
    EXPECT_EQ(form.Computed(), TComputed::Factor);
    EXPECT_FALSE(form.ImageSizeDerived());
    EXPECT_EQ(form.LabelFaktor.Bold(), known::kTypicalEventBold == "LabelFaktor");
    EXPECT_EQ(form.LabelDistanz.Bold(), known::kTypicalEventBold == "LabelDistanz");
    EXPECT_TRUE(faults.empty());
    ExpectAllTagsZero();
}

// Adds two common starting points to the form fixture. They differ in which half of the pair is
// typed: after DistanceTyped the factor is the derived one, after FactorTyped the distance.
class Chains : public FormTest {
protected:
    // Chain 1: focal length, object size and f-number given, then a distance.
    void DistanceTyped() {
        // The distance comes last on purpose: focal length, object size and f-number derive
        // nothing by themselves, so this one input fills all the remaining boxes at once.
        Keys("EditBrennweite", "50");
        Keys("EditObjektGroesse", "36");
        Keys("EditBlende", "8");
        Keys("EditDistanz", "2");
    }
    // Focal length, object size, then a factor.
    void FactorTyped() {
        // Leaves a distance of 0.605 and an image size of 36 / 10 = 3.60, both derived.
        Keys("EditBrennweite", "50");
        Keys("EditObjektGroesse", "36");
        Keys("EditVergrFaktor", "10");
    }
};

// A typed distance derives the factor and what follows from it; a new focal
// length re-derives whichever of the pair was derived last: the factor, then
// after "Berechnen" in the distance row the distance.
TEST_F(Chains, FocalLengthFollowsWhicheverWasDerivedLast) {
    Keys("EditBrennweite", "50");
    EXPECT_EQ(State(), "EditBrennweite=50 clWindow, bold:; FComputed 0; FImageSizeDerived 1");
    Keys("EditObjektGroesse", "36");
    EXPECT_EQ(State(), "EditObjektGroesse=36 clWindow, EditBrennweite=50 clWindow, bold:; FComputed 0; "
                       "FImageSizeDerived 1");
    Keys("EditBlende", "8");
    EXPECT_EQ(State(), "EditObjektGroesse=36 clWindow, EditBrennweite=50 clWindow, EditBlende=8 clWindow, bold:; "
                       "FComputed 0; FImageSizeDerived 1");
    Keys("EditDistanz", "2");
    // The values follow one from another. 2000 / 50 = 40 gives the factor 37.97, then 36 / 37.97 =
    // 0.95 is the image size, and the angle and the depth of field are worked out from that.
    EXPECT_EQ(State(), "EditObjektGroesse=36 clWindow, EditBildGroesse=0.95 clComputed, EditBildwinkel=1.09 "
                       "clComputed, EditHyperfokaleDistanz=493.471 clComputed, EditMinDistanz=1.992 clComputed, "
                       "EditDistanz=2 clWhite, EditBrennweite=50 clWindow, EditVergrFaktor=37.97 clComputed, "
                       "EditBlende=8 clWindow, EditMaxDistanz=2.008 clComputed, bold: LabelFaktor; FComputed 1; "
                       "FImageSizeDerived 1");
    Keys("EditBrennweite", "35");
    EXPECT_EQ(State(), "EditObjektGroesse=36 clWindow, EditBildGroesse=0.65 clComputed, EditBildwinkel=1.06 "
                       "clComputed, EditHyperfokaleDistanz=353.400 clComputed, EditMinDistanz=1.989 clComputed, "
                       "EditDistanz=2 clWhite, EditBrennweite=35 clWindow, EditVergrFaktor=55.12 clComputed, "
                       "EditBlende=8 clWindow, EditMaxDistanz=2.011 clComputed, bold: LabelFaktor; FComputed 1; "
                       "FImageSizeDerived 1");
    // The button hands the derived role to the distance. Computed from the rounded factor, 35 *
    // (55.12 + 2 + 1/55.12) is 1999.8 mm, so the text changes from "2" to "2.000" while the boxes
    // that depend on it keep their values.
    form.ClickButton(TButton::ButtonRechneDistanz);
    EXPECT_EQ(State(), "EditObjektGroesse=36 clWindow, EditBildGroesse=0.65 clComputed, EditBildwinkel=1.06 "
                       "clComputed, EditHyperfokaleDistanz=353.400 clComputed, EditMinDistanz=1.989 clComputed, "
                       "EditDistanz=2.000 clComputed, EditBrennweite=35 clWindow, EditVergrFaktor=55.12 clComputed, "
                       "EditBlende=8 clWindow, EditMaxDistanz=2.011 clComputed, bold: LabelDistanz; FComputed 2; "
                       "FImageSizeDerived 1");
    // Now the factor is held and the distance moves: 20 * (55.12 + 2 + 1/55.12) = 1142.8 mm. The
    // image size stays at 0.65 because neither the factor nor the object size has changed.
    Keys("EditBrennweite", "20");
    EXPECT_EQ(State(), "EditObjektGroesse=36 clWindow, EditBildGroesse=0.65 clComputed, EditBildwinkel=1.86 "
                       "clComputed, EditHyperfokaleDistanz=115.405 clComputed, EditMinDistanz=1.132 clComputed, "
                       "EditDistanz=1.143 clComputed, EditBrennweite=20 clWindow, EditVergrFaktor=55.12 clComputed, "
                       "EditBlende=8 clWindow, EditMaxDistanz=1.154 clComputed, bold: LabelDistanz; FComputed 2; "
                       "FImageSizeDerived 1");
    EXPECT_TRUE(faults.empty());
    ExpectAllTagsZero();
}

TEST_F(Chains, NewFocalLengthReDerivesTheDistance) {
    FactorTyped();
    EXPECT_EQ(Text("EditBildGroesse"), "3.60");
    EXPECT_EQ(Text("EditDistanz"), "0.605");
    EXPECT_EQ(form.Computed(), TComputed::Distance);
    // The factor was typed, so it is the distance that moves: 20 * 12.1 = 242 mm.
    Keys("EditBrennweite", "20");
    EXPECT_EQ(Text("EditDistanz"), "0.242");
    EXPECT_EQ(Text("EditVergrFaktor"), "10");
    EXPECT_EQ(form.Computed(), TComputed::Distance);
    EXPECT_TRUE(form.LabelDistanz.Bold());

    // The image size follows a new object size while it counts as derived.
    Keys("EditObjektGroesse", "24");
    // 24 / 10 = 2.40. The distance does not depend on the object size, so it must stay as it was.
    EXPECT_EQ(Text("EditBildGroesse"), "2.40");
    EXPECT_EQ(Text("EditVergrFaktor"), "10");
    EXPECT_EQ(Text("EditDistanz"), "0.242");
}

TEST_F(Chains, GivenImageSizeMakesObjectSizeDeriveTheFactor) {
    Keys("EditBrennweite", "50");
    Keys("EditObjektGroesse", "36");
    // Typing the image size makes it a given value. From here on a change of either size goes into
    // the factor, 36 / 24 = 1.50, and through the factor into the distance.
    Keys("EditBildGroesse", "24");
    EXPECT_EQ(Text("EditVergrFaktor"), "1.50");
    EXPECT_EQ(Text("EditDistanz"), "0.208");
    Keys("EditObjektGroesse", "3");
    EXPECT_EQ(Text("EditVergrFaktor"), "0.12"); // 0.125, halfway to the even digit
    EXPECT_EQ(Color("EditVergrFaktor"), clComputed);
    // The distance comes from the rounded text: 50 * (0.12 + 2 + 1/0.12) = 522.7 mm. The exact
    // ratio 0.125 would give 0.506.
    EXPECT_EQ(Text("EditDistanz"), "0.523");
    // The factor came from the two sizes and the distance merely followed. Neither was asked for
    // by typing the other or by a button, so no label is marked.
    EXPECT_EQ(form.Computed(), TComputed::Neither);
    EXPECT_FALSE(form.LabelDistanz.Bold());
    EXPECT_FALSE(form.LabelFaktor.Bold());
}

TEST_F(Chains, TypingAnImageSizeOverDerivedOne) {
    FactorTyped();
    // Replaces the derived 3.60 by a given value, which turns the chain round: the factor becomes
    // 36 / 2 = 18.00 and the distance 50 * (18 + 2 + 1/18) = 1002.8 mm.
    Keys("EditBildGroesse", "2");
    EXPECT_FALSE(form.ImageSizeDerived());
    EXPECT_EQ(Color("EditBildGroesse"), clWhite);
    EXPECT_EQ(Text("EditVergrFaktor"), "18.00");
    EXPECT_EQ(Text("EditDistanz"), "1.003");
    Keys("EditBildGroesse", "24");
    EXPECT_EQ(Text("EditVergrFaktor"), "1.50");
    EXPECT_EQ(Text("EditDistanz"), "0.208");
    EXPECT_EQ(Text("EditBildwinkel"), "26.99");
    // The mark dates from the typed factor at the start. Deriving the factor from the sizes does
    // not move it.
    EXPECT_EQ(form.Computed(), TComputed::Distance);
    EXPECT_TRUE(form.LabelDistanz.Bold());

    // A preset writing 23.6 runs the same chain as typing it.
    ASSERT_TRUE(form.ChoosePreset("Breite236mm"));
    EXPECT_EQ(Text("EditBildGroesse"), "23.6");
    EXPECT_EQ(Text("EditVergrFaktor"), "1.53");
    EXPECT_FALSE(form.ImageSizeDerived());
}

TEST_F(Chains, ValuesFollowTheRoundedTexts) {
    Keys("EditBrennweite", "50");
    Keys("EditObjektGroesse", "36");
    Keys("EditBildGroesse", "24");
    // A typed distance outranks the image size that was typed before it: the factor becomes 57.98
    // and 24 is overwritten by 36 / 57.98 = 0.62, which counts as derived again.
    Type("EditDistanz", "3");
    EXPECT_EQ(Text("EditVergrFaktor"), "57.98");
    EXPECT_EQ(Text("EditBildGroesse"), "0.62");
    EXPECT_TRUE(form.ImageSizeDerived());
    // With the distance gone the factor falls back to the ratio of the sizes, read from the
    // rounded text in the box. The small shift from 57.98 to 58.06 is therefore expected.
    Type("EditDistanz", "");
    EXPECT_EQ(Text("EditVergrFaktor"), "58.06"); // 36 / 0.62, not 57.98
}

TEST_F(Chains, FocalLengthFillsWhicheverOfThePairIsEmpty) {
    // Without a focal length the sizes can give the factor but no distance. The focal length then
    // completes the pair by filling the empty half, and that half is marked as the derived one.
    Keys("EditObjektGroesse", "36");
    Keys("EditBildGroesse", "24");
    EXPECT_EQ(Text("EditVergrFaktor"), "1.50");
    EXPECT_EQ(Text("EditDistanz"), "");
    Keys("EditBrennweite", "50");
    EXPECT_EQ(Text("EditDistanz"), "0.208");
    EXPECT_EQ(form.Computed(), TComputed::Distance);
}

TEST_F(Chains, DistanceShorterThanFourFocalLengthsHasNoFactor) {
    Keys("EditBrennweite", "50");
    Keys("EditObjektGroesse", "36");
    Keys("EditBildGroesse", "24");
    // The smallest distance with a solution is four focal lengths, 4 * 50 = 200 mm, reached at
    // factor 1. At 100 mm the factor box only changes its colour; its old text and the image size
    // are kept, and its label is still marked.
    Type("EditDistanz", "0.1");
    EXPECT_EQ(Color("EditVergrFaktor"), clNoSolution);
    EXPECT_EQ(Text("EditVergrFaktor"), "1.50");
    EXPECT_EQ(Text("EditBildGroesse"), "24");
    EXPECT_TRUE(form.LabelFaktor.Bold());
}

TEST_F(Chains, DistanceWithoutFocalLengthMarksTheFactorAnyway) {
    // The mark records which value is to be derived, not that a result exists. A focal length
    // entered later can then tell which of the two to compute.
    Keys("EditDistanz", "5");
    EXPECT_EQ(Text("EditVergrFaktor"), "");
    EXPECT_EQ(form.Computed(), TComputed::Factor);
    EXPECT_EQ(Color("EditDistanz"), clWhite);
}

TEST_F(Chains, ButtonsMarkTheirBoxEvenWhenNothingIsComputed) {
    // The form is empty, so neither click can compute anything, yet each one moves the mark to its
    // own row.
    form.ClickButton(TButton::ButtonRechneDistanz);
    EXPECT_EQ(form.Computed(), TComputed::Distance);
    EXPECT_TRUE(form.LabelDistanz.Bold());
    form.ClickButton(TButton::ButtonRechneVergr);
    EXPECT_EQ(form.Computed(), TComputed::Factor);
    EXPECT_TRUE(form.LabelFaktor.Bold());
}

TEST_F(Chains, DeletingTheFactorMarksTheDistanceAndKeepsIt) {
    DistanceTyped();
    // An emptied factor offers nothing to compute from, so the distance keeps its text. The mark
    // still changes sides, because editing the factor makes the distance the value to derive.
    Type("EditVergrFaktor", "");
    EXPECT_EQ(Color("EditVergrFaktor"), clWhite);
    EXPECT_EQ(Text("EditDistanz"), "2");
    EXPECT_EQ(form.Computed(), TComputed::Distance);
}

TEST_F(Chains, FactorFromSizesRespectsTheThreshold) {
    Keys("EditObjektGroesse", "1");
    // The ratio must exceed 0.005: 1 / 200 is exactly that and writes nothing, 1 / 199 = 0.00503
    // is shown as 0.01. 1 / 8 = 0.125 lies halfway and rounds to the even digit, 0.12. The order
    // counts, since the first case needs a factor box that is still empty.
    for (auto [image, factor] : {std::pair{"200", ""}, {"199", "0.01"}, {"8", "0.12"}}) {
        Type("EditBildGroesse", image);
        EXPECT_EQ(Text("EditVergrFaktor"), factor) << image;
    }
}

TEST_F(Chains, RepeatedPresetChangesNothing) {
    FactorTyped();
    // Prepares an image size that the form derives itself, 718 / 100 = 7.18. The preset then
    // brings the same text, so no event is raised and the value goes on counting as derived.
    Type("EditObjektGroesse", "718");
    Type("EditVergrFaktor", "100");
    EXPECT_EQ(Text("EditBildGroesse"), "7.18");
    ASSERT_TRUE(form.ChoosePreset("Breite718mm"));
    EXPECT_EQ(Color("EditBildGroesse"), clComputed);
    EXPECT_TRUE(form.ImageSizeDerived());

    ASSERT_TRUE(form.ChoosePreset("Breite36mm"));
    EXPECT_FALSE(form.ImageSizeDerived());
    const std::string distance = Text("EditDistanz");
    form.EditDistanz.SetColor(clNoSolution); // a marker the chain would overwrite
    // The marker colour survives only if the chain does not run at all, which comparing the texts
    // could not show: a second run would write the same values.
    ASSERT_TRUE(form.ChoosePreset("Breite36mm"));
    EXPECT_EQ(Color("EditDistanz"), clNoSolution);
    // An unknown preset name is reported by the return value.
    EXPECT_FALSE(form.ChoosePreset("Breite99mm"));
}

// --- The clear button -----------------------------------------------------------------

TEST_F(Chains, ClearEmptiesEverythingFromAFullForm) {
    // Starts from a form with every box filled, so that each one has something to lose.
    DistanceTyped();
    form.ClickButton(TButton::ButtonNeustart);
    for (TEdit* edit : form.Edits())
        EXPECT_EQ(edit->Text(), "") << edit->Name();
    for (const char* white : {"EditDistanz", "EditVergrFaktor", "EditBildGroesse", "EditBildwinkel",
                              "EditHyperfokaleDistanz", "EditMinDistanz", "EditMaxDistanz"})
        EXPECT_EQ(Color(white), clWhite) << white;
    for (const char* window : {"EditObjektGroesse", "EditBrennweite", "EditBlende"})
        EXPECT_EQ(Color(window), clWindow) << window;
    // Once clearing is done, no Tag may be left set and no value may still count as computed.
    ExpectAllTagsZero();
    EXPECT_EQ(form.Computed(), TComputed::Neither);
    ExpectLabelsFollowState();
    EXPECT_FALSE(form.ImageSizeDerived()); // the image size held text
    EXPECT_TRUE(faults.empty());

    // So the image size no longer follows: a factor and an object size leave it empty.
    Keys("EditVergrFaktor", "10");
    Keys("EditObjektGroesse", "36");
    EXPECT_EQ(Text("EditBildGroesse"), "");
}

// The counterpart of the test above: the image size box is empty when the button is pressed, so it
// keeps its derived role and 36 / 10 = 3.60 appears again.
TEST_F(Chains, ClearOnAnEmptyImageSizeKeepsItDerived) {
    Keys("EditVergrFaktor", "10");
    form.ClickButton(TButton::ButtonNeustart);
    EXPECT_TRUE(form.ImageSizeDerived());
    Keys("EditVergrFaktor", "10");
    Keys("EditObjektGroesse", "36");
    EXPECT_EQ(Text("EditBildGroesse"), "3.60");
}

// --- Faults -----------------------------------------------------------------------------

struct FaultCase {
    // The box to spoil, the text typed into it, and the faults expected in the order they occur.
    // An empty list means that the text must be accepted without a fault.
    const char* box;
    const char* text;
    std::vector<FaultKind> kinds;
};

// Each case runs on its own form, so the faults of one bad text cannot show up in the next.
class Faults : public FormTest, public ::testing::WithParamInterface<FaultCase> {};

// A filled form: the typical event, then the bad text typed into one box.
TEST_P(Faults, AreReportedAndEndOnlyTheirHandler) {
    const FaultCase& c = GetParam();
    TypicalEvent();
    // The filled form must be free of faults first; otherwise the comparison below would blame the
    // typed text for older ones.
    ASSERT_TRUE(faults.empty());

    Type(c.box, c.text);
    // The whole list is compared, so a missing, additional or reordered fault fails the test.
    EXPECT_EQ(faults, c.kinds);
    ExpectAllTagsZero();
    ExpectLabelsFollowState();
    for (TEdit* edit : form.Edits()) {
        // The spoiled box may keep the text it was given. In the others "NAN" would mean that a
        // failed calculation had been written out as a result.
        if (edit->Name() != c.box) {
            EXPECT_EQ(edit->Text().find("NAN"), std::string::npos) << edit->Name();
        }
    }

    // The clear button still empties everything (its chain may meet the bad
    // text in a box not yet cleared), and the form goes on taking input.
    form.ClickButton(TButton::ButtonNeustart);
    for (TEdit* edit : form.Edits())
        EXPECT_EQ(edit->Text(), "") << edit->Name();
    ExpectAllTagsZero();
    // Faults met while clearing are allowed and dropped here, so the last check covers only the
    // two inputs that follow.
    faults.clear();
    Keys("EditBrennweite", "50");
    Keys("EditDistanz", "1");
    EXPECT_EQ(Text("EditVergrFaktor"), "17.94");
    EXPECT_TRUE(faults.empty());
}

using K = FaultKind;
// The finite texts aim at the range of a double, about 1.8e308. 1e306 m is 1e309 mm and 1e160
// squared is 1e320, both too large, and dividing by 1e-320 overflows as well. 1e400 cannot be held
// at all and gives the same faults as +INF in the distance.
const FaultCase kFaultCases[] = {
    {"EditObjektGroesse", "+NAN", {K::InvalidOperation}},
    {"EditBildGroesse", "+NAN", {K::InvalidOperation}},
    {"EditDistanz", "+NAN", {K::InvalidOperation}},
    {"EditBrennweite", "-NAN", {K::InvalidOperation}},
    {"EditVergrFaktor", "+NAN", {K::InvalidOperation}},
    {"EditBlende", "+NAN", {K::InvalidOperation}},
    {"EditObjektGroesse", "+INF", {K::InvalidOperation}},
    {"EditBildGroesse", "+INF", {}},
    {"EditDistanz", "+INF", {K::PowOverflow, K::InvalidOperation}},
    {"EditBrennweite", "+INF", {K::InvalidOperation}},
    {"EditVergrFaktor", "1e400", {K::InvalidOperation}},
    {"EditBlende", "1e400", {}},
    {"EditDistanz", "1e400", {K::PowOverflow, K::InvalidOperation}},
    {"EditDistanz", "1e306", {K::Overflow}},
    {"EditDistanz", "1e160", {K::PowOverflow}},
    {"EditBrennweite", "1e-320", {K::Overflow}},
};

// Signs and points are not allowed in a test name and become underscores, so "+NAN" and "-NAN"
// would look alike; the index keeps the names apart. The entry for +INF in the distance becomes
// EditDistanz__INF_8. The cast is needed because isalnum is undefined for negative char values.
INSTANTIATE_TEST_SUITE_P(Form, Faults, ::testing::ValuesIn(kFaultCases), [](const auto& info) {
    std::string name = std::string(info.param.box) + "_" + info.param.text;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name + "_" + std::to_string(info.index);
});

TEST_F(FormTest, FaultInANestedHandlerEndsOnlyThatHandler) {
    // The distance's nested handler faults (NaN f-number); the writer goes on.
    Keys("EditBrennweite", "50");
    // This gives an image size, so that the f-number set next has a depth of field to spoil. The
    // factor then writes the distance, and that write runs the distance's own handler inside the
    // factor's.
    Keys("EditBildGroesse", "36");
    Given({{"EditBlende", "+NAN"}});
    Keys("EditVergrFaktor", "10");
    EXPECT_EQ(Text("EditDistanz"), "0.605");
    EXPECT_EQ(form.Computed(), TComputed::Distance); // the outer handler reached its last step
    EXPECT_FALSE(faults.empty());
    ExpectAllTagsZero();
}

TEST_F(FormTest, InfiniteFactorIsWrittenAsInf) {
    Keys("EditBrennweite", "50");
    Type("EditDistanz", "+INF");
    // The overflow is recorded but does not stop the calculation: the infinite result still
    // reaches the box, as text with its sign.
    EXPECT_EQ(Text("EditVergrFaktor"), "+INF");
    EXPECT_EQ(faults.front(), FaultKind::PowOverflow);
}

} // namespace
} // namespace lumivar::test
