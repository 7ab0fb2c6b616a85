// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
#include "languagemodule.h"

#include "localestore.h"
#include "modulecheck.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QTranslator>
#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef LUMIVAR_DATA_FROM_BIN
// Appended by LanguageDataFolder right behind the slash of the program's folder, so it is relative
// to that folder. A build can define another value beforehand.
#define LUMIVAR_DATA_FROM_BIN "../share/lumivar"
#endif

namespace lumivar {
namespace {

// A translator that keeps the module's bytes it reads its texts from.
struct ModuleTranslator : QTranslator {
    explicit ModuleTranslator(QByteArray bytes) : data(std::move(bytes)) {}
    // Const, so the buffer is never changed or reallocated after load(): QTranslator holds raw
    // pointers into it.
    const QByteArray data;
};

} // namespace

std::vector<std::string> LanguageModuleCandidates(std::string_view programFile, std::string_view override,
                                                  std::string_view abbreviation, std::string_view dataFolder) {
    std::vector<std::string> candidates;
    const std::size_t slash = programFile.find_last_of('/');
    if (slash == std::string_view::npos || slash + 1 == programFile.size())
        return candidates;
    const std::vector<std::string> codes = ModuleCodes(override, abbreviation);
    // The program file, and its namesake in the data folder.
    std::vector<std::string> files{std::string(programFile)};
    if (!dataFolder.empty()) {
        std::string file(dataFolder);
        if (file.back() != '/')
            file += '/';
        files.push_back(file.append(programFile.substr(slash + 1)));
    }
    for (const std::string& code : codes) {
        for (const std::string& file : files) {
            std::string path = LanguageModulePath<char>(file, code, kPosixSeparators);
            if (std::find(candidates.begin(), candidates.end(), path) == candidates.end())
                candidates.push_back(std::move(path));
        }
    }
    return candidates;
}

std::string ChooseLanguageModule(std::string_view programFile, std::string_view override, const LocaleEnv& env,
                                 std::string_view dataFolder, const std::function<bool(const std::string&)>& tryLoad) {
    const std::string abbreviation = LanguageAbbreviation(env);
    // tryLoad is called in list order and not again after its first success, so a caller may keep
    // what the last call loaded.
    for (const std::string& candidate : LanguageModuleCandidates(programFile, override, abbreviation, dataFolder)) {
        if (tryLoad(candidate))
            return candidate;
    }
    return {};
}

// (readlink itself, not std::filesystem: this runs at every start, and the
// library's filesystem code would be paged in for it alone.)
std::string ProgramFilePath() {
    std::string path(256, '\0');
    for (;;) {
        const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
        if (length < 0)
            return {};
        if (std::size_t(length) < path.size()) {
            path.resize(std::size_t(length));
            return path;
        }
        path.resize(path.size() * 2);
    }
}

std::string LanguageDataFolder(std::string_view programFile) {
    const std::size_t slash = programFile.find_last_of('/');
    if (slash == std::string_view::npos)
        return {};
    // The ".." is not resolved here: /usr/bin/lumivar gives /usr/bin/../share/lumivar.
    return std::string(programFile.substr(0, slash + 1)) + LUMIVAR_DATA_FROM_BIN;
}

std::unique_ptr<QTranslator> LanguageModuleFromData(QByteArray data) {
    // QTranslator follows the offsets in the file unchecked: only a module
    // whose every lookup stays inside it is handed over. It reads straight
    // from the buffer, which it keeps. A module without a single text counts
    // as not loading.
    auto translator = std::make_unique<ModuleTranslator>(std::move(data));
    // The bytes are checked and loaded from the translator's own member, so the pointers
    // QTranslator takes stay valid as long as it lives.
    const QByteArray& bytes = translator->data;
    // The order matters: load() runs only after the structure has passed the check.
    if (!IsSafeLanguageModule(reinterpret_cast<const unsigned char*>(bytes.constData()), std::size_t(bytes.size())) ||
        !translator->load(reinterpret_cast<const uchar*>(bytes.constData()), int(bytes.size())) ||
        translator->isEmpty())
        return nullptr;
    return translator;
}

std::unique_ptr<QTranslator> LoadLanguageModule(const std::string& moduleFile) {
    // Only a plain file: never waits on a pipe or device.
    const int fd = ::open(moduleFile.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return nullptr;
    // Checked before reading, so an oversized file is never pulled into memory. It also keeps the
    // size within the int that load() takes.
    constexpr off_t kMaxModuleSize = 64 * 1024 * 1024;
    struct stat info {};
    QFile file;
    // The open descriptor is examined, not the path, so the file checked is the file read. After a
    // failure the descriptor is closed by hand; after success QFile closes it.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kMaxModuleSize ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return nullptr;
    }
    QByteArray data = file.readAll();
    // The error is looked at after readAll, which returns what it got even when reading broke off;
    // a partly read module is dropped.
    return file.error() == QFileDevice::NoError ? LanguageModuleFromData(std::move(data)) : nullptr;
}

std::string InstallLanguageResources(QCoreApplication& app) {
    const std::string program = ProgramFilePath();
    // The override is stored per program file, so without a path none is looked up.
    const std::string override = program.empty() ? std::string() : ReadLocaleOverride(LocaleStoreFile(), program);
    // An unset variable reads as an empty string and is skipped like one set to nothing.
    const LocaleEnv env{qgetenv("LC_ALL").toStdString(), qgetenv("LC_MESSAGES").toStdString(),
                        qgetenv("LANG").toStdString()};
    return InstallLanguageResources(app, program, override, env, LanguageDataFolder(program));
}

std::string InstallLanguageResources(QCoreApplication& app, const std::string& programFile, const std::string& override,
                                     const LocaleEnv& env, const std::string& dataFolder) {
    // Filled by the callback below. Each attempt overwrites it and a failed one leaves null, so
    // afterwards it holds the translator of the chosen file or nothing.
    std::unique_ptr<QTranslator> module;
    const std::string chosen =
        ChooseLanguageModule(programFile, override, env, dataFolder,
                             [&module](const std::string& path) { return bool(module = LoadLanguageModule(path)); });
    if (module) {
        // From here the application owns the translator and deletes it; release() only ends the
        // unique_ptr's claim.
        module->setParent(&app);
        QCoreApplication::installTranslator(module.release());
        return chosen;
    }
    // German: the program's own texts, and Qt's German texts for its dialogs.
    auto* qt = new QTranslator(&app);
    // If Qt's German file is not found, the program's own texts are still German and only Qt's
    // dialogs keep their built-in wording.
    if (qt->load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qt);
    else
        delete qt;
    return {};
}

} // namespace lumivar
