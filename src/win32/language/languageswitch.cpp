// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
#include "languageswitch.h"

#include "language.h"
#include "languagemodule.h"
#include "localeoverride.h"
#include "text.h"

#include <cwchar>

// Marks a text for Qt Linguist, which keeps the English translations of both
// windows in one source (i18n/lumivar_en.ts); the text itself is the German.
#define QT_TRANSLATE_NOOP(context, text) text

namespace lumivar::win32 {
namespace {

// A system error in the current language: the common ones in the program's
// own words, the others as the system words them, with their number.
std::wstring SystemReason(DWORD code) {
    switch (code) {
    case ERROR_ACCESS_DENIED:
        return MessageText(QT_TRANSLATE_NOOP("Lumivar", "keine Berechtigung"));
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return MessageText(QT_TRANSLATE_NOOP("Lumivar", "nicht vorhanden"));
    case ERROR_FILENAME_EXCED_RANGE:
        return MessageText(QT_TRANSLATE_NOOP("Lumivar", "der Pfad ist zu lang"));
    default:
        break;
    }
    wchar_t* text = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring reason = length ? std::wstring(text, length) : std::wstring();
    if (text)
        LocalFree(text);
    while (!reason.empty() &&
           (reason.back() == L'\n' || reason.back() == L'\r' || reason.back() == L' ' || reason.back() == L'.'))
        reason.pop_back();
    return reason + L" (" + std::to_wstring(code) + L")";
}

std::wstring OverrideName(const std::wstring& programFile) {
    return std::wstring(kLocalesKeyShown) + L"\\" + programFile;
}

// The command line that starts exactly the program file, blanks and all.
std::wstring QuotedCommandLine(const std::wstring& programFile) {
    return L"\"" + programFile + L"\"";
}

} // namespace

LanguageSwitch::~LanguageSwitch() {
    if (running())
        (void)Abandon();
}

std::optional<std::wstring> LanguageSwitch::Start(const std::wstring& caption) {
    if (running())
        return std::nullopt;
    if (programFile.empty())
        programFile = ProgramFilePath();
    if (abbreviation.empty())
        abbreviation = UserLanguageAbbreviation();
    if (programFile.empty())
        return Format(
            MessageText(QT_TRANSLATE_NOOP("Lumivar", "Die Sprache kann nicht umgeschaltet werden: die laufende "
                                                     "Programmdatei ist über ihren Pfad nicht erreichbar: %1")),
            {SystemReason(GetLastError())});

    std::optional<std::string> wanted;
    if (caption == L"English") {
        const std::wstring module = LanguageModulePath(programFile, kEnglishCode);
        if (!LoadLanguageModule(module))
            return Format(
                MessageText(QT_TRANSLATE_NOOP("Lumivar", "Das englische Sprachmodul fehlt oder ist beschädigt: %1")),
                {module});
        wanted = std::string(kEnglishCode);
    } else {
        // German: without an override the user's language decides; where it
        // would find a module again, German is stored as a choice.
        for (const std::string& code : ModuleCodes("", abbreviation))
            if (LoadLanguageModule(LanguageModulePath(programFile, code)))
                wanted = std::string(kGermanCode);
    }

    before_ = ReadLocaleOverride(programFile);
    if (const LSTATUS status = WriteLocaleOverride(programFile, wanted); status != ERROR_SUCCESS)
        return Format(
            MessageText(QT_TRANSLATE_NOOP("Lumivar", "Die Spracheinstellung konnte nicht gespeichert werden: %1: %2")),
            {OverrideName(programFile), SystemReason(DWORD(status))});
    stored_ = wanted;

    // The ready event, inheritable by the new instance alone.
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    ready_ = CreateEventW(&inherit, TRUE, FALSE, nullptr);
    std::wstring startError;
    if (ready_) {
        const std::wstring handle = std::to_wstring(reinterpret_cast<std::uintptr_t>(ready_));
        SetEnvironmentVariableW(kReadyEventVariable, handle.c_str());
        STARTUPINFOEXW startup{};
        startup.StartupInfo.cb = sizeof(startup);
        startup.StartupInfo.dwFlags = STARTF_USESHOWWINDOW;
        startup.StartupInfo.wShowWindow = SW_SHOW;
        // Only the event is handed down, no other inheritable handle.
        SIZE_T size = 0;
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        std::string attributes(size, '\0');
        auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.data());
        DWORD flags = 0;
        if (InitializeProcThreadAttributeList(list, 1, 0, &size) &&
            UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, &ready_, sizeof(ready_), nullptr,
                                      nullptr)) {
            startup.lpAttributeList = list;
            flags = EXTENDED_STARTUPINFO_PRESENT;
        }
        std::wstring commandLine = QuotedCommandLine(programFile);
        PROCESS_INFORMATION started{};
        const std::wstring application = ExtendedLengthPath(programFile); // any length
        if (CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr,
                           &startup.StartupInfo, &started)) {
            CloseHandle(started.hThread);
            process_ = started.hProcess;
        } else {
            DWORD error = GetLastError();
            // Past MAX_PATH a system that cannot start a program file says it
            // is not there, though it is: the path is too long.
            if ((error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) && programFile.size() >= MAX_PATH &&
                GetFileAttributesW(application.c_str()) != INVALID_FILE_ATTRIBUTES)
                error = ERROR_FILENAME_EXCED_RANGE;
            startError = SystemReason(error);
        }
        if (startup.lpAttributeList)
            DeleteProcThreadAttributeList(list);
        SetEnvironmentVariableW(kReadyEventVariable, nullptr);
    } else {
        startError = SystemReason(GetLastError());
    }
    if (!process_) {
        Fail(startError);
        return message_;
    }
    started_ = std::chrono::steady_clock::now();
    message_.clear();
    return std::nullopt;
}

