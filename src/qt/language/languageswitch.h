// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// The language button: the window cannot change its language while it runs,
// so the button stores the wanted language as the per-user override of this
// program file (localestore.h), starts the program file anew and lets this
// instance end once the new one is ready (relaunch.h). The new instance
// chooses its language at start (languagemodule.h).
//
// LanguageSwitch does this without blocking: the wait for the store's lock
// and for the new instance run on the caller's event loop, and `finished`
// tells how it ended. A switch is done or undone: when the new instance does
// not get ready, or this program ends meanwhile (its window closed, SIGTERM,
// SIGHUP, SIGINT, SIGQUIT, the display lost), the new instance is ended and
// reaped and the override put back, unless another writer has changed it
// since; a failure to put it back is part of the result.
#pragma once

#include "localestore.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>

class QSocketNotifier;

namespace lumivar {

inline constexpr std::chrono::milliseconds kReadyPatience{30000};

// Where the switch looks and writes; the defaults are this process's.
struct LanguageSwitchSetup {
    std::string reportedProgram; // default ProgramFilePath()
    std::string runningProgram = "/proc/self/exe";
    std::string storeFile;                               // default LocaleStoreFile()
    std::string dataFolder;                              // default LanguageDataFolder(program)
    std::chrono::milliseconds patience = kReadyPatience; // for the new instance
};

class LanguageSwitch : public QObject {
    Q_OBJECT
public:
    explicit LanguageSwitch(LanguageSwitchSetup setup = {}, QObject* parent = nullptr);
    // A switch still running is cancelled (without `finished`).
    ~LanguageSwitch() override;

    // ButtonLanguageClick, given the language button's caption: "English"
    // (the German window) stores the override "ENU", any other caption (the
    // English window's "Deutsch") stores "DEU", German by choice. First it
    // finds the program file to start and, for English, checks that the
    // English module loads; then it stores the override and starts the
    // program file anew. `finished` follows, also for a failure found at once.
    // Does nothing while a switch runs.
    void start(const QString& languageButtonCaption);
    bool isRunning() const { return running_; }
    // Ends a running switch now (this program is ending): the new instance is
    // ended and the override put back; `finished` with Kind::Cancelled, or
    // with the reason it could not be put back.
    void cancel();

signals:
    // No error: the new instance is up and this one is to end.
    void finished(const lumivar::LanguageError& result);

private:
    void finish(const LanguageError& result);
    void startInstance();
    void readHandshake();
    void checkInstance();
    void failInstance(LanguageError why);
    // Ends the new instance and reaps it, then puts the override back
    // (waiting for the lock without the event loop): for an ending program.
    LanguageError abandon();
    void stopWatching();
    // Writes the store, waiting for its lock on the event loop; a rollback
    // (`putBack`) writes only while our own value is there.
    void write(std::optional<std::string> value, bool putBack, std::function<void(LanguageError)> then);
    void tryWrite();
    LanguageError writeNow(std::chrono::milliseconds patience);
    static void handleSignal(int signal);
    static void cancelAtExit();
    static void endBySignal(int signal);

    LanguageSwitchSetup setup_;
    bool running_ = false;
    std::string program_;
    std::string code_;
    std::optional<std::string> before_;
    // The write under way.
    std::optional<std::string> value_;
    bool putBack_ = false;
    std::function<void(LanguageError)> then_;
    QDeadlineTimer lockDeadline_;
    QTimer lockRetry_;
    // The new instance.
    pid_t child_ = -1;
    int readyFd_ = -1;
    std::string heard_;
    QSocketNotifier* readyNotifier_ = nullptr;
    QSocketNotifier* signalNotifier_ = nullptr;
    int pendingSignal_ = 0;
    QTimer reaper_;
    QTimer patience_;
};

// The error box's text for a failure, in the current language.
QString LanguageErrorText(const LanguageError& error);

} // namespace lumivar
