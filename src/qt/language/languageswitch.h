// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// The language button on Linux: the core's transaction (switchtransaction.h)
// carried out with this platform's means. The override lives in the store
// file (localestore.h); the new instance is started and its ready word read
// through a pipe (relaunch.h).
//
// LanguageSwitch does this without blocking: the wait for the store's lock
// and for the new instance run on the caller's event loop, and `finished`
// tells how it ended. When the new instance does not get ready, or this
// program ends meanwhile (its window closed, SIGTERM, SIGHUP, SIGINT,
// SIGQUIT, the display lost), the new instance is ended and reaped and the
// override put back, unless another writer has changed it since.
#pragma once

#include "languagechoice.h"
#include "localestore.h"
#include "switchtransaction.h"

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
    std::optional<std::string> abbreviation;             // default from the locale environment
    std::chrono::milliseconds patience = kReadyPatience; // for the new instance
};

class LanguageSwitch : public QObject, private SwitchSteps {
    Q_OBJECT
public:
    explicit LanguageSwitch(LanguageSwitchSetup setup = {}, QObject* parent = nullptr);
    // A switch still running is cancelled (without `finished`).
    ~LanguageSwitch() override;

    // ButtonLanguageClick, given the language button's caption (what it
    // stores: LanguageChoice). `finished` follows, also for a failure found
    // at once. Does nothing while a switch runs.
    void start(const QString& languageButtonCaption);
    bool isRunning() const { return transaction_.Running(); }
    // Ends a running switch now (this program is ending): the new instance is
    // ended and the override put back; `finished` with Kind::Cancelled, and
    // the reason where it could not be put back.
    void cancel();

signals:
    // Done: the new instance is up and this one is to end.
    void finished(const lumivar::SwitchResult& result);

private:
    // The steps of the transaction.
    SwitchResult FindProgram() override;
    std::string UserLanguage() override;
    bool ModuleLoads(std::string_view code, std::string& places) override;
    StoreSnapshot ReadStore() override;
    void Store(const std::optional<std::string>& value, const std::string& mark) override;
    void PutBack(const std::optional<std::string>& mine, const std::string& mark, const StoreSnapshot& before,
                 bool now) override;
    std::string StartInstance() override;
    void EndInstance() override { stopWatching(); }
    void Finished(const SwitchResult& result) override;

    void readHandshake();
    void checkInstance();
    // Cancels without the event loop, for an ending program: the result.
    SwitchResult abandon();
    void stopWatching();
    // Writes the store, waiting for its lock on the event loop; with
    // `onlyIf` only where it says yes.
    void write(LocaleValues values, LocaleValueCheck onlyIf, std::function<void(LanguageError)> then);
    void tryWrite();
    LanguageError writeNow(std::chrono::milliseconds patience);
    static void handleSignal(int signal);
    static void cancelAtExit();
    static void endBySignal(int signal);

    LanguageSwitchSetup setup_;
    SwitchTransaction transaction_;
    bool quiet_ = false; // Finished keeps the result instead of telling it
    SwitchResult last_;
    std::string program_;
    std::optional<std::string> markBefore_; // the last switch's mark before ours
    // The write under way.
    LocaleValues values_;
    LocaleValueCheck onlyIf_;
    std::function<void(LanguageError)> then_;
    QDeadlineTimer lockDeadline_;
    QTimer lockRetry_;
    // The new instance.
    pid_t child_ = -1;
    int readyFd_ = -1;
    QSocketNotifier* readyNotifier_ = nullptr;
    QSocketNotifier* signalNotifier_ = nullptr;
    int pendingSignal_ = 0;
    QTimer reaper_;
    QTimer patience_;
};

// The store's failure as the switch tells it: where, and why in the current
// language.
StoreFailure StoreFailureOf(const LanguageError& error);
// The error box's text for a switch's result, in the current language.
QString SwitchText(const SwitchResult& result);
// The error box's text for a failed store write.
QString LanguageErrorText(const LanguageError& error);

} // namespace lumivar
