// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// The window as screen readers ask it (MSAA, and UI Automation through it):
// each box named with its unit in words and described by its state, each
// label named like its box, the two "Berechnen" buttons told apart by what
// they compute. The controls' own accessible objects (the system's standard
// proxies) answer everything else: value, role, focus, read-only.
//
// Changed results are announced once the user pauses, through a live region
// whose name is the message (NotifyWinEvent), with the live setting as an
// annotation and a UI Automation notification where the system has them.
// Ctrl+Shift+C copies all results, Ctrl+Shift+R reads them out.
// The words are the core's (speech.h), the same as the Linux window's.
//
// The accessibility libraries are loaded when first needed, never at start.
#pragma once

#include "form.h"
#include "speech.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <windows.h>

namespace lumivar::win32 {

class Accessibility {
public:
    // `controls` are the window's controls by component name.
    Accessibility(HWND window, TLumivarForm& form, const std::map<std::string_view, HWND>& controls);
    ~Accessibility();
    Accessibility(const Accessibility&) = delete;
    Accessibility& operator=(const Accessibility&) = delete;

    // A box's text or colour or a label's weight changed: the names and
    // descriptions follow at once, the announcement after the pause.
    void FormChanged();
    // The user's edit of a box reached the form.
    void UserEdited(const TEdit& edit);
    // Ctrl+Shift+C and Ctrl+Shift+R; true when the key was taken.
    bool PreTranslate(const MSG& message);

    // Tells assistive technology `message` (politely: after what it says).
    void Announce(const std::wstring& message);
    const std::wstring& lastAnnouncement() const { return last_; }
    // The live region: its name is the last announcement.
    HWND liveRegion() const { return live_; }

    // What a control is named and described as, where the window says more
    // than the control's own text.
    std::optional<std::wstring> NameOf(HWND control) const;
    std::optional<std::wstring> DescriptionOf(HWND control) const;

private:
    static LRESULT CALLBACK ControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                        DWORD_PTR self);
    static void CALLBACK PauseEnded(HWND hwnd, UINT message, UINT_PTR id, DWORD time);
    // Keeps each box's name and description; raises the events of those
    // that changed when `raise`.
    void Describe(bool raise);
    void AnnounceChanges();
    const TEdit* EditOf(HWND control) const;
    void CopyResults();

    HWND window_;
    TLumivarForm& form_;
    HWND live_ = nullptr;
    std::map<HWND, std::string_view> names_;                     // component name by control
    std::map<HWND, std::pair<std::wstring, std::wstring>> told_; // name, description last told
    std::wstring last_;
    bool annotated_ = false;
    Speech speech_;
};

} // namespace lumivar::win32
