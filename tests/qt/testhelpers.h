// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// What the window's tests share: the error box captured instead of shown,
// the colours a box of the form must show (the fixed values of
// tests/knowledge/knowledge.json), contrast, a dark desktop, and the rows of
// data tables.
#pragma once

#include "contrast.h"
#include "errorbox.h"
#include "formnames.h"
#include "model.h"
#include "testknowledge.h"

#include <QColor>
#include <QPalette>
#include <QStringList>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

namespace lumivar::test {

// One row of a data table, each row one call on one line:
// AddRow("name", a, b) is QTest::newRow("name") << a << b.
template <typename... Values> void AddRow(const char* name, const Values&... values) {
    (QTest::newRow(name) << ... << values);
}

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
    p.setColor(QPalette::Base, QColor(known::kDark.window.red, known::kDark.window.green, known::kDark.window.blue));
    p.setColor(QPalette::AlternateBase, QColor(45, 45, 45));
    p.setColor(QPalette::Text, QColor(230, 230, 230));
    p.setColor(QPalette::Button, QColor(53, 53, 53));
    p.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(110, 110, 110));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(110, 110, 110));
    return p;
}

// The names of the window's boxes and buttons, from the form's.
inline QStringList ToStringList(const std::vector<std::string_view>& names) {
    QStringList list;
    for (std::string_view name : names)
        list << QString::fromUtf8(name.data(), qsizetype(name.size()));
    return list;
}
inline QStringList InputBoxes() {
    return ToStringList(InputBoxNames());
}
inline QStringList ResultBoxes() {
    return ToStringList(ResultBoxNames());
}
// The calculator's buttons and the window's own language button.
inline QStringList WindowButtons() {
    std::vector<std::string_view> names;
    for (const auto& [name, button] : kButtonNames)
        names.push_back(name);
    names.emplace_back("ButtonLanguage");
    return ToStringList(names);
}

// The background that a colour of the form must give a box on a palette:
// the fixed values of the dark desktop above, or else of a light desktop.
inline QColor ExpectedBackground(TColor colour, const QPalette& palette) {
    const bool dark =
        palette.color(QPalette::Active, QPalette::Base) == DarkPalette().color(QPalette::Active, QPalette::Base);
    const known::Rgb rgb = (dark ? known::kDark : known::kLight).of(colour);
    return QColor(rgb.red, rgb.green, rgb.blue);
}

// The German message of a fault, as the tests know it.
inline QString KnownFaultMessage(FaultKind kind) {
    const std::string_view message = known::FaultMessage(kind);
    return QString::fromUtf8(message.data(), qsizetype(message.size()));
}

} // namespace lumivar::test
