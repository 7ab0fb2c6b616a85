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

// The program file to start again, given the path the system reports for the
// running program (`reported`, /proc/self/exe) and a path that leads to the
// running program's file itself (`running`, by default /proc/self/exe): the
// reported path when the file there is the running one (same device and
// inode). When the running file was removed or replaced (a package upgrade
// renames a new file over it), the system appends " (deleted)"; that suffix
// is stripped only when a file of the stripped name exists, which then must
// be the running file too. "" when no file is the running program: a file
// that merely carries the reported name is never started.
std::string RunningProgramFile(const std::string& reported,
                               const std::string& running = "/proc/self/exe");

// Where the language button looks and writes; the defaults are this process's.
struct LanguageSwitchSetup {
    std::string reportedProgram; // default ProgramFilePath()
    std::string runningProgram = "/proc/self/exe";
    std::string storeFile;  // default LocaleStoreFile()
    std::string dataFolder; // default LanguageDataFolder(program)
    ProgramStarter start;   // default StartNewInstance
};

// ButtonLanguageClick, given the language button's caption: "English" (the
// German window) stores the override "ENU", any other caption (the English
// window's "Deutsch") stores "DEU", German by choice. First it checks that
// the program file to start is the running one (RunningProgramFile) and, for
// English, that the English module loads; then it stores the override, starts
// the program file anew and tells the application to end with exit code 0.
// When a check, the write or the start fails, it shows the error box naming
// what failed and where, and returns false: this window stays as it is, and
// nothing wrong is stored (after a failed start the stored choice takes
// effect at the next start). Returns true when the application is ending.
bool ButtonLanguageClick(const QString& languageButtonCaption, const ProgramStarter& start = {});
bool ButtonLanguageClick(const QString& languageButtonCaption, LanguageSwitchSetup setup);

// The text of an errno value or of kStoreNotRegularFile (localestore.h) for
// the error box, in the current language.
QString ErrorReason(int error);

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
