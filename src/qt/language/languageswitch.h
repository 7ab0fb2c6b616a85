// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// The language button: the window cannot change its language while it runs,
// so the button stores the wanted language as the per-user override of this
// program file (localestore.h), starts the program file anew and lets this
// instance end once the new one has its window up (restart.h). The new
// instance chooses its language at start (languagemodule.h).
#pragma once

#include "localestore.h"
#include "restart.h"

#include <QString>
#include <functional>
#include <string>
#include <system_error>

namespace lumivar {

// Where the switch looks and writes; the defaults are this process's.
struct LanguageSwitchSetup {
    std::string reportedProgram; // default ProgramFilePath()
    std::string runningProgram = "/proc/self/exe";
    std::string storeFile;  // default LocaleStoreFile()
    std::string dataFolder; // default LanguageDataFolder(program)
    std::function<RestartOutcome(const std::string& programFile)> start; // StartNewInstance
};

// What a switch came to: done (this instance is to end), or what failed and
// where; then nothing is left changed.
struct SwitchResult {
    enum class Failed {
        Nothing,
        ProgramPath, // the running program cannot be reached by its path: `error`
        ProgramFile, // no executable program file at `path` any more
        Module,      // the English module loads from none of `path` (", " between)
        Store,       // the override could not be stored in `path`: `error`
        Restart,     // the new instance of `path` did not get ready: `restart`
    };
    Failed failed = Failed::Nothing;
    std::string path;
    std::error_code error;
    RestartOutcome restart;

    explicit operator bool() const { return failed == Failed::Nothing; }
    // The error box's text for a failure, in the current language.
    QString message() const;
};

// ButtonLanguageClick, given the language button's caption: "English" (the
// German window) stores the override "ENU", any other caption (the English
// window's "Deutsch") stores "DEU", German by choice. First it finds the
// program file to start and, for English, checks that the English module
// loads; then it stores the override and starts the program file anew. When
// the new instance does not get ready, the override is put back to what it
// was. The event loop runs while the store's lock and the new instance are
// waited for.
SwitchResult SwitchLanguage(const QString& languageButtonCaption, LanguageSwitchSetup setup = {});

// The text of a system or store error for the error box, in the current
// language.
QString ErrorReason(std::error_code error);

} // namespace lumivar
