// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// The window's description as a whole: what a window built from it needs to
// hold, and its values against the tests' fixed ones (the windows' tests
// check the same fixed values on their real controls).
#include "form.h"
#include "formlayout.h"
#include "testknowledge.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <iterator>
#include <set>
#include <vector>

namespace lumivar {
namespace {

// The table links each box to its label by name: the label's buddy holds the box's name. The
// ASSERT checks end the test on a missing entry, before the pointer or iterator is used.
TEST(FormLayout, EveryBoxOfTheFormIsPlacedWithItsLabel) {
    const TLumivarForm form;
    for (const TEdit* edit : form.Edits()) {
        const ControlLayout* box = FindControl(edit->Name());
        ASSERT_NE(box, nullptr) << edit->Name();
        EXPECT_EQ(box->kind, ControlKind::Edit);
        EXPECT_EQ(box->enabled, edit->Enabled()) << edit->Name();
        // begin() and end() come from separate calls, and the addresses of label and box are
        // compared below, so FormLayout() has to give a view of the one table that FindControl
        // points into, not a fresh copy.
        const auto label = std::find_if(FormLayout().begin(), FormLayout().end(),
                                        [&](const ControlLayout& c) { return c.buddy == edit->Name(); });
        ASSERT_NE(label, FormLayout().end()) << edit->Name();
        EXPECT_EQ(label->top, box->top);
        // The label comes right before its box, where screen readers look.
        EXPECT_EQ(&*label + 1, box) << edit->Name();
    }
    // The loop above reaches a label only through its box, so these two are looked up by their own
    // names.
    for (const TLabel* label : {&form.LabelDistanz, &form.LabelFaktor})
        EXPECT_NE(FindControl(label->Name()), nullptr) << label->Name();
}

TEST(FormLayout, ControlsFitTheClientAreaWithoutOverlapping) {
    const auto layout = FormLayout();
    for (auto a = layout.begin(); a != layout.end(); ++a) {
        EXPECT_GE(a->left, 0);
        EXPECT_GE(a->top, 0);
        EXPECT_LE(a->left + a->width, kClientWidth) << a->name;
        EXPECT_LE(a->top + a->height, kClientHeight) << a->name;
        // Starting b after a compares each pair once and no control with itself.
        for (auto b = a + 1; b != layout.end(); ++b) {
            // One free side is enough, and touching edges count as apart: a control at left 10
            // with width 20 ends at 30, and a neighbour at left 30 passes.
            const bool apart = a->left + a->width <= b->left || b->left + b->width <= a->left ||
                               a->top + a->height <= b->top || b->top + b->height <= a->top;
            EXPECT_TRUE(apart) << a->name << " overlaps " << b->name;
        }
    }
}

TEST(FormLayout, ControlsSitWhereTheTestsKnowThem) {
    EXPECT_EQ(kFormCaption, known::kCaption);
    EXPECT_EQ(kClientWidth, known::kWidth);
    EXPECT_EQ(kClientHeight, known::kHeight);
    // With equal counts, finding every expected name below also rules out an extra control, as
    // long as the expected names differ.
    EXPECT_EQ(FormLayout().size(), std::size(known::kControls));
    for (const known::Control& expected : known::kControls) {
        const ControlLayout* control = FindControl(expected.name);
        ASSERT_NE(control, nullptr) << expected.name;
        EXPECT_EQ(control->left, expected.left) << expected.name;
        EXPECT_EQ(control->top, expected.top) << expected.name;
        // A label's size is not compared here, so a changed one fails only if the label leaves the
        // client area or overlaps another control.
        if (control->kind != ControlKind::Label) {
            EXPECT_EQ(control->width, expected.width) << expected.name;
            EXPECT_EQ(control->height, expected.height) << expected.name;
        }
    }
}

TEST(FormLayout, CreationOrderIsTabOrder) {
    std::vector<int> orders;
    std::set<std::string_view> names;
    for (const ControlLayout& control : FormLayout()) {
        // insert() reports false in second for a name already seen; FindControl could not tell two
        // controls of the same name apart.
        EXPECT_TRUE(names.insert(control.name).second) << control.name;
        // A negative tab order marks a label, and only a label.
        EXPECT_EQ(control.tabOrder < 0, control.kind == ControlKind::Label) << control.name;
        if (control.tabOrder >= 0)
            orders.push_back(control.tabOrder);
    }
    ASSERT_EQ(orders.size(), 14U);
    // The numbers are compared in table order, unsorted, so two swapped entries fail even though 0
    // to 13 are all present.
    for (std::size_t i = 0; i < orders.size(); ++i)
        EXPECT_EQ(orders[i], int(i));
    // An unknown name gives null, which the ASSERT_NE checks in the tests above depend on.
    EXPECT_EQ(FindControl("Nothing"), nullptr);
}

} // namespace
} // namespace lumivar
