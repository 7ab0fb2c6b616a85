// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
#include "languageswitch.h"

#include "languagemodule.h"
#include "relaunch.h"

#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QTranslator>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace lumivar {
namespace {

using Kind = LanguageError::Kind;

// The translation context of the switch's messages.
struct Lumivar {
    // Supplies a static tr() with the context "Lumivar", the same context that the
    // QT_TRANSLATE_NOOP entries below are marked with.
    Q_DECLARE_TR_FUNCTIONS(Lumivar)
};

// Paths are kept as the system's bytes and decoded only for display.
QString Path(const std::string& bytes) {
    return QFile::decodeName(bytes.c_str());
}

QString SystemReason(int code) {
    // The macro only marks the texts for extraction; they are translated when looked up, in the
    // language then installed.
    const std::pair<int, const char*> reasons[] = {
        {EACCES, QT_TRANSLATE_NOOP("Lumivar", "keine Berechtigung")},
        {EPERM, QT_TRANSLATE_NOOP("Lumivar", "keine Berechtigung")},
        {EROFS, QT_TRANSLATE_NOOP("Lumivar", "das Dateisystem ist schreibgeschützt")},
        {ENOSPC, QT_TRANSLATE_NOOP("Lumivar", "kein Platz mehr auf dem Datenträger")},
        {EDQUOT, QT_TRANSLATE_NOOP("Lumivar", "kein Platz mehr auf dem Datenträger")},
        {EWOULDBLOCK, QT_TRANSLATE_NOOP("Lumivar", "von einem anderen Programm gesperrt")},
        {EFBIG, QT_TRANSLATE_NOOP("Lumivar", "die Datei ist zu groß")},
        {ENOTDIR, QT_TRANSLATE_NOOP("Lumivar", "ein Teil des Pfades ist kein Ordner")},
        {EISDIR, QT_TRANSLATE_NOOP("Lumivar", "ist ein Ordner")},
        {ENOENT, QT_TRANSLATE_NOOP("Lumivar", "nicht vorhanden")},
        {ELOOP, QT_TRANSLATE_NOOP("Lumivar", "zu viele symbolische Verknüpfungen")},
        {ENAMETOOLONG, QT_TRANSLATE_NOOP("Lumivar", "der Pfad ist zu lang")},
        {EIO, QT_TRANSLATE_NOOP("Lumivar", "Ein-/Ausgabefehler")},
    };
    for (const auto& [value, text] : reasons) {
        if (value == code)
            return Lumivar::tr(text);
    }
    // Codes outside the table get the C library's text, which follows its locale and encoding,
    // hence fromLocal8Bit.
    return QString::fromLocal8Bit(std::strerror(code));
}

// Why the store could not be written, or "" for other failures.
QString StoreReason(const LanguageError& error) {
    // Only the Store kind carries a system error code; the others are explained by their kind
    // alone.
    switch (error.kind) {
    case Kind::Store:
        return SystemReason(error.code);
    case Kind::NotRegularFile:
        return Lumivar::tr("ist keine gewöhnliche Datei");
    case Kind::WriteProtected:
        return Lumivar::tr("die Datei ist schreibgeschützt");
    case Kind::OtherOwner:
        return Lumivar::tr("die Datei gehört einem anderen Benutzer");
    case Kind::NoHome:
        return Lumivar::tr("weder HOME noch XDG_CONFIG_HOME nennt einen Ordner");
    case Kind::HomeNotEncoded:
        return Lumivar::tr("der Pfad aus HOME oder XDG_CONFIG_HOME ist in der Zeichenkodierung "
                           "der Sprachumgebung nicht gültig");
    default:
        return {};
    }
}

// The store's path and reason, as "path: reason" (no path when there is none).
QString StoreFailure(const LanguageError& error) {
    // The two-argument arg() fills both places in one pass, so a "%2" inside the path is not taken
    // for a placeholder.
    return error.path.empty() ? StoreReason(error) : QStringLiteral("%1: %2").arg(Path(error.path), StoreReason(error));
}

// How the new instance ended before it was ready.
QString InstanceReason(const LanguageError& error) {
    switch (error.kind) {
    case Kind::NotStarted:
        return SystemReason(error.code);
    case Kind::Exited:
        return Lumivar::tr("die neue Instanz endete vor ihrem Fenster mit dem Exit-Code %1").arg(error.code);
    case Kind::Killed: {
        // Gives the name without its prefix, or null for a signal it does not know: 9 is shown as
        // "9 (SIGKILL)", an unnamed one as its number.
        const char* name = ::sigabbrev_np(error.code);
        return Lumivar::tr("die neue Instanz wurde vor ihrem Fenster durch das Signal %1 beendet")
            .arg(name ? QStringLiteral("%1 (SIG%2)").arg(error.code).arg(QLatin1String(name))
                      : QString::number(error.code));
    }
    // Here the code holds the seconds waited, not a system error.
    case Kind::TimedOut:
        return Lumivar::tr("die neue Instanz zeigte nach %1 Sekunden noch kein Fenster und wurde "
                           "beendet")
            .arg(error.code);
    default:
        return Lumivar::tr("dieses Programm wurde während des Wartens beendet; die neue Instanz "
                           "wurde ebenfalls beendet");
    }
}

// The one switch whose new instance is being waited for, for the signal
// handler and the exit handler; and the pipe by which a signal reaches the
// event loop.
LanguageSwitch* waiting = nullptr;
// Created at the first wait and kept for later switches; -1 means there is no pipe, and then no
// signal handlers are installed either.
int signalPipe[2] = {-1, -1};
constexpr std::array kEndingSignals = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
// The handlers replaced during a wait, at the same index as in kEndingSignals, for stopWatching to
// put back.
struct sigaction previousActions[kEndingSignals.size()];

} // namespace

