// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// What a screen reader hears of the window, in the window's language: each
// box's name with its unit in words, its state, a value as a phrase ("Nahgrenze
// 3,437 Meter", "Ferngrenze unendlich"), the announcement of what changed
// since the last one, and the results copied or read out all at once.
//
// TEMPORARY: these are the Linux window's words, kept here in this one file
// until the core holds them for both windows; then this file goes and the
// window asks the core.
#pragma once

#include "form.h"

#include <map>
#include <string>
#include <string_view>

namespace lumivar::win32::speech {

// How long the window waits after the last change before it announces.
inline constexpr unsigned kAnnouncePauseMs = 1000;

// The box's name with its unit in words ("Objektgröße in Millimetern"); a
// far limit at infinity says so ("..., unendlich").
std::wstring NameOf(const TLumivarForm& form, const TEdit& edit);
// The box's state: input, result, derived, no solution; infinity; whether a
// new focal length derives it again.
std::wstring StateOf(const TLumivarForm& form, const TEdit& edit);
// What a button does, where its caption does not tell it; "" otherwise.
std::wstring ButtonDescription(std::string_view button);

// The result boxes as "caption<TAB>value" lines, "" without results.
std::wstring ResultsAsText(const TLumivarForm& form);
// The result boxes as spoken phrases, "" without results.
std::wstring ResultsSpoken(const TLumivarForm& form);
std::wstring NoResults();
std::wstring ResultsCopied();

// What has been announced of each box.
class Announcements {
public:
    // Every box counts as told as it is now.
    void Remember(const TLumivarForm& form);
    // The user typed this text: it needs no announcement, a new state does.
    void UserEdited(const TEdit& edit);
    // The values that changed since the last announcement, in one message
    // (the focused box by its new state only), and remembers them as told;
    // "" when nothing is news.
    std::wstring Changes(const TLumivarForm& form, const TEdit* focused);

private:
    struct Told {
        std::string text;
        std::wstring state;
    };
    std::map<const TEdit*, Told> told_;
};

} // namespace lumivar::win32::speech
