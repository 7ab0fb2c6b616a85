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
using Outcome = SwitchResult::Kind;

// The translation context of the switch's messages.
struct Lumivar {
    Q_DECLARE_TR_FUNCTIONS(Lumivar)
};

QString Path(const std::string& bytes) {
    return QFile::decodeName(bytes.c_str());
}

// QT_TRANSLATE_NOOP only marks the texts for extraction; tr() translates the matching one at the
// time of the call, in the language then installed. A code outside the table falls back to the C
// library's own message, decoded from the locale's encoding.
QString SystemReason(int code) {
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
    return QString::fromLocal8Bit(std::strerror(code));
}

// Why the store could not be written, or "" for other failures.
QString StoreReason(const LanguageError& error) {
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

// File names are bytes in the locale's encoding, while the results carry UTF-8 text: the path is
// decoded once and encoded again. Use the result for display only, not to open a file.
std::string Shown(const std::string& path) {
    return Path(path).toStdString();
}

// The one switch whose new instance is being waited for, for the signal
// handler and the exit handler; and the pipe by which a signal reaches the
// event loop.
LanguageSwitch* waiting = nullptr;
// Both ends stay -1 until the first StartInstance makes the pipe, which later switches then use
// again.
int signalPipe[2] = {-1, -1};
constexpr std::array kEndingSignals = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
// Entry i belongs to kEndingSignals[i]; StartInstance fills the array and stopWatching puts the
// actions back from it.
struct sigaction previousActions[kEndingSignals.size()];

} // namespace

StoreFailure StoreFailureOf(const LanguageError& error) {
    return {Shown(error.path), StoreReason(error).toStdString()};
}

QString SwitchText(const SwitchResult& result) {
    return QString::fromStdString(
        SwitchResultText(result, [](const char* german) { return Lumivar::tr(german).toStdString(); }));
}

QString LanguageErrorText(const LanguageError& error) {
    if (!error)
        return {};
    const StoreFailure failure = StoreFailureOf(error);
    return SwitchText({Outcome::Store, failure.place, failure.reason});
}

// The string given to the transaction joins the process id and the monotonic clock, as in
// "4321@98765000", so that two programs running side by side differ in the first part and two
// switches of one process in the second.
LanguageSwitch::LanguageSwitch(LanguageSwitchSetup setup, QObject* parent)
    : QObject(parent), setup_(std::move(setup)),
      transaction_(*this, std::to_string(::getpid()) + "@" +
                              std::to_string(std::chrono::steady_clock::now().time_since_epoch().count())) {
    lockRetry_.setSingleShot(true);
    lockRetry_.setInterval(10);
    connect(&lockRetry_, &QTimer::timeout, this, &LanguageSwitch::tryWrite);
    // The new instance is our child: its end is looked for a few times a
    // second.
    reaper_.setInterval(20);
    connect(&reaper_, &QTimer::timeout, this, &LanguageSwitch::checkInstance);
    patience_.setSingleShot(true);
    // The count is divided as an integer, so a patience of 15000 ms is reported as 15 seconds and
    // 1500 ms as 1.
    connect(&patience_, &QTimer::timeout, this,
            [this] { transaction_.PatienceOver(int(setup_.patience.count() / 1000)); });
}

// A switch still running is undone before the object goes, which also clears `waiting`, so neither
// the exit handler nor a signal reaches a destroyed object. The result is dropped and no finished
// signal is sent.
LanguageSwitch::~LanguageSwitch() {
    if (isRunning())
        (void)abandon();
}

void LanguageSwitch::start(const QString& languageButtonCaption) {
    transaction_.Start(languageButtonCaption.toStdString());
}

// Fills what the setup left empty and keeps it there for later calls. The order matters: the data
// folder is derived from program_, which is also the key of the store's entry, so it must be known
// first.
SwitchResult LanguageSwitch::FindProgram() {
    if (setup_.reportedProgram.empty())
        setup_.reportedProgram = ProgramFilePath();
    program_ = ProgramToRelaunch(setup_.reportedProgram, setup_.runningProgram);
    if (program_.empty())
        return {Outcome::ProgramGone, Shown(setup_.reportedProgram)};
    if (setup_.dataFolder.empty())
        setup_.dataFolder = LanguageDataFolder(program_);
    if (setup_.storeFile.empty())
        setup_.storeFile = LocaleStoreFile();
    return {Outcome::Done, Shown(program_)};
}

