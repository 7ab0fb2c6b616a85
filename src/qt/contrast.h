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
#include <cmath>
#include <optional>

namespace lumivar {

// Relative luminance of an sRGB colour: 0 (black) to 1 (white).
inline double Luminance(const QColor& color) {
    auto channel = [](int value) {
        const double s = value / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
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
