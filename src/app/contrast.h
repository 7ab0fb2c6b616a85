// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// Readability of text on a background, as WCAG 2 measures it: the window
// chooses its text colours by it, and the tests check them with it.
#pragma once

#include <QColor>
#include <algorithm>
#include <cmath>

namespace lumivar {

// Relative luminance of an sRGB colour: 0 (black) to 1 (white).
inline double Luminance(const QColor& color) {
    auto channel = [](int value) {
        const double s = value / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.red()) + 0.7152 * channel(color.green()) +
           0.0722 * channel(color.blue());
}

// Contrast ratio of two colours: 1 to 21; ordinary text needs 4.5.
inline double Contrast(const QColor& a, const QColor& b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace lumivar
