// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// The language button on Windows: the core's transaction (switchtransaction.h)
// carried out with this platform's means. The override lives in the
// registry (localeoverride.h); the new instance is started with
// CreateProcessW and says it is ready through an inherited pipe.
//
// It runs on the window's own message loop, never in a loop of its own:
// Start() checks and stores, starts the new instance and returns; the window
// then calls Poll() from a timer until the switch is done or has failed.
// The ready word (ReadyWord) is the new instance's word that its window is
// shown and its message loop runs, in the language it names: it writes it
// into the pipe whose write end it inherited (its value in
// LUMIVAR_READY_PIPE). A new instance that ends before, says another
// language, or is not ready within readyTimeout, has failed: it is ended,
// the override put back where nobody else changed it meanwhile, and the
// failure is the window's to show.
#pragma once

#include "switchtransaction.h"

#include <chrono>
#include <optional>
#include <string>
#include <windows.h>

namespace lumivar::win32 {

inline constexpr wchar_t kReadyPipeVariable[] = L"LUMIVAR_READY_PIPE";
inline constexpr std::chrono::seconds kReadyTimeout{30};

class LanguageSwitch : private SwitchSteps {
public:
    LanguageSwitch() = default;
    ~LanguageSwitch() override;
    LanguageSwitch(const LanguageSwitch&) = delete;
    LanguageSwitch& operator=(const LanguageSwitch&) = delete;

    // Where the switch looks and writes; the defaults are this process's.
    std::wstring programFile; // default ProgramFilePath()
    std::string abbreviation; // default UserLanguageAbbreviation()
    // How long the new instance may take to be ready; the tests shorten it.
    std::chrono::seconds readyTimeout = kReadyTimeout;

    // Begins the switch for the language button's caption (what it stores:
    // LanguageChoice). The message for the error box when it ended at once.
    [[nodiscard]] std::optional<std::wstring> Start(const std::wstring& caption);

    enum class State { Idle, Waiting, Ready, Failed };
    // What the new instance has come to. On Failed, message() says why.
    [[nodiscard]] State Poll();
    // Ends a switch under way: the new instance is ended and the override put
    // back (this instance is closing). The message where putting back failed.
    [[nodiscard]] std::optional<std::wstring> Abandon();

    bool running() const { return transaction_.Running(); }
    const std::wstring& message() const { return message_; }

private:
    SwitchResult FindProgram() override;
    std::string UserLanguage() override { return abbreviation; }
    bool ModuleLoads(std::string_view code, std::string& places) override;
    StoreSnapshot ReadStore() override;
    void Store(const std::optional<std::string>& value, const std::string& mark) override;
    void PutBack(const std::optional<std::string>& mine, const std::string& mark, const StoreSnapshot& before,
                 bool now) override;
    std::string StartInstance() override;
    void EndInstance() override;
    void Finished(const SwitchResult& result) override;
    // Passes on what the new instance wrote.
    void Listen();

    SwitchTransaction transaction_{*this,
                                   std::to_string(GetCurrentProcessId()) + "@" + std::to_string(GetTickCount64())};
    StoreSnapshot markBefore_; // the last switch's mark before ours
    HANDLE process_ = nullptr;
    HANDLE ready_ = nullptr; // the pipe's read end
    std::chrono::steady_clock::time_point started_;
    std::optional<SwitchResult> result_; // once finished
    std::wstring message_;
};

// In a new instance: the ready pipe its starter handed over, taken out of
// the environment (so that a program it starts does not find it); null
// without one.
HANDLE TakeReadyPipe();
// Writes the ready word for `language` into it and closes it.
void ReportReady(HANDLE pipe, std::string_view language);

} // namespace lumivar::win32