QString LanguageErrorText(const LanguageError& error) {
    QString text;
    switch (error.kind) {
    case Kind::None:
        return {};
    case Kind::ProgramFile:
        text = Lumivar::tr("Die Sprache kann nicht umgeschaltet werden: die laufende "
                           "Programmdatei ist nicht mehr da, und an ihrem Pfad ist keine "
                           "ausführbare Datei: %1")
                   .arg(Path(error.path));
        break;
    case Kind::Module:
        text = Lumivar::tr("Das englische Sprachmodul fehlt oder ist beschädigt: %1").arg(Path(error.path));
        break;
    case Kind::NotStarted:
    case Kind::Exited:
    case Kind::Killed:
    case Kind::TimedOut:
    case Kind::Cancelled:
        text = Lumivar::tr("Das Programm konnte nicht neu gestartet werden: %1: %2")
                   .arg(Path(error.path), InstanceReason(error));
        break;
    // The remaining kinds all concern the setting's file; StoreFailure adds the path and the
    // reason.
    default:
        text = Lumivar::tr("Die Spracheinstellung konnte nicht gespeichert werden: %1").arg(StoreFailure(error));
    }
    // Two things went wrong: the switch, and putting the old setting back. The first text becomes
    // %1 of the longer one. Both are filled in one pass, so percent signs in its paths stay as
    // they are.
    if (error.rollback)
        text = Lumivar::tr("%1. Die Spracheinstellung konnte nicht zurückgesetzt werden und gilt "
                           "beim nächsten Start: %2")
                   .arg(text, StoreFailure(*error.rollback));
    return text;
}

LanguageSwitch::LanguageSwitch(LanguageSwitchSetup setup, QObject* parent) : QObject(parent), setup_(std::move(setup)) {
    // Single shot because tryWrite starts it again itself as long as the lock is taken.
    lockRetry_.setSingleShot(true);
    lockRetry_.setInterval(10);
    connect(&lockRetry_, &QTimer::timeout, this, &LanguageSwitch::tryWrite);
    // The new instance is our child: its end is looked for a few times a
    // second.
    reaper_.setInterval(20);
    connect(&reaper_, &QTimer::timeout, this, &LanguageSwitch::checkInstance);
    patience_.setSingleShot(true);
    connect(&patience_, &QTimer::timeout, this, [this] {
        // Milliseconds become whole seconds for the message: 30000 gives 30, 1500 gives 1.
        failInstance({Kind::TimedOut, program_, int(setup_.patience.count() / 1000)});
    });
}

