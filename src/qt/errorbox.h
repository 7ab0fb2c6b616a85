// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// The program's error box: a modal critical message box with one OK button.
//
// Every failure that reaches the window (a floating-point fault of the
// calculator, an exception escaping an event handler or start-up) is shown
// here. The box itself is swappable, so tests can capture what would be shown
// instead of opening a modal window.
#pragma once

#include "fault.h"

#include <QString>
#include <functional>

namespace lumivar {

// The title of the application and the caption of its error box.
inline constexpr char kAppTitle[] = "Lumivar";

// Shows a box with caption and text and returns when the user has confirmed it.
using ErrorPresenter = std::function<void(const QString& caption, const QString& text)>;

// Installs the presenter that ShowErrorBox uses and returns the one it
// replaces. An empty presenter restores the modal message box.
ErrorPresenter SetErrorPresenter(ErrorPresenter presenter);

// The text of the box for a message: a full stop is added when the message is
// not empty and its last character sorts after "." (so "Fehler" and "Fehler:"
// get one, "Fehler." "Fehler!" and "(Fehler)" do not).
QString ErrorBoxText(const QString& message);

// Shows the message in the error box, captioned kAppTitle unless a caption is
// given.
void ShowErrorBox(const QString& message, const QString& caption = {});

// A fault's message (FaultMessage) in the current language.
QString FaultText(FaultKind kind);
// A fault's caption: kAppTitle, except for the overflowing power, which the
// runtime reports under the name of the program file (without its folder).
QString FaultCaption(FaultKind kind);
// Shows a fault of the calculator: a floating-point fault in the error box
// (with its full stop), the overflowing power as the runtime's report, its
// text exactly "pow: OVERFLOW error".
void ShowFault(FaultKind kind);

} // namespace lumivar
