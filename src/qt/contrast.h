// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// Readability of text on a background, as WCAG 2 measures it, and the
// backgrounds of the form's colours: the window chooses its colours by them,
// and the tests check them with them.
#pragma once

#include "controls.h"
#include "model.h"

#include <QColor>
#include <QPalette>
#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>

namespace lumivar {

namespace contrast {

// x to the power 2.4 for x in (0, 1]: x² times the fifth root of x², found
// by Newton's method on y⁵ = x², which from 1 falls to the root and stops
// where it no longer falls.
constexpr double Power2_4(double x) {
    const double square = x * x;
    double root = 1.0;
    for (;;) {
        const double fourth = root * root * root * root;
        const double next = root - (fourth * root - square) / (5.0 * fourth);
        if (!(next < root))
            return square * root;
        root = next;
    }
}

// Each 8-bit sRGB channel value as linear light, worked out when the
// program is compiled: the window paints its boxes at start, and the maths
// library's power function would bring a quarter of a megabyte of it into
// memory there, a hundred times this table.
inline constexpr std::array<double, 256> kLinear = [] {
    std::array<double, 256> table{};
    for (std::size_t value = 0; value < table.size(); ++value) {
        const double s = double(value) / 255.0;
        table[value] = s <= 0.04045 ? s / 12.92 : Power2_4((s + 0.055) / 1.055);
    }
    return table;
}();

} // namespace contrast

// Relative luminance of an sRGB colour: 0 (black) to 1 (white).
inline double Luminance(const QColor& color) {
    const auto channel = [](int value) { return contrast::kLinear[std::size_t(std::clamp(value, 0, 255))]; };
    return 0.2126 * channel(color.red()) + 0.7152 * channel(color.green()) + 0.0722 * channel(color.blue());
}

// Contrast ratio of two colours: 1 to 21; ordinary text needs 4.5.
inline double Contrast(const QColor& a, const QColor& b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A desktop theme is dark when its text is lighter than its boxes.
inline bool IsDark(const QPalette& palette) {
    return Luminance(palette.color(QPalette::Active, QPalette::Base)) <
           Luminance(palette.color(QPalette::Active, QPalette::Text));
}

// A colour of the form on the screen (BoxBackground), the theme's box colour
// for the form's white and window colour.
inline QColor BackgroundOf(TColor color, const QPalette& palette) {
    if (const std::optional<Rgb> rgb = BoxBackground(color, IsDark(palette)))
        return QColor(rgb->red, rgb->green, rgb->blue);
    return palette.color(QPalette::Active, QPalette::Base);
}

} // namespace lumivar
