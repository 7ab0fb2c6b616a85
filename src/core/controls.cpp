// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
#include "controls.h"

#include <algorithm>

namespace lumivar {

namespace {

// The characters of Unicode's White_Space property that one UTF-16 unit holds
// (all of them do).
bool IsBlank(char16_t c) {
    switch (c) {
    case u'\t':
    case u'\n':
    case u'\v':
    case u'\f':
    case u'\r':
    case u' ':
    case u'\u0085':
    case u'\u00A0':
    case u'\u1680':
    case u'\u2028':
    case u'\u2029':
    case u'\u202F':
    case u'\u205F':
    case u'\u3000':
        return true;
    default:
        // The run U+2000 to U+200A is tested as a range instead of being listed.
        return c >= u'\u2000' && c <= u'\u200A';
    }
}

// The red, green and blue of a colour as the form stores it ($00BBGGRR).
constexpr Rgb RgbOf(TColor color) {
    const auto value = static_cast<std::uint32_t>(color);
    return {std::uint8_t(value & 0xFF), std::uint8_t((value >> 8) & 0xFF), std::uint8_t((value >> 16) & 0xFF)};
}

} // namespace

std::optional<TButton> ButtonByName(std::string_view name) {
    for (const auto& [buttonName, button] : kButtonNames)
        if (buttonName == name)
            return button;
    return std::nullopt;
}

std::optional<Rgb> BoxBackground(TColor color, bool darkDesktop) {
    switch (color) {
    case TColor::clComputed:
        return darkDesktop ? Rgb{46, 107, 46} : RgbOf(color);
    case TColor::clNoSolution:
        return darkDesktop ? Rgb{139, 46, 46} : RgbOf(color);
    case TColor::clWhite:
    case TColor::clWindow:
        // Shares the empty result below with any colour value that has no case.
        break;
    }
    return std::nullopt;
}

std::string AccessKeys::Mark(std::string_view caption) {
    std::string text;
    bool marked = false;
    // Bytes of characters beyond ASCII are never A to Z or 0 to 9.
    for (const char c : caption) {
        if (c == '&') {
            text += "&&";
            continue;
        }
        // Folding to lower case makes "D" and "d" the same key. For "Datei" and then "Drucken" the
        // marks are "&Datei" and "D&rucken", since d is taken by then; the order of the calls
        // therefore decides the keys.
        const char key = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
        const bool usable = (key >= 'a' && key <= 'z') || (key >= '0' && key <= '9');
        if (!marked && usable && taken_.find(key) == std::string::npos) {
            taken_ += key;
            text += '&';
            marked = true;
        }
        text += c;
    }
    return text;
}

TextRange WholeNumberAt(std::u16string_view text, std::size_t position) {
    // Clamping keeps both loops inside the text. In "12.5 mm" the positions 0 to 4 all give [0,
    // 4): position 4, right behind the number, still finds the "5" to its left.
    position = std::min(position, text.size());
    std::size_t start = position;
    while (start > 0 && !IsBlank(text[start - 1]))
        --start;
    std::size_t end = position;
    while (end < text.size() && !IsBlank(text[end]))
        ++end;
    return {start, end};
}

const TEdit* SelectedResult(const TLumivarForm& form, const std::function<TextRange(const TEdit&)>& selectionOf) {
    for (const TEdit* edit : form.Edits())
        if (!edit->Enabled() && !selectionOf(*edit).empty())
            return edit;
    return nullptr;
}

std::u16string CopiedText(std::u16string_view text, TextRange selection) {
    const std::size_t end = std::min(selection.end, text.size());
    // Covers an empty selection, a reversed one and one wholly behind the text. With five code
    // units, [3, 9) copies the last two, while [7, 9) copies all five.
    if (selection.start >= end)
        return std::u16string(text);
    return std::u16string(text.substr(selection.start, end - selection.start));
}

} // namespace lumivar
