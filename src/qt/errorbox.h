// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// The program's error box: a modal critical message box with one OK button.
//
// Every failure that reaches the window (a floating-point fault of the
// calculator, an exception escaping an event handler or start-up) is shown
// here. The box itself is swappable, so tests can capture what would be shown
// instead of opening a modal window.
#pragma once

#include "errortext.h"
#include "fault.h"

#include <QString>
#include <functional>

namespace lumivar {

// Shows a box with caption and text and returns when the user has confirmed it.
using ErrorPresenter = std::function<void(const QString& caption, const QString& text)>;

// Installs the presenter that ShowErrorBox uses and returns the one it
// replaces. An empty presenter restores the modal message box.
ErrorPresenter SetErrorPresenter(ErrorPresenter presenter);

// The text of the box for a message (the full-stop rule of errortext.h).
QString ErrorBoxText(const QString& message);

// Shows the message in the error box, captioned kAppTitle unless a caption is
// given.
void ShowErrorBox(const QString& message, const QString& caption = {});

// A fault's message (FaultMessage) in the current language.
QString FaultText(FaultKind kind);
// A fault's caption (errortext.h) with this program file's name.
QString FaultCaption(FaultKind kind);
// Shows a fault of the calculator: a floating-point fault in the error box
// (with its full stop), the overflowing power as the runtime's report, its
// text exactly "pow: OVERFLOW error".
void ShowFault(FaultKind kind);

} // namespace lumivar
