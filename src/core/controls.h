// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// How the window's controls behave beyond the form's logic, the same in every
// window: the buttons by name, the boxes' colours on the screen, the access
// keys of a menu, the whole number a double click selects, and what a copy
// of a result puts on the clipboard. A window only applies them with its
// platform's calls.
//
// Selections and positions count UTF-16 code units, as the platforms' text
// boxes do.
#pragma once

#include "form.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace lumivar {

// The form's buttons by their component names. The language button is the
// window's own and not among them.
inline constexpr std::pair<std::string_view, TButton> kButtonNames[] = {
    {"ButtonRechneVergr", TButton::ButtonRechneVergr},
    {"ButtonRechneDistanz", TButton::ButtonRechneDistanz},
    {"ButtonNeustart", TButton::ButtonNeustart},
};

// The button of that component name, or nothing.
std::optional<TButton> ButtonByName(std::string_view name);

struct Rgb {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The background a box of the form's colour shows. The two signal colours
// are the form's own values on a light desktop; a dark one gets deep shades
// of their hues, which take its light text. The form's white and window
// colour give nothing: the box takes the desktop's box colour, so a box the
// user typed into looks like one never touched.
std::optional<Rgb> BoxBackground(TColor color, bool darkDesktop);

// Gives each caption of one menu its access key: the first letter or digit
// (A to Z, 0 to 9, in either case) that no earlier caption of the menu has
// taken. The marked caption has "&" before its key and every "&" of its own
// doubled; a caption without a free letter or digit gets no key.
class AccessKeys {
public:
    std::string Mark(std::string_view caption);

private:
    std::string taken_; // the lower-case keys given so far
};

// A part of a box's text: code units [start, end).
struct TextRange {
    std::size_t start = 0;
    std::size_t end = 0;
    bool empty() const { return end <= start; }
    friend bool operator==(const TextRange&, const TextRange&) = default;
};

// The whole number around a position, which a double click selects: every
// character between the blanks (Unicode white space) before and after it,
// so a sign, a point, an exponent, "+INF" or the infinity sign belong to it.
// Empty when the position lies between blanks; a position past the end
// counts as the end.
TextRange WholeNumberAt(std::u16string_view text, std::size_t position);

// What the copy keys copy when a box without a selection of its own has the
// focus: the result the user selected, that is the first result box in the
// form's order whose selection is not empty; nullptr when there is none.
const TEdit* SelectedResult(const TLumivarForm& form, const std::function<TextRange(const TEdit&)>& selectionOf);

// What copying one result box puts on the clipboard: its selection, or its
// whole text when nothing is selected (a selection beyond the text is cut
// to it).
std::u16string CopiedText(std::u16string_view text, TextRange selection);

} // namespace lumivar
