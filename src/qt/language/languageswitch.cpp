// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
#include "languageswitch.h"

#include "languagemodule.h"

#include <QCoreApplication>
#include <QFile>
#include <QTranslator>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>

namespace lumivar {
namespace {

// The translation context of the switch's messages.
struct Lumivar {
    Q_DECLARE_TR_FUNCTIONS(Lumivar)
};

QString Path(const std::string& bytes) {
    return QFile::decodeName(bytes.c_str());
}

// How the new instance ended before it was ready.
QString RestartReason(const RestartOutcome& outcome) {
    using Kind = RestartOutcome::Kind;
    switch (outcome.kind) {
    case Kind::NotStarted:
        return ErrorReason({outcome.code, std::generic_category()});
    case Kind::Exited:
        return Lumivar::tr("die neue Instanz endete vor ihrem Fenster mit dem Exit-Code %1")
            .arg(outcome.code);
    case Kind::Killed: {
        const char* name = ::sigabbrev_np(outcome.code);
        return Lumivar::tr("die neue Instanz wurde vor ihrem Fenster durch das Signal %1 beendet")
            .arg(name ? QStringLiteral("%1 (SIG%2)").arg(outcome.code).arg(QLatin1String(name))
                      : QString::number(outcome.code));
    }
    case Kind::TimedOut:
        return Lumivar::tr("die neue Instanz zeigte nach %1 Sekunden noch kein Fenster und wurde "
                           "beendet")
            .arg(kReadyPatience.count() / 1000);
    default:
        return {};
    }
}

} // namespace

QString ErrorReason(std::error_code error) {
    const auto system = [](int value) { return std::error_code(value, std::generic_category()); };
    const std::pair<std::error_code, const char*> reasons[] = {
        {system(EACCES), QT_TRANSLATE_NOOP("Lumivar", "keine Berechtigung")},
        {system(EPERM), QT_TRANSLATE_NOOP("Lumivar", "keine Berechtigung")},
        {system(EROFS), QT_TRANSLATE_NOOP("Lumivar", "das Dateisystem ist schreibgeschützt")},
        {StoreError::WriteProtected,
         QT_TRANSLATE_NOOP("Lumivar", "die Datei ist schreibgeschützt")},
        {system(ENOSPC), QT_TRANSLATE_NOOP("Lumivar", "kein Platz mehr auf dem Datenträger")},
        {system(EDQUOT), QT_TRANSLATE_NOOP("Lumivar", "kein Platz mehr auf dem Datenträger")},
        {system(EWOULDBLOCK), QT_TRANSLATE_NOOP("Lumivar", "von einem anderen Programm gesperrt")},
        {system(EFBIG), QT_TRANSLATE_NOOP("Lumivar", "die Datei ist zu groß")},
        {system(ENOTDIR), QT_TRANSLATE_NOOP("Lumivar", "ein Teil des Pfades ist kein Ordner")},
        {system(EISDIR), QT_TRANSLATE_NOOP("Lumivar", "ist ein Ordner")},
        {StoreError::NotRegularFile, QT_TRANSLATE_NOOP("Lumivar", "ist keine gewöhnliche Datei")},
        {system(ENOENT), QT_TRANSLATE_NOOP("Lumivar", "nicht vorhanden")},
        {system(ELOOP), QT_TRANSLATE_NOOP("Lumivar", "zu viele symbolische Verknüpfungen")},
        {system(ENAMETOOLONG), QT_TRANSLATE_NOOP("Lumivar", "der Pfad ist zu lang")},
        {system(EIO), QT_TRANSLATE_NOOP("Lumivar", "Ein-/Ausgabefehler")},
    };
    for (const auto& [code, text] : reasons) {
        if (code == error)
            return Lumivar::tr(text);
    }
    return QString::fromLocal8Bit(error.message());
}

QString SwitchResult::message() const {
    switch (failed) {
    case Failed::ProgramPath:
        return Lumivar::tr("Die Sprache kann nicht umgeschaltet werden: die laufende "
                           "Programmdatei ist über ihren Pfad nicht erreichbar: %1")
            .arg(ErrorReason(error));
    case Failed::ProgramFile:
        return Lumivar::tr("Die Sprache kann nicht umgeschaltet werden: die laufende "
                           "Programmdatei ist nicht mehr da, und an ihrem Pfad ist keine "
                           "ausführbare Datei: %1")
            .arg(Path(path));
    case Failed::Module:
        return Lumivar::tr("Das englische Sprachmodul fehlt oder ist beschädigt: %1")
            .arg(Path(path));
    case Failed::Store:
        return Lumivar::tr("Die Spracheinstellung konnte nicht gespeichert werden: %1: %2")
            .arg(Path(path), ErrorReason(error));
    case Failed::Restart:
        return Lumivar::tr("Das Programm konnte nicht neu gestartet werden: %1: %2")
            .arg(Path(path), RestartReason(restart));
    case Failed::Nothing:
        break;
    }
    return {};
}

SwitchResult SwitchLanguage(const QString& languageButtonCaption, LanguageSwitchSetup setup) {
    using Failed = SwitchResult::Failed;
    const auto fail = [](Failed failed, std::string path, std::error_code error = {},
                         RestartOutcome restart = {}) {
        return SwitchResult{failed, std::move(path), error, restart};
    };
    if (setup.reportedProgram.empty()) {
        std::error_code error;
        setup.reportedProgram = ProgramFilePath(&error);
        if (error)
            return fail(Failed::ProgramPath, {}, error);
    }
    // The system starts no program by a path longer than it takes at once.
    if (setup.reportedProgram.size() >= PATH_MAX)
        return fail(Failed::ProgramPath, {}, std::make_error_code(std::errc::filename_too_long));
    const std::string program = ProgramToRestart(setup.reportedProgram, setup.runningProgram);
    if (program.empty())
        return fail(Failed::ProgramFile, setup.reportedProgram);

    const bool english = languageButtonCaption == QLatin1String("English");
    const std::string_view code = english ? kEnglishCode : kGermanCode;
    if (setup.dataFolder.empty())
        setup.dataFolder = LanguageDataFolder(program);
    // Every place the English module is looked for: beside the program, and
    // where an installed program keeps it.
    std::string places;
    const auto loads = [&places](const std::string& module) {
        places += (places.empty() ? "" : ", ") +
                  std::filesystem::path(module).lexically_normal().string();
        return bool(LoadLanguageModule(module));
    };
    if (english && ChooseLanguageModule(program, code, {}, setup.dataFolder, loads).empty())
        return fail(Failed::Module, places);

    if (setup.storeFile.empty())
        setup.storeFile = LocaleStoreFile();
    const std::optional<std::string> before = ReadLocaleValue(setup.storeFile, program);
    if (PathError failure = WriteLocaleOverride(setup.storeFile, program, code))
        return fail(Failed::Store, std::move(failure.path), failure.error);

    // An argument list, no shell: blanks, quotes or "$" in the path name
    // exactly this file.
    const RestartOutcome outcome = setup.start ? setup.start(program) : StartNewInstance(program);
    using Kind = RestartOutcome::Kind;
    if (outcome.kind == Kind::Ready || outcome.kind == Kind::Abandoned)
        return {};
    // This instance stays: so does the language it was started with.
    WriteLocaleValue(setup.storeFile, program, before);
    return fail(Failed::Restart, program, {}, outcome);
}

} // namespace lumivar
