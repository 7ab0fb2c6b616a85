// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// The application object: a QApplication that shows an exception escaping
// an event handler in the error box and then goes on with the next event.
// It gives everything the window's font (windowfont.h), so that only one
// font is loaded at start and the menus and the error box match the window.
#pragma once

#include <QApplication>

namespace lumivar {

class LumivarApplication : public QApplication {
    Q_OBJECT

public:
    LumivarApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace lumivar