std::string LanguageSwitch::UserLanguage() {
    if (setup_.abbreviation)
        return *setup_.abbreviation;
    return LanguageAbbreviation(LocaleEnv{qgetenv("LC_ALL").toStdString(), qgetenv("LC_MESSAGES").toStdString(),
                                          qgetenv("LANG").toStdString()});
}

// The translator is loaded only to see that it can be and is dropped at once. `places` is appended
// to, not reset, so a caller can collect the places of several codes in one list; the place that
// loads is in it too.
bool LanguageSwitch::ModuleLoads(std::string_view code, std::string& places) {
    // Every place the module is looked for: beside the program, and where an
    // installed program keeps it.
    for (const std::string& module : LanguageModuleCandidates(program_, code, {}, setup_.dataFolder)) {
        // Normalising works on the text alone: "/usr/bin/../share/lumivar/lumivar.ENU" is shown as
        // "/usr/share/lumivar/lumivar.ENU".
        places += (places.empty() ? "" : ", ") + Shown(std::filesystem::path(module).lexically_normal().string());
        if (LoadLanguageModule(module))
            return true;
    }
    return false;
}

// No value is kept apart from an empty one, so that PutBack can tell an entry that was absent from
// one that held "".
StoreSnapshot LanguageSwitch::ReadStore() {
    if (std::optional<std::string> value = ReadLocaleValue(setup_.storeFile, program_))
        return StoredValue{std::move(*value)};
    return std::nullopt;
}

// Value and mark go into one write, so PutBack can later recognise the entry as this switch's own.
// The check never refuses; it only notes the old mark in markBefore_.
void LanguageSwitch::Store(const std::optional<std::string>& value, const std::string& mark) {
    // The mark from before, as the write finds it, goes back with the value.
    const LocaleValueCheck keepMark = [this](const LocaleValueLookup& lookup) {
        markBefore_ = lookup(MarkName<char>(program_));
        return true;
    };
    write({{program_, value}, {MarkName<char>(program_), mark}}, keepMark, [this](const LanguageError& error) {
        transaction_.Stored(error ? std::optional(StoreFailureOf(error)) : std::nullopt);
    });
}

// Restores the earlier value and mark, but only while the store still holds both the value and the
// mark this switch wrote: a choice stored by someone else since then stays. With `now` the write
// is finished before the method returns, for a program that is about to end and may not reach its
// event loop again.
void LanguageSwitch::PutBack(const std::optional<std::string>& mine, const std::string& mark,
                             const StoreSnapshot& before, bool now) {
    const auto done = [this](const LanguageError& error) {
        transaction_.PutBackDone(error ? std::optional(StoreFailureOf(error)) : std::nullopt);
    };
    std::optional<std::string> value;
    if (before)
        value = before->data;
    // `mine` and `mark` are captured by value because the check may run from the retry timer, long
    // after the caller's references have ended.
    LocaleValueCheck onlyIf = [this, mine, mark](const LocaleValueLookup& lookup) {
        return lookup(program_) == mine && lookup(MarkName<char>(program_)) == mark;
    };
    LocaleValues values{{program_, value}, {MarkName<char>(program_), markBefore_}};
    if (!now)
        return write(std::move(values), std::move(onlyIf), done);
    // A write still waiting for the lock shares values_ and onlyIf_, so its timer and callback are
    // cleared before they are replaced.
    lockRetry_.stop();
    then_ = {};
    values_ = std::move(values);
    onlyIf_ = std::move(onlyIf);
    done(writeNow(kLockPatience));
}

// Holds one write at a time, in members that a further call overwrites. The first attempt is made
// at once, so `then` may run before write() returns.
void LanguageSwitch::write(LocaleValues values, LocaleValueCheck onlyIf, std::function<void(LanguageError)> then) {
    values_ = std::move(values);
    onlyIf_ = std::move(onlyIf);
    then_ = std::move(then);
    lockDeadline_.setRemainingTime(kLockPatience);
    tryWrite();
}

