// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// Shared helpers for the form tests: user actions as the window produces
// them, and a recorder of every fault the form reports.
#pragma once

#include "form.h"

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
