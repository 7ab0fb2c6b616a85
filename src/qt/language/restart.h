// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// The restart of the language switch: which program file to start, starting
// it, and the handshake by which the new instance says that its window is up.
//
// The new instance is started straight from this process (no shell) with no
// arguments. It inherits the write end of a pipe, named by the environment
// variable LUMIVAR_READY_FD, and writes "ready\n" there once its main window
// has been painted. Until then this instance waits with its event loop
// running: only a new instance that is ready lets this one end.
#pragma once

#include <chrono>
#include <string>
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
std::string ProgramToRestart(const std::string& reported, const std::string& running);

// How a start of the new instance ended.
struct RestartOutcome {
    enum class Kind {
        Ready,      // its window is up; it runs on
        NotStarted, // it could not be started: `code` is the errno value
        Exited,     // it ended before it was ready: `code` is its exit code
        Killed,     // a signal ended it before it was ready: `code` is the signal
        TimedOut,   // not ready within the patience: it was ended (SIGKILL)
        Abandoned,  // this program is ending (its window was closed meanwhile)
    };
    Kind kind = Kind::NotStarted;
    int code = 0;
    pid_t pid = -1;
};

inline constexpr std::chrono::milliseconds kReadyPatience{30000};

// Starts the program file as a new process in a session of its own and waits
// for its handshake, its end or the patience, whichever comes first, with the
// event loop of this thread running meanwhile.
RestartOutcome StartNewInstance(const std::string& programFile,
                                std::chrono::milliseconds patience = kReadyPatience);

// In an instance started by StartNewInstance: reports readiness once
// `window` (the main window: no error box, no other window) has been
// painted; when it goes unpainted, the pipe is closed without a word. Does
// nothing in any other instance. Call it once, before the window is shown.
void ReportReadyWhenShown(QObject& window);

} // namespace lumivar
