// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
#include "languageswitch.h"

#include "languagechoice.h"
#include "languagemodule.h"
#include "localeoverride.h"
#include "text.h"

#include <algorithm>
#include <cwchar>

// Marks a text for Qt Linguist, which keeps the English translations of both
// windows in one source (i18n/lumivar_en.ts); the text itself is the German.
#define QT_TRANSLATE_NOOP(context, text) text

namespace lumivar::win32 {
namespace {

using Kind = SwitchResult::Kind;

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
        return SystemErrorText(code);
    }
}

// Where and why a registry write failed.
StoreFailure RegistryFailure(const std::wstring& programFile, LSTATUS status) {
    return {Narrow(std::wstring(kLocalesKeyShown) + L"\\" + OverrideValueName(programFile)),
            Narrow(SystemReason(DWORD(status)))};
}

std::optional<StoreFailure> Failure(const std::wstring& programFile, LSTATUS status) {
    if (status == ERROR_SUCCESS)
        return std::nullopt;
    return RegistryFailure(programFile, status);
}

// The command line that starts exactly the program file, blanks and all.
std::wstring QuotedCommandLine(const std::wstring& programFile) {
    // A Windows file name cannot contain a quotation mark, so nothing inside needs escaping.
    return L"\"" + programFile + L"\"";
}

void Close(HANDLE& handle) {
    if (handle)
        CloseHandle(handle);
    handle = nullptr;
}

} // namespace

// After State::Ready, Finish() has cleared process_, so the destructor leaves the new instance and
// the stored override alone. Only a switch still waiting is undone, and a failure to put the
// override back is dropped here.
LanguageSwitch::~LanguageSwitch() {
    if (running())
        (void)Abandon();
}

std::optional<std::wstring> LanguageSwitch::Start(const std::wstring& caption) {
    if (running())
        return std::nullopt;
    if (abbreviation.empty())
        abbreviation = UserLanguageAbbreviation();
    result_.reset();
    message_.clear();
    transaction_.Start(Narrow(caption));
    if (result_ && *result_)
        return message_;
    return std::nullopt;
}

SwitchResult LanguageSwitch::FindProgram() {
    if (programFile.empty())
        programFile = ProgramFilePath();
    if (programFile.empty())
        return {Kind::ProgramUnreachable, "", Narrow(SystemReason(GetLastError()))};
    return {Kind::Done, Narrow(programFile)};
}

bool LanguageSwitch::ModuleLoads(std::string_view code, std::string& places) {
    const std::wstring module = LanguageModulePath(programFile, code);
    places = Narrow(module);
    return LoadLanguageModule(module) != nullptr;
}

StoreSnapshot LanguageSwitch::ReadStore() {
    return ReadLocaleValue(programFile);
}

void LanguageSwitch::Store(const std::optional<std::string>& value, const std::string& mark) {
    // The mark first: a put-back that finds this value finds its mark.
    markBefore_ = ReadSwitchMark(programFile);
    LSTATUS status = WriteSwitchMark(programFile, LocaleValueOf(mark));
    if (status == ERROR_SUCCESS)
        status = WriteLocaleOverride(programFile, value);
    if (status != ERROR_SUCCESS)
        (void)WriteSwitchMark(programFile, markBefore_);
    transaction_.Stored(Failure(programFile, status));
}

void LanguageSwitch::PutBack(const std::optional<std::string>& mine, const std::string& mark,
                             const StoreSnapshot& before, bool) {
    // Another window may have switched meanwhile: its choice stays.
    if (ReadLocaleValue(programFile) != LocaleValueOf(mine) || ReadSwitchMark(programFile) != LocaleValueOf(mark))
        return transaction_.PutBackDone(std::nullopt);
    LSTATUS status = RestoreLocaleValue(programFile, before);
    if (status == ERROR_SUCCESS)
        status = WriteSwitchMark(programFile, markBefore_);
    transaction_.PutBackDone(Failure(programFile, status));
}