LanguageSwitch::State LanguageSwitch::Poll() {
    if (!running())
        return message_.empty() ? State::Idle : State::Failed;
    if (WaitForSingleObject(ready_, 0) == WAIT_OBJECT_0) {
        Finish();
        return State::Ready;
    }
    if (WaitForSingleObject(process_, 0) == WAIT_OBJECT_0) {
        DWORD code = 0;
        GetExitCodeProcess(process_, &code);
        Fail(Format(
            MessageText(QT_TRANSLATE_NOOP("Lumivar", "die neue Instanz endete vor ihrem Fenster mit dem Exit-Code %1")),
            {std::to_wstring(code)}));
        return State::Failed;
    }
    if (std::chrono::steady_clock::now() - started_ >= readyTimeout) {
        TerminateProcess(process_, 1);
        WaitForSingleObject(process_, 5000);
        Fail(Format(MessageText(QT_TRANSLATE_NOOP(
                        "Lumivar", "die neue Instanz zeigte nach %1 Sekunden noch kein Fenster und wurde beendet")),
                    {std::to_wstring(readyTimeout.count())}));
        return State::Failed;
    }
    return State::Waiting;
}

std::optional<std::wstring> LanguageSwitch::Abandon() {
    if (!running())
        return std::nullopt;
    TerminateProcess(process_, 1);
    WaitForSingleObject(process_, 5000);
    Finish();
    return RollBack();
}

void LanguageSwitch::Finish() {
    for (HANDLE* handle : {&process_, &ready_}) {
        if (*handle)
            CloseHandle(*handle);
        *handle = nullptr;
    }
}

std::optional<std::wstring> LanguageSwitch::RollBack() {
    // Another window may have switched meanwhile: its choice stays.
    if (ReadLocaleOverride(programFile) != stored_)
        return std::nullopt;
    if (const LSTATUS status = WriteLocaleOverride(programFile, before_); status != ERROR_SUCCESS)
        return Format(MessageText(QT_TRANSLATE_NOOP("Lumivar",
                                                    "Die Spracheinstellung konnte nicht zurückgesetzt werden: %1: %2")),
                      {OverrideName(programFile), SystemReason(DWORD(status))});
    return std::nullopt;
}

void LanguageSwitch::Fail(std::wstring reason) {
    if (process_) {
        TerminateProcess(process_, 1);
        WaitForSingleObject(process_, 5000);
    }
    Finish();
    message_ =
        Format(MessageText(QT_TRANSLATE_NOOP("Lumivar", "Das Programm konnte nicht neu gestartet werden: %1: %2")),
               {programFile, reason});
    if (auto rollback = RollBack())
        message_ += L"\n" + *rollback;
}

HANDLE TakeReadyEvent() {
    wchar_t value[32] = {};
    const DWORD length = GetEnvironmentVariableW(kReadyEventVariable, value, 32);
    if (length == 0 || length >= 32)
        return nullptr;
    SetEnvironmentVariableW(kReadyEventVariable, nullptr);
    wchar_t* end = nullptr;
    const unsigned long long handle = std::wcstoull(value, &end, 10);
    if (end == value || *end != L'\0' || handle == 0)
        return nullptr;
    return reinterpret_cast<HANDLE>(std::uintptr_t(handle));
}

void ReportReady(HANDLE event) {
    if (!event)
        return;
    SetEvent(event);
    CloseHandle(event);
}

} // namespace lumivar::win32
