// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// What the window's tests expect a box of the form to look like.
#pragma once

#include "model.h"

#include <QColor>
#include <QPalette>

namespace lumivar {

// The background that a colour of the form must give a box on this palette.
inline QColor ExpectedBackground(TColor color, const QPalette& palette) {
    switch (color) {
    case TColor::clComputed:
        return QColor(170, 255, 170);
    case TColor::clNoSolution:
        return QColor(255, 170, 170);
    case TColor::clWhite:
        return QColor(255, 255, 255);
    case TColor::clWindow:
        break;
    }
    return palette.color(QPalette::Active, QPalette::Base);
}

} // namespace lumivar