std::string LanguageSwitch::StartInstance() {
    // The ready pipe: its write end inheritable by the new instance alone.
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    HANDLE write = nullptr;
    if (!CreatePipe(&ready_, &write, &inherit, 0)) {
        ready_ = nullptr;
        return Narrow(SystemReason(GetLastError()));
    }
    SetHandleInformation(ready_, HANDLE_FLAG_INHERIT, 0);
    const std::wstring handle = std::to_wstring(reinterpret_cast<std::uintptr_t>(write));
    SetEnvironmentVariableW(kReadyPipeVariable, handle.c_str());
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof(startup);
    startup.StartupInfo.dwFlags = STARTF_USESHOWWINDOW;
    startup.StartupInfo.wShowWindow = SW_SHOW;
    // Only the pipe is handed down, no other inheritable handle.
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::string attributes(size, '\0');
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.data());
    DWORD flags = 0;
    if (InitializeProcThreadAttributeList(list, 1, 0, &size) &&
        UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, &write, sizeof(write), nullptr,
                                  nullptr)) {
        startup.lpAttributeList = list;
        flags = EXTENDED_STARTUPINFO_PRESENT;
    }
    std::wstring commandLine = QuotedCommandLine(programFile);
    PROCESS_INFORMATION started{};
    std::string error;
    const std::wstring application = ExtendedLengthPath(programFile); // any length
    if (CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr,
                       &startup.StartupInfo, &started)) {
        CloseHandle(started.hThread);
        process_ = started.hProcess;
        started_ = std::chrono::steady_clock::now();
    } else {
        DWORD code = GetLastError();
        // Past MAX_PATH a system that cannot start a program file says it is
        // not there, or that its name is invalid (Wine 10), though it is
        // there: the path is too long.
        if ((code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND || code == ERROR_INVALID_NAME) &&
            programFile.size() >= MAX_PATH && GetFileAttributesW(application.c_str()) != INVALID_FILE_ATTRIBUTES)
            code = ERROR_FILENAME_EXCED_RANGE;
        error = Narrow(SystemReason(code));
        Close(ready_);
    }
    if (startup.lpAttributeList)
        DeleteProcThreadAttributeList(list);
    SetEnvironmentVariableW(kReadyPipeVariable, nullptr);
    // Only the new instance holds the write end: its end ends the pipe.
    CloseHandle(write);
    return error;
}

void LanguageSwitch::EndInstance() {
    if (process_) {
        TerminateProcess(process_, 1);
        WaitForSingleObject(process_, 5000);
    }
    Close(process_);
    Close(ready_);
}

void LanguageSwitch::Finished(const SwitchResult& result) {
    // Done: the new instance runs on by itself.
    Close(process_);
    Close(ready_);
    result_ = result;
    message_ = result ? Widen(SwitchResultText(result, [](const char* german) { return Narrow(MessageText(german)); }))
                      : std::wstring();
}

void LanguageSwitch::Listen() {
    char buffer[64];
    DWORD available = 0;
    while (ready_ && PeekNamedPipe(ready_, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
        DWORD read = 0;
        if (!ReadFile(ready_, buffer, DWORD(std::min<std::size_t>(available, sizeof buffer)), &read, nullptr) ||
            read == 0)
            break;
        transaction_.Heard(std::string_view(buffer, read));
    }
}

LanguageSwitch::State LanguageSwitch::Poll() {
    if (running()) {
        Listen();
        if (running() && WaitForSingleObject(process_, 0) == WAIT_OBJECT_0) {
            Listen(); // it may have said ready and ended at once
            DWORD code = 0;
            GetExitCodeProcess(process_, &code);
            transaction_.Ended(Kind::Exited, std::to_string(code));
        } else if (running() && std::chrono::steady_clock::now() - started_ >= readyTimeout) {
            EndInstance();
            transaction_.PatienceOver(int(readyTimeout.count()));
        }
    }
    if (running())
        return State::Waiting;
    if (!result_)
        return State::Idle;
    return *result_ ? State::Failed : State::Ready;
}

std::optional<std::wstring> LanguageSwitch::Abandon() {
    if (!running())
        return std::nullopt;
    transaction_.Cancel();
    if (result_ && result_->putBack)
        return message_;
    return std::nullopt;
}

HANDLE TakeReadyPipe() {
    wchar_t value[32] = {};
    const DWORD length = GetEnvironmentVariableW(kReadyPipeVariable, value, 32);
    if (length == 0 || length >= 32)
        return nullptr;
    SetEnvironmentVariableW(kReadyPipeVariable, nullptr);
    wchar_t* end = nullptr;
    const unsigned long long handle = std::wcstoull(value, &end, 10);
    if (end == value || *end != L'\0' || handle == 0)
        return nullptr;
    return reinterpret_cast<HANDLE>(std::uintptr_t(handle));
}

void ReportReady(HANDLE pipe, std::string_view language) {
    if (!pipe)
        return;
    // Only into a pipe: a handle that is something else is left alone.
    if (GetFileType(pipe) == FILE_TYPE_PIPE) {
        const std::string word = ReadyWord(language);
        DWORD written = 0;
        WriteFile(pipe, word.data(), DWORD(word.size()), &written, nullptr);
        CloseHandle(pipe);
    }
}

} // namespace lumivar::win32
