// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// Which language the program speaks, chosen once at start.
//
// The German texts are built into the program. Other languages come from a
// language module: a compiled Qt translation file named like the program file
// with its extension replaced by a language code ("lumivar" has none, so the
// code is appended: lumivar.ENU). It is looked for beside the program file and
// then in the data folder of an installed program (<prefix>/share/lumivar).
//
// The codes tried are those of ModuleCodes (languagechoice.h), from the
// per-user override (localestore.h) and the user's language abbreviation
// taken from the locale environment. The first module that loads is used;
// when none does, the program stays German.
//
// A module loads only when it is a plain file whose structure passes
// IsSafeLanguageModule (modulecheck.h) and that holds at least one text.
#pragma once

#include "languagechoice.h"

#include <QByteArray>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QCoreApplication;
class QTranslator;

namespace lumivar {

// The module files to try, in order, without repeats. `dataFolder` (may be
// empty) is searched after the program's own folder for each code. None for
// the override kGermanCode.
std::vector<std::string> LanguageModuleCandidates(std::string_view programFile, std::string_view override,
                                                  std::string_view abbreviation, std::string_view dataFolder);

// The first candidate that `tryLoad` loads, or "" for German.
std::string ChooseLanguageModule(std::string_view programFile, std::string_view override, const LocaleEnv& env,
                                 std::string_view dataFolder, const std::function<bool(const std::string&)>& tryLoad);

// The full path of the running program file, as the system reports it
// (/proc/self/exe); empty when it cannot be read.
std::string ProgramFilePath();

// The data folder of an installed program file (<prefix>/share/lumivar
// reached from <prefix>/bin), or "" when the path has no folder.
std::string LanguageDataFolder(std::string_view programFile);

// The translator of a module file, or null when it does not load: no plain
// file of at most 64 MiB, a structure that fails IsSafeLanguageModule, or no
// text in it.
std::unique_ptr<QTranslator> LoadLanguageModule(const std::string& moduleFile);
// The same for a module's bytes, which the translator reads in place and
// keeps (bytes from QByteArray::fromRawData must outlive it). The program's
// loader and the module fuzz target both go through here.
std::unique_ptr<QTranslator> LanguageModuleFromData(QByteArray data);

// Chooses the language resources for this process and installs them in
// `app`: the module's translator, or for German the German texts of Qt's own
// dialogs. Returns the module file used, or "" for German. Runs once, before
// the window is created.
std::string InstallLanguageResources(QCoreApplication& app);

// The same for a given program file, override, locale and data folder.
std::string InstallLanguageResources(QCoreApplication& app, const std::string& programFile, const std::string& override,
                                     const LocaleEnv& env, const std::string& dataFolder);

} // namespace lumivar
