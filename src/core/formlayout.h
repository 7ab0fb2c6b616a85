// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// The window's description: every label, box and button of the main form
// with its component name, position and size at 96 dots per inch, German
// caption, tab order, enabled state and buddy. Both windows are built from
// it, so they cannot drift apart; each translates the captions through its
// language module.
#pragma once

#include <span>
#include <string_view>

namespace lumivar {

enum class ControlKind { Label, Edit, Button };

struct ControlLayout {
    std::string_view name; // component name, e.g. "EditDistanz"
    ControlKind kind;
    int left, top, width, height; // client pixels at 96 dots per inch
    std::string_view caption;     // German; empty for the boxes
    int tabOrder;                 // -1 for the labels
    bool enabled;                 // false: a result box, no focus, no typing
    std::string_view buddy;       // the box a label names; empty otherwise
};

inline constexpr std::string_view kFormName = "LumivarForm";
inline constexpr std::string_view kFormCaption = "Lumivar";
inline constexpr int kClientWidth = 530;
inline constexpr int kClientHeight = 239;
// The window's font: "MS Sans Serif" at a height of 11 pixels (8 points).
inline constexpr int kFontHeight = 11;

// The controls in the order a window creates them: each label just before
// the box it names (screen readers name a box after the label before it),
// the input boxes and buttons in tab order, then the result boxes, and the
// information line last. Label widths are those of the window font; a window
// whose labels size themselves to their caption keeps only their position.
std::span<const ControlLayout> FormLayout();

// The control of that component name, or nullptr.
const ControlLayout* FindControl(std::string_view name);

} // namespace lumivar
