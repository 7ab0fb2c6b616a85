// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// Shared helpers for the form tests: user actions as the window produces
// them, and a recorder of every fault the form reports.
#pragma once

#include "form.h"
#include "formnames.h"
#include "testknowledge.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumivar::test {

class FormTest : public ::testing::Test {
protected:
    FormTest() {
        form.SetFaultHandler([this](FaultKind kind) { faults.push_back(kind); });
    }

    TEdit& Box(std::string_view name) {
        TEdit* edit = form.FindEdit(name);
        EXPECT_NE(edit, nullptr) << name;
        return *edit;
    }

    // The whole text replaced in one edit (a paste over a selection).
    void Type(std::string_view box, std::string_view text) { form.UserEdit(Box(box), text); }

    // Select all, then type the text one character at a time.
    void Keys(std::string_view box, std::string_view text) {
        TEdit& edit = Box(box);
        std::string typed;
        for (char c : text) {
            typed += c;
            form.UserEdit(edit, typed);
        }
    }

    // The standard scenario of tests/knowledge, as the user enters it.
    void TypicalEvent() {
        for (const known::Step& step : known::kTypicalEvent) {
            if (!step.preset.empty()) {
                EXPECT_TRUE(form.ChoosePreset(step.preset)) << step.preset;
            } else {
                Keys(step.box, step.text);
            }
        }
    }

    // Sets texts without running any change handler, to put a routine's
    // inputs in place.
    void Given(std::initializer_list<std::pair<std::string_view, std::string_view>> texts) {
        for (auto [name, text] : texts) {
            TEdit& edit = Box(name);
            TNotifyEvent handler = std::move(edit.OnChange);
            edit.OnChange = nullptr;
            edit.SetText(text);
            edit.OnChange = std::move(handler);
        }
    }

    // Select all and delete: one edit, none in an empty box.
    void Clear(std::string_view box) {
        if (!Text(box).empty())
            Type(box, "");
    }

    // The whole state of the form in one line: every box that is not empty,
    // not window-coloured or not in the window font as "Name=text colour
    // [font]", in the form's order; the bold labels; FComputed and
    // FImageSizeDerived. A chain checks it after each step.
    std::string State() {
        std::string state;
        for (const TEdit* edit : form.Edits()) {
            if (edit->Text().empty() && edit->Color() == clWindow && edit->FontName() == kWindowFontName)
                continue;
            state += std::string(edit->Name()) + "=" + edit->Text() + " " + ColorName(edit->Color());
            if (edit->FontName() != kWindowFontName)
                state += " " + edit->FontName();
            state += ", ";
        }
        state += "bold:";
        if (form.LabelDistanz.Bold())
            state += " LabelDistanz";
        if (form.LabelFaktor.Bold())
            state += " LabelFaktor";
        state += "; FComputed " + std::to_string(int(form.Computed())) + "; FImageSizeDerived " +
                 std::to_string(int(form.ImageSizeDerived()));
        return state;
    }

    std::string Text(std::string_view box) { return Box(box).Text(); }
    TColor Color(std::string_view box) { return Box(box).Color(); }

    void ExpectAllTagsZero() {
        for (TEdit* edit : form.Edits())
            EXPECT_EQ(edit->Tag, 0) << edit->Name();
    }

    void ExpectLabelsFollowState() {
        EXPECT_EQ(form.LabelFaktor.Bold(), form.Computed() == TComputed::Factor);
        EXPECT_EQ(form.LabelDistanz.Bold(), form.Computed() == TComputed::Distance);
    }

    TLumivarForm form;
    std::vector<FaultKind> faults;
};

} // namespace lumivar::test
