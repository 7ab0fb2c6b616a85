// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
#include "languageswitch.h"

#include "errorbox.h"
#include "languagemodule.h"
#include "localestore.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <QWidget>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace lumivar {
namespace {

// An array, not a pointer: sizeof gives the 16 characters and the null, and StartNewInstance
// relies on that for its comparison.
constexpr char kReadyVariable[] = "LUMIVAR_READY_FD";

// Closes the readiness pipe after the first window has been painted.
class ReadyReporter : public QObject {
public:
    // Takes over `fd`, the write end of the pipe.
    ReadyReporter(int fd, QObject* parent) : QObject(parent), fd_(fd) {}
    // Covers an application that ends without having painted a window.
    ~ReadyReporter() override { report(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The filter runs before the widget handles the event, so nothing is painted yet at this
        // point. Further paints may queue further timers; the first one reports and the others
        // find fd_ at -1.
        if (fd_ >= 0 && event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow()) {
            // After this paint has reached the screen.
            QTimer::singleShot(0, this, [this] { report(); });
        }
        // Only watches: every event goes on to its receiver.
        return false;
    }

private:
    void report() {
        if (fd_ < 0)
            return;
        ::close(fd_);
        // Marks the report as done, so that a second call cannot close an unrelated descriptor
        // that has been given the same number.
        fd_ = -1;
        // The instance can already be gone when the destructor runs while the application is being
        // torn down.
        if (QCoreApplication* app = QCoreApplication::instance())
            app->removeEventFilter(this);
    }

    int fd_;
};

} // namespace

// The result says only whether the process was started; running out of time while waiting for it
// still returns true.
bool StartNewInstance(const std::string& programFile, int timeoutMs) {
    if (programFile.empty())
        return false;
    // The read end stays here; the write end is inherited by the new
    // instance, which closes it when it is ready for input (or ends).
    int ready[2] = {-1, -1};
    // Both ends are created close-on-exec and only the write end is made inheritable again. If
    // either call fails, the program is still started, just without waiting.
    const bool wait = ::pipe2(ready, O_CLOEXEC) == 0 && ::fcntl(ready[1], F_SETFD, 0) == 0;

    std::vector<std::string> variables;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        // Drops a variable of this name left in the environment, so the child sees one value at
        // most. The "=" is compared as well, to keep a longer name such as LUMIVAR_READY_FD2.
        if (std::strncmp(*variable, kReadyVariable, sizeof kReadyVariable - 1) != 0 ||
            (*variable)[sizeof kReadyVariable - 1] != '=')
            variables.emplace_back(*variable);
    }
    if (wait)
        variables.push_back(std::string(kReadyVariable) + "=" + std::to_string(ready[1]));
    // Filled only once `variables` is complete, since a growing vector moves its strings and would
    // leave these pointers dangling.
    std::vector<char*> envp;
    for (std::string& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    std::string path = programFile;
    char* argv[] = {path.data(), nullptr};

    // Straight from this process to the program (no shell, no intermediate
    // process), in a session of its own, with default signal handling.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signalSet;
    sigemptyset(&signalSet);
    // An empty mask: signals blocked in this thread would otherwise stay blocked in the new
    // program.
    posix_spawnattr_setsigmask(&attributes, &signalSet);
    sigfillset(&signalSet);
    // Ignored signals stay ignored across an exec, so all of them are set back to their defaults.
    posix_spawnattr_setsigdefault(&attributes, &signalSet);
    // The mask and the default set take effect only with their flags set here.
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const bool started =
        ::posix_spawn(&pid, path.c_str(), nullptr, &attributes, argv, envp.data()) == 0;
    posix_spawnattr_destroy(&attributes);

    // This process has to give up its own write end, or the pipe would never count as closed and
    // poll would always run into the timeout. It is closed even when there is no waiting.
    if (ready[1] >= 0)
        ::close(ready[1]);
    if (wait && started) {
        using Clock = std::chrono::steady_clock;
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        pollfd readyEnd{ready[0], POLLIN, 0};
        for (;;) {
            // Worked out afresh in each round, so that interrupting signals do not prolong the
            // wait.
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            // The new instance writes nothing: closing its end is the message, and poll reports
            // that hangup without being asked for it. Zero, the timeout, ends the loop as well;
            // only EINTR goes round again.
            if (left.count() <= 0 || ::poll(&readyEnd, 1, int(left.count())) >= 0 || errno != EINTR)
                break;
        }
    }
    if (ready[0] >= 0)
        ::close(ready[0]);
    return started;
}

void ReportReadyWhenShown(QCoreApplication& app) {
    const QByteArray value = qgetenv(kReadyVariable);
    if (value.isEmpty())
        return;
    qunsetenv(kReadyVariable); // for this instance only, not for what it starts
    bool ok = false;
    const int fd = value.toInt(&ok);
    struct stat info {};
    // The value comes from the environment, so it has to prove itself: a number above the standard
    // streams, open, and a pipe. Otherwise ReadyReporter would later close some other descriptor.
    if (!ok || fd <= 2 || ::fstat(fd, &info) != 0 || !S_ISFIFO(info.st_mode))
        return;
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    // From here on the reporter owns the descriptor, and the application owns the reporter.
    app.installEventFilter(new ReadyReporter(fd, &app));
}

namespace {

constexpr std::string_view kDeletedMark = " (deleted)";

// The path without the mark the system appends to a removed program file.
std::string WithoutDeletedMark(const std::string& reported) {
    // Strictly longer, so that a path is never stripped down to nothing.
    if (reported.size() > kDeletedMark.size() && reported.ends_with(kDeletedMark))
        return reported.substr(0, reported.size() - kDeletedMark.size());
    return reported;
}

} // namespace

std::string RunningProgramFile(const std::string& reported, const std::string& running) {
    struct stat self {};
    // /proc/self/exe leads to the running file even after its name is gone, so its device and
    // inode are still there to compare.
    if (reported.empty() || ::stat(running.c_str(), &self) != 0)
        return {};
    const auto isRunning = [&self](const std::string& path) {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
               info.st_dev == self.st_dev && info.st_ino == self.st_ino;
    };
    // The reported path is tried as it stands first, since a file name may really end in "
    // (deleted)".
    if (isRunning(reported))
        return reported;
    if (const std::string stripped = WithoutDeletedMark(reported);
        stripped != reported && isRunning(stripped))
        return stripped;
    return {};
}

// The macros only mark the texts for Qt Linguist; the lookup is the translate call at the end, in
// the language installed at that time.
QString ErrorReason(int error) {
    const char* text = nullptr;
    switch (error) {
    case EACCES:
    case EPERM:
        text = QT_TRANSLATE_NOOP("Lumivar", "keine Berechtigung");
        break;
    case EROFS:
        text = QT_TRANSLATE_NOOP("Lumivar", "das Dateisystem ist schreibgeschützt");
        break;
    case ENOSPC:
    case EDQUOT:
        text = QT_TRANSLATE_NOOP("Lumivar", "kein Platz mehr auf dem Datenträger");
        break;
    // What WriteLocaleOverride returns when the folder's lock was not free within kLockPatience.
    case EWOULDBLOCK:
        text = QT_TRANSLATE_NOOP("Lumivar", "von einem anderen Programm gesperrt");
        break;
    case EFBIG:
        text = QT_TRANSLATE_NOOP("Lumivar", "die Datei ist zu groß");
        break;
    case ENOTDIR:
        text = QT_TRANSLATE_NOOP("Lumivar", "ein Teil des Pfades ist kein Ordner");
        break;
    case EISDIR:
        text = QT_TRANSLATE_NOOP("Lumivar", "ist ein Ordner");
        break;
    // Shares the switch with the errno values, so its number has to differ from all of those
    // listed here.
    case kStoreNotRegularFile:
        text = QT_TRANSLATE_NOOP("Lumivar", "ist keine gewöhnliche Datei");
        break;
    case ENOENT:
        text = QT_TRANSLATE_NOOP("Lumivar", "nicht vorhanden");
        break;
    case ELOOP:
        text = QT_TRANSLATE_NOOP("Lumivar", "zu viele symbolische Verknüpfungen");
        break;
    case EIO:
        text = QT_TRANSLATE_NOOP("Lumivar", "Ein-/Ausgabefehler");
        break;
    default:
        // The system's own text, in the encoding of the locale and not passed through the
        // translator.
        return QString::fromLocal8Bit(std::strerror(error));
    }
    return QCoreApplication::translate("Lumivar", text);
}

bool ButtonLanguageClick(const QString& languageButtonCaption, const ProgramStarter& start) {
    LanguageSwitchSetup setup;
    setup.start = start;
    return ButtonLanguageClick(languageButtonCaption, std::move(setup));
}

bool ButtonLanguageClick(const QString& languageButtonCaption, LanguageSwitchSetup setup) {
    // Decoded for the messages only; files are checked, stored and started by their original
    // bytes.
    const auto path = [](const std::string& bytes) { return QFile::decodeName(bytes.c_str()); };
    if (setup.reportedProgram.empty())
        setup.reportedProgram = ProgramFilePath();
    // From here on this checked path is used throughout: to find the module, as the name of the
    // stored value and to start the program.
    const std::string program = RunningProgramFile(setup.reportedProgram, setup.runningProgram);
    if (program.empty()) {
        ShowErrorBox(QCoreApplication::translate(
                         "Lumivar", "Die Sprache kann nicht umgeschaltet werden: die laufende "
                                    "Programmdatei ist nicht mehr da oder wurde ersetzt: %1")
                         .arg(path(WithoutDeletedMark(setup.reportedProgram))));
        return false;
    }
    const bool english = languageButtonCaption == QLatin1String("English");
    const std::string_view code = english ? kEnglishCode : kGermanCode;
    if (english) {
        const std::string dataFolder =
            setup.dataFolder.empty() ? LanguageDataFolder(program) : setup.dataFolder;
        // Checked before anything is stored, so a missing module does not leave an English setting
        // behind that cannot take effect.
        if (FindLanguageModule(program, code, dataFolder).empty()) {
            // Every place it was looked for: beside the program, and where an
            // installed program keeps it.
            QStringList places;
            // Without an abbreviation the list holds only the paths for the English code. They are
            // normalised for display, so "bin/../share" reads as "share".
            for (const std::string& candidate :
                 LanguageModuleCandidates(program, code, {}, dataFolder))
                places << path(std::filesystem::path(candidate).lexically_normal().string());
            ShowErrorBox(QCoreApplication::translate(
                             "Lumivar", "Das englische Sprachmodul fehlt oder ist beschädigt: %1")
                             .arg(places.join(QStringLiteral(", "))));
            return false;
        }
    }
    if (setup.storeFile.empty())
        setup.storeFile = LocaleStoreFile();
    std::string failedPath;
    // Written before the start, because the new instance reads the override while it starts up.
    // `failedPath` names the folder or file at fault, which for a linked store differs from the
    // configured path.
    if (const int error = WriteLocaleOverride(setup.storeFile, program, code, &failedPath)) {
        ShowErrorBox(
            QCoreApplication::translate(
                "Lumivar", "Die Spracheinstellung konnte nicht gespeichert werden: %1: %2")
                .arg(path(failedPath.empty() ? setup.storeFile : failedPath), ErrorReason(error)));
        return false;
    }
    // An argument list, no shell: blanks, quotes or "$" in the path name
    // exactly this file.
    const bool started = setup.start ? setup.start(program) : StartNewInstance(program);
    if (!started) {
        ShowErrorBox(QCoreApplication::translate(
                         "Lumivar", "Das Programm konnte nicht neu gestartet werden: %1")
                         .arg(path(program)));
        return false;
    }
    // Only tells the event loop to end; control comes back here, and the caller still gets its
    // result.
    QCoreApplication::exit(0);
    return true;
}

} // namespace lumivar
