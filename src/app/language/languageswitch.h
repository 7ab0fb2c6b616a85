// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// The language button: the window cannot change its language while it runs,
// so the button stores the wanted language as the per-user override of this
// program file, starts the program file anew and ends this instance. The new
// instance chooses its language at start (languagemodule.h).
#pragma once

#include <QString>
#include <functional>
#include <string>

class QCoreApplication;

namespace lumivar {

// Starts the program file (its path as the system gives it, bytes) as a new
// process with no arguments; true when it started.
using ProgramStarter = std::function<bool(const std::string& programFile)>;

// ButtonLanguageClick, given the language button's caption: "English" (the
// German window) stores the override "ENU", any other caption removes it.
// Then the program file that runs this process is started again (by
// `start`, by default StartNewInstance) and the application is told to end
// with exit code 0 - also when the start failed. The caller must not go on
// using the window. Returns whether the new instance started.
bool ButtonLanguageClick(const QString& languageButtonCaption, const ProgramStarter& start = {});

// Starts the program file as a new, detached process with no arguments and
// without a shell, and returns once the new instance is ready for input (its
// first window is painted), has ended, or `timeoutMs` has passed. The new
// instance learns where to report through the environment variable
// LUMIVAR_READY_FD (a pipe it closes when it is ready).
bool StartNewInstance(const std::string& programFile, int timeoutMs = 5000);

// In an instance started by StartNewInstance: reports readiness once the
// first window has been painted. Does nothing in any other instance. Call it
// once at start, before the window is shown.
void ReportReadyWhenShown(QCoreApplication& app);

} // namespace lumivar
