// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// What the window's tests share: the error box captured instead of shown,
// the colours a box of the form must show, contrast, and a dark desktop.
#pragma once

#include "contrast.h"
#include "errorbox.h"
#include "model.h"

#include <QColor>
#include <QPalette>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace lumivar::test {

// Captures what the error box would show, while it lives.
struct ErrorCapture {
    QStringList captions;
    QStringList texts;
    ErrorPresenter previous;

    ErrorCapture() {
        previous = SetErrorPresenter([this](const QString& caption, const QString& text) {
            captions << caption;
            texts << text;
        });
    }
    ~ErrorCapture() { SetErrorPresenter(previous); }
    ErrorCapture(const ErrorCapture&) = delete;
    ErrorCapture& operator=(const ErrorCapture&) = delete;
};

// A dark desktop, as a dark Fusion theme gives it.
inline QPalette DarkPalette() {
    QPalette p;
    p.setColor(QPalette::Window, QColor(45, 45, 45));
    p.setColor(QPalette::WindowText, QColor(230, 230, 230));
    p.setColor(QPalette::Base, QColor(30, 30, 30));
    p.setColor(QPalette::AlternateBase, QColor(45, 45, 45));
    p.setColor(QPalette::Text, QColor(230, 230, 230));
    p.setColor(QPalette::Button, QColor(53, 53, 53));
    p.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(110, 110, 110));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(110, 110, 110));
    return p;
}

// The background that a colour of the form must give a box on this palette:
// the form's white and the window colour are the palette's box colour; just
// derived is light green and no solution light red, or deep shades of them
// where the palette is dark (light text on dark boxes).
inline QColor ExpectedBackground(TColor colour, const QPalette& palette) {
    const QColor base = palette.color(QPalette::Active, QPalette::Base);
    const bool dark = Luminance(base) < Luminance(palette.color(QPalette::Active, QPalette::Text));
    switch (colour) {
    case TColor::clComputed:
        return dark ? QColor(46, 107, 46) : QColor(170, 255, 170);
    case TColor::clNoSolution:
        return dark ? QColor(139, 46, 46) : QColor(255, 170, 170);
    case TColor::clWhite:
    case TColor::clWindow:
        break;
    }
    return base;
}

} // namespace lumivar::test
