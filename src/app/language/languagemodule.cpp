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
#include <cstdlib>
#include <climits>
#include <fcntl.h>
#include <filesystem>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef LUMIVAR_DATA_FROM_BIN
// LanguageDataFolder puts this behind the slash of the program's folder, so /opt/x/bin/app looks
// in /opt/x/bin/../share/lumivar. A value set by the build is appended the same way and has to be
// relative too.
#define LUMIVAR_DATA_FROM_BIN "../share/lumivar"
#endif

namespace lumivar {
namespace {

// A translator that keeps the module's bytes it reads its texts from.
struct ModuleTranslator : QTranslator {
    explicit ModuleTranslator(QByteArray bytes) : data(std::move(bytes)) {}
    // Lives as long as the translator and is const, so the pointer handed to load() stays valid
    // for every later lookup.
    const QByteArray data;
};

// The views point at string literals, so a row owns nothing and the table can be constexpr.
struct Abbreviation {
    std::string_view language; // ISO 639 code, lower case
    std::string_view country;  // ISO 3166 code, upper case
    std::string_view code;
};

// The usual Windows abbreviations of the common language/country pairs. The
// first row of a language is its main country, used for the language alone.
constexpr Abbreviation kAbbreviations[] = {
    {"ar", "SA", "ARA"}, {"bg", "BG", "BGR"}, {"ca", "ES", "CAT"}, {"cs", "CZ", "CSY"},
    {"da", "DK", "DAN"}, {"de", "DE", "DEU"}, {"de", "AT", "DEA"}, {"de", "CH", "DES"},
    {"de", "LU", "DEL"}, {"de", "LI", "DEC"}, {"el", "GR", "ELL"}, {"en", "US", "ENU"},
    {"en", "GB", "ENG"}, {"en", "AU", "ENA"}, {"en", "CA", "ENC"}, {"en", "NZ", "ENZ"},
    {"en", "IE", "ENI"}, {"en", "ZA", "ENS"}, {"en", "JM", "ENJ"}, {"en", "BZ", "ENL"},
    {"en", "TT", "ENT"}, {"en", "ZW", "ENW"}, {"en", "PH", "ENP"}, {"en", "IN", "ENN"},
    {"es", "ES", "ESN"}, {"es", "MX", "ESM"}, {"es", "AR", "ESS"}, {"et", "EE", "ETI"},
    {"eu", "ES", "EUQ"}, {"fi", "FI", "FIN"}, {"fr", "FR", "FRA"}, {"fr", "BE", "FRB"},
    {"fr", "CA", "FRC"}, {"fr", "CH", "FRS"}, {"fr", "LU", "FRL"}, {"fr", "MC", "FRM"},
    {"he", "IL", "HEB"}, {"hr", "HR", "HRV"}, {"hu", "HU", "HUN"}, {"id", "ID", "IND"},
    {"is", "IS", "ISL"}, {"it", "IT", "ITA"}, {"it", "CH", "ITS"}, {"ja", "JP", "JPN"},
    {"ko", "KR", "KOR"}, {"lt", "LT", "LTH"}, {"lv", "LV", "LVI"}, {"nb", "NO", "NOR"},
    {"nn", "NO", "NON"}, {"no", "NO", "NOR"}, {"nl", "NL", "NLD"}, {"nl", "BE", "NLB"},
    {"pl", "PL", "PLK"}, {"pt", "BR", "PTB"}, {"pt", "PT", "PTG"}, {"ro", "RO", "ROM"},
    {"ru", "RU", "RUS"}, {"sk", "SK", "SKY"}, {"sl", "SI", "SLV"}, {"sr", "RS", "SRB"},
    {"sv", "SE", "SVE"}, {"sv", "FI", "SVF"}, {"th", "TH", "THA"}, {"tr", "TR", "TRK"},
    {"uk", "UA", "UKR"}, {"vi", "VN", "VIT"}, {"zh", "CN", "CHS"}, {"zh", "TW", "CHT"},
    {"zh", "HK", "ZHH"}, {"zh", "SG", "ZHI"}, {"zh", "MO", "ZHM"}, {"fa", "IR", "FAR"},
    {"hi", "IN", "HIN"}, {"ms", "MY", "MSL"}, {"gl", "ES", "GLC"},
};

// Plain ASCII ranges, because the functions of <cctype> depend on the C locale and are undefined
// for negative char values.
bool IsLower(char c) {
    return c >= 'a' && c <= 'z';
}
bool IsUpper(char c) {
    return c >= 'A' && c <= 'Z';
}
char ToUpper(char c) {
    return IsLower(c) ? static_cast<char>(c - 'a' + 'A') : c;
}
char ToLower(char c) {
    return IsUpper(c) ? static_cast<char>(c - 'A' + 'a') : c;
}

// Opens a file whatever the length of its path: one longer than the system
// takes at once is reached folder by folder.
int OpenAnyLength(const std::string& path, int flags) {
    // PATH_MAX counts the terminating null, so only a path strictly shorter than it fits into one
    // call.
    if (path.size() < PATH_MAX)
        return ::open(path.c_str(), flags);
    // O_PATH gives a handle that serves only as a starting point for openat, so a folder that may
    // be passed through but not listed still works.
    constexpr int kFolder = O_PATH | O_DIRECTORY | O_CLOEXEC;
    int folder = ::open(path.starts_with('/') ? "/" : ".", kFolder);
    std::size_t start = 0;
    // `start` is where the current name begins. For "/a/b.ENU" the slash at 0 is skipped, the one
    // at 2 opens "a", and "b.ENU" from index 3 is left for the last openat.
    for (std::size_t slash = 0; folder >= 0 && (slash = path.find('/', start)) != std::string::npos;
         start = slash + 1) {
        // Also the leading slash of an absolute path; openat fails for an empty name.
        if (slash == start)
            continue; // "//"
        // The old folder is closed only after the next one is open, since openat starts from it. A
        // failure leaves -1, which ends the loop.
        const int next = ::openat(folder, path.substr(start, slash - start).c_str(), kFolder);
        ::close(folder);
        folder = next;
    }
    // The caller's flags apply to the last name only. c_str() + start needs no copy because the
    // rest of the path runs to the terminating null.
    const int fd = folder >= 0 ? ::openat(folder, path.c_str() + start, flags) : -1;
    if (folder >= 0)
        ::close(folder);
    return fd;
}

} // namespace

// An unset variable and an empty one both come out as "", which LanguageAbbreviation(env) passes
// over.
LocaleEnv LocaleEnvFromProcess() {
    auto get = [](const char* name) {
        const char* value = std::getenv(name);
        return std::string(value != nullptr ? value : "");
    };
    return {get("LC_ALL"), get("LC_MESSAGES"), get("LANG")};
}

// Cuts the locale name into language and country, evens out their case and looks the pair up.
// "de_AT.UTF-8" gives "DEA", "de" gives "DEU" from the main row, "de_BE" has no row and gives
// "DEB", and the unlisted "xx" gives just "XX". The result is empty or has two or three letters.
std::string LanguageAbbreviation(std::string_view localeName) {
    // language[_COUNTRY][.codeset][@modifier]
    localeName = localeName.substr(0, localeName.find_first_of(".@"));
    const std::size_t underscore = localeName.find('_');
    std::string language(localeName.substr(0, underscore));
    std::string country;
    if (underscore != std::string_view::npos)
        country = localeName.substr(underscore + 1);

    for (char& c : language)
        c = ToLower(c);
    for (char& c : country)
        c = ToUpper(c);
    if (language.size() < 2 || language.size() > 3)
        return {}; // also "C" and "POSIX"
    for (const char c : language) {
        if (!IsLower(c))
            return {};
    }
    // Anything but two ASCII letters counts as no country, so "es_419" goes on as "es" and gives
    // "ESN".
    bool countryLetters = country.size() == 2;
    for (const char c : country)
        countryLetters = countryLetters && IsUpper(c);
    if (!countryLetters)
        country.clear(); // a region number such as es_419, or nonsense

    // Remembers the first row of the language while the loop goes on looking for the exact pair.
    // An empty country equals no row, so a language alone always runs through to this fallback.
    const Abbreviation* main = nullptr;
    for (const Abbreviation& row : kAbbreviations) {
        if (row.language != language)
            continue;
        if (row.country == country)
            return std::string(row.code);
        if (main == nullptr)
            main = &row;
    }
    // Without a matching row the code is built: two letters of the language and, if there is one,
    // the first of the country. The main row is used only when no country was given.
    std::string code{ToUpper(language[0]), ToUpper(language[1])};
    if (!country.empty())
        code += country[0];
    else if (main != nullptr)
        code = main->code;
    return code;
}

// The first variable that is not empty decides, even if it yields no code: with LC_ALL=C and
// LANG=en_US the result is "", and LANG is not asked.
std::string LanguageAbbreviation(const LocaleEnv& env) {
    for (const std::string* value : {&env.lcAll, &env.lcMessages, &env.lang}) {
        if (!value->empty())
            return LanguageAbbreviation(*value);
    }
    return {};
}

// replace_extension adds the dot and replaces what follows the last dot of the name:
// "/usr/bin/app" becomes "/usr/bin/app.ENU", but "app-1.2" becomes "app-1.ENU".
std::string LanguageModulePath(std::string_view programFile, std::string_view code) {
    return std::filesystem::path(programFile).replace_extension(code).string();
}

// Lists the module files in the order they are to be tried: the override first, then the full
// abbreviation, then its first two letters, each beside the program before the data folder. For
// /usr/bin/app, "ENG" and the folder /d that is /usr/bin/app.ENG, /d/app.ENG, /usr/bin/app.EN,
// /d/app.EN.
std::vector<std::string> LanguageModuleCandidates(std::string_view programFile,
                                                  std::string_view override,
                                                  std::string_view abbreviation,
                                                  std::string_view dataFolder) {
    std::vector<std::string> candidates;
    if (override == kGermanCode)
        return candidates; // German by choice: no module, whatever the locale
    // The path needs a folder and a name behind it; a bare name or a path ending in a slash gives
    // no candidates.
    const std::size_t slash = programFile.find_last_of('/');
    if (programFile.empty() || slash == std::string_view::npos || slash + 1 == programFile.size())
        return candidates;
    // A code is part of a file name: one that could leave the folder is no code.
    if (override.find('/') != std::string_view::npos ||
        override.find('\0') != std::string_view::npos)
        override = {};

    // Views into the arguments, good only during this call; the paths built from them are strings
    // of their own.
    std::vector<std::string_view> codes;
    if (!override.empty())
        codes.push_back(override);
    if (!abbreviation.empty()) {
        codes.push_back(abbreviation);
        // Lets one module serve all countries of a language: "ENG" and "ENA" both end at "EN".
        codes.push_back(abbreviation.substr(0, 2));
    }
    const std::string_view fileName = programFile.substr(slash + 1);
    for (const std::string_view code : codes) {
        std::vector<std::string> paths{LanguageModulePath(programFile, code)};
        if (!dataFolder.empty()) {
            std::string folder(dataFolder);
            if (folder.back() != '/')
                folder += '/';
            paths.push_back(folder + LanguageModulePath(fileName, code));
        }
        for (std::string& path : paths) {
            // The same path can come up twice, when the override equals the abbreviation or the
            // abbreviation has only two letters. Keeping the first keeps the order and spares a
            // second load attempt.
            if (std::find(candidates.begin(), candidates.end(), path) == candidates.end())
                candidates.push_back(std::move(path));
        }
    }
    return candidates;
}

// `tryLoad` does the loading itself and is not called again after its first success. An empty
// result means that no module loaded and the program stays German.
std::string ChooseLanguageModule(std::string_view programFile, std::string_view override,
                                 const LocaleEnv& env, std::string_view dataFolder,
                                 const std::function<bool(const std::string&)>& tryLoad) {
    // Worked out even when there is an override, because the locale's modules are the next choice
    // if the override's does not load.
    const std::string abbreviation = LanguageAbbreviation(env);
    for (const std::string& candidate :
         LanguageModuleCandidates(programFile, override, abbreviation, dataFolder)) {
        if (tryLoad(candidate))
            return candidate;
    }
    return {};
}

std::string ProgramFilePath(std::error_code* error) {
    std::error_code ignored;
    // Gives the calls below one error code to work with, whether or not the caller wants it.
    std::error_code& failure = error != nullptr ? *error : ignored;
    namespace fs = std::filesystem;
    // For a removed program file the link text carries the mark " (deleted)"; RunningProgramFile
    // deals with that.
    fs::path path = fs::read_symlink("/proc/self/exe", failure);
    // The system tells no path longer than 4 KiB: then the name the program
    // was started by, from the folder it was started in, when it leads to the
    // running file.
    const auto* started = reinterpret_cast<const char*>(::getauxval(AT_EXECFN));
    struct stat self {}, named {};
    // Equal device and inode prove that the start name leads to the running file. An absolute
    // `started` replaces the current folder in the join, a relative one is appended to it.
    // current_path also clears the earlier error when it succeeds, so that the path is returned
    // below.
    if (failure == std::errc::filename_too_long && started != nullptr &&
        ::stat("/proc/self/exe", &self) == 0 && ::stat(started, &named) == 0 &&
        self.st_dev == named.st_dev && self.st_ino == named.st_ino)
        path = (fs::current_path(failure) / started).lexically_normal();
    return failure ? std::string() : path.string();
}

// Keeps the slash and does not normalise the result. A path without a slash, an empty one
// included, has no data folder.
std::string LanguageDataFolder(std::string_view programFile) {
    const std::size_t slash = programFile.find_last_of('/');
    if (slash == std::string_view::npos)
        return {};
    return std::string(programFile.substr(0, slash + 1)) + LUMIVAR_DATA_FROM_BIN;
}

std::unique_ptr<QTranslator> LanguageModuleFromData(QByteArray data) {
    // QTranslator follows the offsets in the file unchecked: only a module
    // whose every lookup stays inside it is handed over. It reads straight
    // from the buffer, which it keeps. A module without a single text counts
    // as not loading.
    auto translator = std::make_unique<ModuleTranslator>(std::move(data));
    // `data` has been moved from, so the bytes are taken from the translator's member.
    const QByteArray& bytes = translator->data;
    // The order matters: load() runs only after the check has passed, and isEmpty() only after
    // load() has succeeded.
    if (!IsSafeLanguageModule(reinterpret_cast<const unsigned char*>(bytes.constData()),
                              std::size_t(bytes.size())) ||
        !translator->load(reinterpret_cast<const uchar*>(bytes.constData()), int(bytes.size())) ||
        translator->isEmpty())
        return nullptr;
    return translator;
}

// Returns null for whatever cannot be opened, read or accepted, so the caller can simply try the
// next candidate. O_NONBLOCK makes the open return at once even for a pipe without a writer; the
// file type is checked afterwards on the open descriptor.
std::unique_ptr<QTranslator> LoadLanguageModule(const std::string& moduleFile) {
    // Only a plain file: never waits on a pipe or device.
    const int fd = OpenAnyLength(moduleFile, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    QFile file;
    if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        // QFile takes over the descriptor only when its open succeeds; until then closing it is up
        // to this function. The later returns leave that to QFile.
        if (fd >= 0)
            ::close(fd);
        return nullptr;
    }
    struct stat info {};
    constexpr off_t kMaxModuleSize = 64 * 1024 * 1024;
    // Checked before reading, so an oversized file never gets into memory; the limit also keeps
    // the size well within the int that load() takes.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kMaxModuleSize)
        return nullptr;
    QByteArray data = file.readAll();
    // readAll returns what it got before an error, so a partly read module is only noticed here.
    if (file.error() != QFileDevice::NoError)
        return nullptr;
    return LanguageModuleFromData(std::move(data));
}

std::string InstallLanguageResources(QCoreApplication& app) {
    const std::string program = ProgramFilePath();
    // An unknown program path must not be looked up: the empty name would match the store's
    // default value.
    const std::string override = program.empty() ? std::string() : ReadLocaleOverride(program);
    return InstallLanguageResources(app, program, override, LocaleEnvFromProcess(),
                                    LanguageDataFolder(program));
}

std::string InstallLanguageResources(QCoreApplication& app, const std::string& programFile,
                                     const std::string& override, const LocaleEnv& env,
                                     const std::string& dataFolder) {
    std::unique_ptr<QTranslator> module;
    const std::string chosen =
        ChooseLanguageModule(programFile, override, env, dataFolder, [&module](const std::string& path) {
            // A failed attempt sets `module` back to null, so afterwards it is set exactly when a
            // candidate was chosen.
            return bool(module = LoadLanguageModule(path));
        });
    if (module) {
        // installTranslator does not take ownership, so the application becomes the parent before
        // the unique_ptr lets go.
        module->setParent(&app);
        QCoreApplication::installTranslator(module.release());
        return chosen;
    }
    // German: the program's own texts, and Qt's German texts for its dialogs.
    auto* qt = new QTranslator(&app);
    // If Qt's German file is not there, the program's texts are still German, since they are the
    // source texts; only Qt's own ones stay untranslated.
    if (qt->load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qt);
    else
        delete qt;
    return {};
}

} // namespace lumivar
