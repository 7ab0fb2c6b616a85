// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// The relaunch of the language switch: which program file to start, starting
// it, and the handshake by which the new instance says that it is ready.
//
// The new instance is started straight from this process (no shell) with no
// arguments, in a session of its own. It inherits the write end of a pipe,
// named by the environment variable LUMIVAR_READY_FD, and writes its ready
// word there once it is ready (ReadyWord: "ready ENU\n"); it closes the pipe unready when its window goes
// without being shown. The instance that started it reads the other end
// (languageswitch.h).
//
// Ready means: the main window has been painted on the screen and the new
// instance's event loop has come back round after that paint, so it takes
// input. From then on the new instance stands on its own: should it crash
// later, that is its own crash like any other, not a switch gone half-way.
#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>

class QObject;

namespace lumivar {

// The program file to start again, given the path the system reports for
// the running program (`reported`) and a path that leads to its file
// (`running`: /proc/self/exe). When the running file was removed or replaced
// (a package upgrade renames a new file over it) the system appends
// " (deleted)": the file now at the path without that mark is started, and
// the handshake guards its start. A file whose own name ends in " (deleted)"
// and runs is itself started. "" when no executable file is at the path.
std::string ProgramToRelaunch(const std::string& reported, const std::string& running);

// Starts the program file as a new instance that will report readiness on
// a pipe; `readyFd` is the pipe's read end (close-on-exec, non-blocking),
// `pid` the new process. 0 or an errno value (then nothing is left open).
int LaunchInstance(const std::string& programFile, pid_t& pid, int& readyFd);

// In an instance started by LaunchInstance: reports readiness in `language`
// (the code of its module, ModuleLanguage) once `window`
// (the main window: no error box, no other window) has been painted and the
// event loop runs again; when it goes unpainted, the pipe is closed without
// a word. Does nothing in any other instance. Call it once, before the window
// is shown.
void ReportReadyWhenShown(QObject& window, std::string_view language);

} // namespace lumivar