// Undoes an unfinished switch without emitting finished; a failed rollback goes unreported here.
LanguageSwitch::~LanguageSwitch() {
    if (running_)
        (void)abandon();
}

// Finds the program to start, checks the module, remembers the old setting, writes the new one and
// then starts the instance. Everything that can fail without a trace comes before the write. An
// early failure emits finished before start() returns.
void LanguageSwitch::start(const QString& languageButtonCaption) {
    if (running_)
        return;
    running_ = true;
    LanguageSwitchSetup& setup = setup_;
    if (setup.reportedProgram.empty())
        setup.reportedProgram = ProgramFilePath();
    program_ = ProgramToRelaunch(setup.reportedProgram, setup.runningProgram);
    if (program_.empty())
        return finish({Kind::ProgramFile, setup.reportedProgram});

    // The caption is that of the button pressed; any text but "English" means German.
    const bool english = languageButtonCaption == QLatin1String("English");
    code_ = english ? kEnglishCode : kGermanCode;
    const std::string dataFolder = setup.dataFolder.empty() ? LanguageDataFolder(program_) : setup.dataFolder;
    // Every place the English module is looked for: beside the program, and
    // where an installed program keeps it.
    std::string places;
    const auto loads = [&places](const std::string& module) {
        // Collects each place tried for the error message. Only the shown path is normalised, so
        // /usr/bin/../share reads as /usr/share; the file is opened by its original path.
        places += (places.empty() ? "" : ", ") + std::filesystem::path(module).lexically_normal().string();
        // Loaded only to see that it works; the translator is dropped at once, since the new
        // instance loads its own.
        return bool(LoadLanguageModule(module));
    };
    if (english && ChooseLanguageModule(program_, code_, {}, dataFolder, loads).empty())
        return finish({Kind::Module, places});

    if (setup.storeFile.empty())
        setup.storeFile = LocaleStoreFile();
    // Must be read before the write: failInstance and abandon restore this value.
    before_ = ReadLocaleValue(setup.storeFile, program_);
    write(code_, false, [this](const LanguageError& error) {
        if (error)
            finish(error);
        else
            startInstance();
    });
}

void LanguageSwitch::write(std::optional<std::string> value, bool putBack, std::function<void(LanguageError)> then) {
    // The request is kept in members because tryWrite may run several times, from the timer. There
    // is room for one request, so a write must not begin while another is pending.
    value_ = std::move(value);
    putBack_ = putBack;
    then_ = std::move(then);
    lockDeadline_.setRemainingTime(kLockPatience);
    tryWrite();
}

LanguageError LanguageSwitch::writeNow(std::chrono::milliseconds patience) {
    std::function<bool(const std::optional<std::string>&)> onlyIf;
    // When putting back, the condition holds only while the store still has the code this switch
    // wrote. A value changed or removed by someone else in the meantime does not match.
    if (putBack_)
        onlyIf = [this](const std::optional<std::string>& now) { return now == code_; };
    return WriteLocaleValue(setup_.storeFile, program_, value_, onlyIf, patience);
}

void LanguageSwitch::tryWrite() {
    // No waiting for the lock here, as that would freeze the window; the waiting is done by the
    // timer.
    LanguageError error = writeNow(std::chrono::milliseconds(0));
    // Only a taken lock is worth another try, and only until the deadline. Any other result,
    // success included, goes to the callback.
    if (error.kind == Kind::Store && error.code == EWOULDBLOCK && !lockDeadline_.hasExpired())
        return lockRetry_.start(); // the event loop runs meanwhile
    // The callback is taken out of the member before it runs, because it may itself begin a new
    // write: when startInstance fails, failInstance stores the next callback in then_.
    std::exchange(then_, {})(std::move(error));
}

