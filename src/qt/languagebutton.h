// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// The window's language button joined to the language switch: the one place
// where the two meet, for the program and its tests alike.
#pragma once

#include "errorbox.h"
#include "languageswitch.h"
#include "lumivarwindow.h"

#include <QCloseEvent>
#include <QObject>

namespace lumivar {

// A click starts `languageSwitch`; when it has finished, the window closes
// (the new instance has taken over) or shows the failure in the error box.
// A window closed while the switch waits cancels it first: the new instance
// is ended and the override put back.
inline void ConnectLanguageButton(LumivarWindow& window, LanguageSwitch& languageSwitch) {
    QObject::connect(&window, &LumivarWindow::languageButtonClicked, &languageSwitch, &LanguageSwitch::start);
    QObject::connect(&languageSwitch, &LanguageSwitch::finished, &window, [&window](const SwitchResult& result) {
        window.languageSwitchFinished();
        if (!result)
            window.close();
        else if (result.kind != SwitchResult::Kind::Cancelled || result.putBack)
            ShowErrorBox(SwitchText(result));
    });
    struct CloseGuard : QObject {
        LanguageSwitch& languageSwitch;
        CloseGuard(QObject* parent, LanguageSwitch& s) : QObject(parent), languageSwitch(s) {}
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Close && languageSwitch.isRunning())
                languageSwitch.cancel();
            return false;
        }
    };
    window.installEventFilter(new CloseGuard(&window, languageSwitch));
}

} // namespace lumivar
