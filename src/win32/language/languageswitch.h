// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// The language button. A running window cannot change its language, so the
// switch stores the wanted language as the per-user override of this program
// file (localeoverride.h), starts the program file anew and lets this
// instance end once the new one has its window up.
//
// It runs on the window's own message loop, never in a loop of its own:
// Start() checks and stores, starts the new instance and returns; the window
// then calls Poll() from a timer until the switch is done or has failed.
// "Ready" is the new instance's word that its window is shown and its
// message loop runs: it signals an event this instance made for it (its
// handle inherited, its value in LUMIVAR_READY_EVENT). A new instance that
// ends before, or is not ready within readyTimeout, has failed: it is ended,
// the override is put back where nobody else changed it meanwhile, and the
// failure is the window's to show. A switch is done or undone, never half.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <windows.h>

namespace lumivar::win32 {

inline constexpr wchar_t kReadyEventVariable[] = L"LUMIVAR_READY_EVENT";
inline constexpr std::chrono::seconds kReadyTimeout{30};

class LanguageSwitch {
public:
    LanguageSwitch() = default;
    ~LanguageSwitch();
    LanguageSwitch(const LanguageSwitch&) = delete;
    LanguageSwitch& operator=(const LanguageSwitch&) = delete;

    // Where the switch looks and writes; the defaults are this process's.
    std::wstring programFile; // default ProgramFilePath()
    std::string abbreviation; // default UserLanguageAbbreviation()
    // How long the new instance may take to be ready; the tests shorten it.
    std::chrono::seconds readyTimeout = kReadyTimeout;

    // Begins the switch for the language button's caption: "English" (the
    // German window) stores "ENU"; any other caption German, by removing the
    // override or, where the user's language would choose a module again,
    // storing "DEU". The message for the error box when it cannot begin;
    // then nothing was changed.
    [[nodiscard]] std::optional<std::wstring> Start(const std::wstring& caption);

    enum class State { Idle, Waiting, Ready, Failed };
    // What the new instance has come to. On Failed, message() says why.
    [[nodiscard]] State Poll();
    // Ends a switch under way: the new instance is ended and the override put
    // back (this instance is closing). The message where putting back failed.
    [[nodiscard]] std::optional<std::wstring> Abandon();

    bool running() const { return process_ != nullptr; }
    const std::wstring& message() const { return message_; }

private:
    void Finish();
    // Puts the override back when it still holds what this switch stored;
    // the message when that fails.
    std::optional<std::wstring> RollBack();
    void Fail(std::wstring reason);

    HANDLE process_ = nullptr;
    HANDLE ready_ = nullptr;
    std::chrono::steady_clock::time_point started_;
    std::optional<std::string> before_; // the override before the switch
    std::optional<std::string> stored_; // what the switch stored
    std::wstring message_;
};

// In a new instance: the ready event its starter handed over, taken out of
// the environment (so that a program it starts does not find it); null
// without one.
HANDLE TakeReadyEvent();
// Signals and closes it.
void ReportReady(HANDLE event);

} // namespace lumivar::win32