void LanguageSwitch::startInstance() {
    // Zero means started; otherwise the result is a system error code. child_ is then reset so
    // that stopWatching finds no process to kill.
    if (const int error = LaunchInstance(program_, child_, readyFd_)) {
        child_ = -1;
        return failInstance({Kind::NotStarted, program_, error});
    }
    heard_.clear();
    readyNotifier_ = new QSocketNotifier(readyFd_, QSocketNotifier::Read, this);
    connect(readyNotifier_, &QSocketNotifier::activated, this, &LanguageSwitch::readHandshake);
    reaper_.start();
    patience_.start(setup_.patience);

    // Until the new instance is ready, this program does not end without
    // ending it: the ending signals reach the event loop through a pipe, and
    // an exit (Qt's when the display is lost) runs cancelAtExit.
    waiting = this;
    // Registered once per process, however many switches there are. After a wait the handler stays
    // registered but finds waiting null and does nothing.
    static const bool atExit = std::atexit(&LanguageSwitch::cancelAtExit) == 0;
    (void)atExit;
    // Non-blocking, so that a full pipe cannot hold up the signal handler; close-on-exec, so that
    // a started program does not inherit it.
    if (signalPipe[0] < 0 && ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        signalPipe[0] = signalPipe[1] = -1;
    if (signalPipe[0] >= 0) {
        signalNotifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
        connect(signalNotifier_, &QSocketNotifier::activated, this, [] {
            unsigned char signal = 0;
            if (::read(signalPipe[0], &signal, 1) == 1)
                endBySignal(signal);
        });
        // Installed last, when the pipe and its notifier exist: a signal arriving from now on has
        // somewhere to go.
        struct sigaction action {};
        action.sa_handler = &LanguageSwitch::handleSignal;
        sigemptyset(&action.sa_mask);
        for (std::size_t i = 0; i < kEndingSignals.size(); ++i)
            ::sigaction(kEndingSignals[i], &action, &previousActions[i]);
    }
}

// Runs in the middle of any other code, so it only passes the signal's number on as one byte with
// write(), which POSIX permits in a handler. errno is restored because the interrupted code may be
// about to read it.
void LanguageSwitch::handleSignal(int signal) {
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(signal);
    (void)!::write(signalPipe[1], &byte, 1);
    errno = saved;
}

void LanguageSwitch::cancelAtExit() {
    // abandon() ends the new instance and restores the setting without the event loop, which no
    // longer runs during exit. The message goes to stderr because no window will show it.
    if (waiting != nullptr)
        std::fprintf(stderr, "lumivar: %s\n", qPrintable(LanguageErrorText(waiting->abandon())));
}

void LanguageSwitch::endBySignal(int signal) {
    cancelAtExit();
    // Ends as the signal would have ended it.
    std::signal(signal, SIG_DFL);
    // With the default action in place, the parent process sees an end by this signal and not an
    // ordinary exit code.
    std::raise(signal);
}

void LanguageSwitch::readHandshake() {
    char buffer[64];
    ssize_t n = 0;
    // Reads until nothing more is there: a negative result other than EINTR ends the loop, as does
    // 0, the closed end. An interrupted read is simply repeated.
    while ((n = ::read(readyFd_, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
        if (n > 0)
            heard_.append(buffer, std::size_t(n));
    }
    // Searched in everything heard so far, since the word may arrive in pieces, such as "rea" and
    // then "dy\n".
    if (heard_.find("ready\n") != std::string::npos) {
        // Has to come before stopWatching, which kills whatever child_ still names.
        child_ = -1; // the new instance runs on by itself
        stopWatching();
        finish({});
    } else if (n == 0) {
        // A closed pipe stays readable for good, so the notifier would fire without end.
        // checkInstance reports how the process ended.
        readyNotifier_->setEnabled(false); // closed unready: its end will tell
    }
}

void LanguageSwitch::checkInstance() {
    int status = 0;
    // WNOHANG returns 0 while the instance is still running; the timer then asks again.
    if (::waitpid(child_, &status, WNOHANG) != child_)
        return;
    // The process number may be given to another process from now on, so stopWatching must not
    // send a signal to it.
    child_ = -1;     // reaped
    readHandshake(); // it may have said ready and ended at once
    // If the last words included "ready", readHandshake has already finished the switch
    // successfully and the exit status no longer matters.
    if (!running_)
        return;
    if (WIFSIGNALED(status))
        failInstance({Kind::Killed, program_, WTERMSIG(status)});
    else
        failInstance({Kind::Exited, program_, WEXITSTATUS(status)});
}

// The common end of every wait, whether it succeeded, failed or was cancelled. Each member is
// reset as it is released, so a second call finds nothing left to do.
void LanguageSwitch::stopWatching() {
    if (child_ > 0) {
        ::kill(child_, SIGKILL); // also a stopped one
        ::waitpid(child_, nullptr, 0);
        child_ = -1;
    }
    reaper_.stop();
    patience_.stop();
    // The notifier goes before its descriptor is closed, so it never watches a closed or reused
    // number.
    delete std::exchange(readyNotifier_, nullptr);
    if (readyFd_ >= 0)
        ::close(std::exchange(readyFd_, -1));
    if (waiting == this) {
        waiting = nullptr;
        // Handlers go back before the pipe is read, so a signal from now on has its earlier effect
        // and one already caught is picked up below.
        for (std::size_t i = 0; i < kEndingSignals.size(); ++i)
            ::sigaction(kEndingSignals[i], &previousActions[i], nullptr);
        // A signal that came meanwhile ends the program once the switch is
        // done or undone.
        unsigned char signal = 0;
        if (signalPipe[0] >= 0 && ::read(signalPipe[0], &signal, 1) == 1)
            pendingSignal_ = signal;
    }
    delete std::exchange(signalNotifier_, nullptr);
}

void LanguageSwitch::failInstance(LanguageError why) {
    stopWatching();
    // This instance stays, and so does the language it was started with.
    write(before_, true, [this, why = std::move(why)](LanguageError rollback) mutable {
        if (rollback)
            why.rollback = std::make_shared<const LanguageError>(std::move(rollback));
        finish(why);
    });
}

LanguageError LanguageSwitch::abandon() {
    LanguageError result{Kind::Cancelled, program_};
    lockRetry_.stop();
    // Worked out before stopWatching clears these members. An instance or its pipe means the new
    // code was stored; putBack_ means a rollback was already waiting. If the switch was still
    // waiting for its first write, there is nothing to undo.
    const bool written = child_ > 0 || readyFd_ >= 0 || putBack_;
    stopWatching();
    if (written) {
        value_ = before_;
        putBack_ = true;
        // Blocks for up to kLockPatience instead of using the timer, because the callers may be a
        // destructor or an exit.
        if (LanguageError rollback = writeNow(kLockPatience))
            result.rollback = std::make_shared<const LanguageError>(std::move(rollback));
    }
    // The pending callback is dropped, so it cannot finish the switch a second time.
    then_ = {};
    running_ = false;
    return result;
}

void LanguageSwitch::cancel() {
    // Unlike the destructor, this reports the result. running_ is already false when the signal
    // goes out.
    if (running_)
        emit finished(abandon());
}

void LanguageSwitch::finish(const LanguageError& result) {
    // Cleared before finished is emitted, so a slot may start the next switch directly.
    running_ = false;
    if (pendingSignal_ != 0) {
        if (result)
            std::fprintf(stderr, "lumivar: %s\n", qPrintable(LanguageErrorText(result)));
        // stopWatching has put the earlier handlers back, so the signal now acts as it would have
        // without the switch. If that does not end the program, finished is still emitted.
        std::raise(std::exchange(pendingSignal_, 0));
    }
    emit finished(result);
}

} // namespace lumivar