LanguageError LanguageSwitch::writeNow(std::chrono::milliseconds patience) {
    return WriteLocaleValues(setup_.storeFile, values_, onlyIf_, patience);
}

void LanguageSwitch::tryWrite() {
    LanguageError error = writeNow(std::chrono::milliseconds(0));
    // Only a held lock is worth another try, every 10 ms until the deadline; any other error, and
    // a lock still held after it, goes to the callback.
    if (error.kind == Kind::Store && error.code == EWOULDBLOCK && !lockDeadline_.hasExpired())
        return lockRetry_.start(); // the event loop runs meanwhile
    if (then_)
        std::exchange(then_, {})(error);
}

// Returns "" once the instance is started and watched, or the reason it could not be. From here on
// four things can move the switch: the handshake pipe, the end of the child, the patience timer
// and an ending signal.
std::string LanguageSwitch::StartInstance() {
    if (const int error = LaunchInstance(program_, child_, readyFd_)) {
        child_ = -1;
        return SystemReason(error).toStdString();
    }
    readyNotifier_ = new QSocketNotifier(readyFd_, QSocketNotifier::Read, this);
    connect(readyNotifier_, &QSocketNotifier::activated, this, &LanguageSwitch::readHandshake);
    reaper_.start();
    patience_.start(setup_.patience);

    // Until the new instance is ready, this program does not end without
    // ending it: the ending signals reach the event loop through a pipe, and
    // an exit (Qt's when the display is lost) runs cancelAtExit.
    waiting = this;
    // Exit handlers cannot be taken back, so the static registers this one once per process; it
    // does nothing while `waiting` is null.
    static const bool atExit = std::atexit(&LanguageSwitch::cancelAtExit) == 0;
    (void)atExit;
    // Non-blocking, so that neither the signal handler nor the read in stopWatching can hang.
    // Without a pipe the signals keep their former actions.
    if (signalPipe[0] < 0 && ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        signalPipe[0] = signalPipe[1] = -1;
    if (signalPipe[0] >= 0) {
        signalNotifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
        connect(signalNotifier_, &QSocketNotifier::activated, this, [] {
            unsigned char signal = 0;
            if (::read(signalPipe[0], &signal, 1) == 1)
                endBySignal(signal);
        });
        struct sigaction action {};
        action.sa_handler = &LanguageSwitch::handleSignal;
        sigemptyset(&action.sa_mask);
        for (std::size_t i = 0; i < kEndingSignals.size(); ++i)
            ::sigaction(kEndingSignals[i], &action, &previousActions[i]);
    }
    return {};
}

// Runs in signal context, where only async-signal-safe calls such as write() are allowed; all real
// work is left to the event loop. errno is restored because the interrupted code may be about to
// read it.
void LanguageSwitch::handleSignal(int signal) {
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(signal);
    (void)!::write(signalPipe[1], &byte, 1);
    errno = saved;
}

// The event loop may be gone by now, so the switch is undone synchronously and its result goes to
// stderr.
void LanguageSwitch::cancelAtExit() {
    if (waiting != nullptr)
        std::fprintf(stderr, "lumivar: %s\n", qPrintable(SwitchText(waiting->abandon())));
}

void LanguageSwitch::endBySignal(int signal) {
    cancelAtExit();
    // Ends as the signal would have ended it.
    std::signal(signal, SIG_DFL);
    // Raising the signal under its default action, rather than calling exit, lets the parent
    // process see the true cause of the end, such as SIGTERM.
    std::raise(signal);
}

void LanguageSwitch::readHandshake() {
    char buffer[64];
    ssize_t n = 0;
    // Heard may finish the switch, and stopWatching then closes readyFd_ and clears the notifier;
    // hence both are tested afresh after it. EINTR is retried, as the ending signals' handlers are
    // installed without SA_RESTART.
    while (readyFd_ >= 0 && ((n = ::read(readyFd_, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))) {
        if (n > 0)
            transaction_.Heard(std::string_view(buffer, std::size_t(n)));
    }
    if (n == 0 && readyNotifier_ != nullptr)
        readyNotifier_->setEnabled(false); // closed unready: its end will tell
}

void LanguageSwitch::checkInstance() {
    int status = 0;
    // The guard matters: waitpid with -1 or 0 would reap some other child of the program. With
    // WNOHANG it returns 0 while the instance still runs.
    if (child_ <= 0 || ::waitpid(child_, &status, WNOHANG) != child_)
        return;
    // Once reaped, the process id can be given to a stranger, which stopWatching must not kill.
    child_ = -1;     // reaped
    readHandshake(); // it may have said ready and ended at once
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        // sigabbrev_np gives null for a signal it does not know: signal 9 is reported as "9
        // (SIGKILL)", an unknown one by its number alone.
        const char* name = ::sigabbrev_np(signal);
        transaction_.Ended(Outcome::Killed,
                           name ? std::to_string(signal) + " (SIG" + name + ")" : std::to_string(signal));
    } else {
        transaction_.Ended(Outcome::Exited, std::to_string(WEXITSTATUS(status)));
    }
}

// Each step checks or tolerates what is already gone, so it may be called at any stage. A child_
// still set is killed and reaped; whoever wants the instance to live must set child_ to -1 first.
void LanguageSwitch::stopWatching() {
    if (child_ > 0) {
        ::kill(child_, SIGKILL); // also a stopped one
        ::waitpid(child_, nullptr, 0);
        child_ = -1;
    }
    reaper_.stop();
    patience_.stop();
    if (readyNotifier_ != nullptr) {
        // Disabled before the descriptor is closed, since the number may soon be used for another
        // file.
        readyNotifier_->setEnabled(false);
        std::exchange(readyNotifier_, nullptr)->deleteLater(); // it may be calling us
    }
    if (readyFd_ >= 0)
        ::close(std::exchange(readyFd_, -1));
    if (waiting == this) {
        // The former actions are restored before the pipe is read, so no later signal can leave a
        // byte behind for the next switch.
        waiting = nullptr;
        for (std::size_t i = 0; i < kEndingSignals.size(); ++i)
            ::sigaction(kEndingSignals[i], &previousActions[i], nullptr);
        // A signal that came meanwhile ends the program once the switch is
        // done or undone.
        unsigned char signal = 0;
        if (signalPipe[0] >= 0 && ::read(signalPipe[0], &signal, 1) == 1)
            pendingSignal_ = signal;
    }
    if (signalNotifier_ != nullptr)
        std::exchange(signalNotifier_, nullptr)->deleteLater();
}

// Undoes the switch without the finished signal: while quiet_ is set, Finished puts the result in
// last_. The value given to last_ beforehand is returned if Finished is not called during Cancel.
SwitchResult LanguageSwitch::abandon() {
    // A write waiting for the lock is dropped: it never happens.
    lockRetry_.stop();
    then_ = {};
    last_ = {Outcome::Cancelled, Shown(program_)};
    quiet_ = true;
    transaction_.Cancel();
    quiet_ = false;
    return last_;
}

void LanguageSwitch::cancel() {
    if (!isRunning())
        return;
    lockRetry_.stop();
    then_ = {};
    transaction_.Cancel();
}

void LanguageSwitch::Finished(const SwitchResult& result) {
    // A result that tests false is success. child_ must be cleared before stopWatching, which
    // would otherwise kill the instance just started.
    if (!result)
        child_ = -1; // the new instance runs on by itself
    stopWatching();
    if (quiet_) {
        last_ = result;
        return;
    }
    // stopWatching has put the former actions back, so the raised signal has the effect it would
    // have had without the switch. If that does not end the program, finished is still emitted. A
    // failure is printed first, as nobody may be left to show it.
    if (pendingSignal_ != 0) {
        if (result)
            std::fprintf(stderr, "lumivar: %s\n", qPrintable(SwitchText(result)));
        std::raise(std::exchange(pendingSignal_, 0));
    }
    emit finished(result);
}

} // namespace lumivar
