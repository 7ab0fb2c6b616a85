// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// A stand-in for the new instance: put in place of lumivar.exe, it writes
// the ready word found in lumivar.exe.word beside it ("ready DEU\n" without
// that file, nothing for "none"), leaves lumivar.exe.started once it has
// read it, and ends a few seconds later with exit code 0.
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <string>
#include <windows.h>

int main() {
    wchar_t self[MAX_PATH] = {};
    const DWORD size = GetModuleFileNameW(nullptr, self, MAX_PATH);
    const std::wstring program(self, size);
    std::string word = "ready DEU\n";
    if (FILE* file = _wfopen((program + L".word").c_str(), L"rb")) {
        char bytes[64];
        word.assign(bytes, std::fread(bytes, 1, sizeof bytes, file));
        std::fclose(file);
    }
    if (FILE* file = _wfopen((program + L".started").c_str(), L"wb"))
        std::fclose(file);
    wchar_t value[32] = {};
    const DWORD length = GetEnvironmentVariableW(L"LUMIVAR_READY_PIPE", value, 32);
    if (word != "none" && length > 0 && length < 32) {
        auto* pipe = reinterpret_cast<HANDLE>(std::uintptr_t(std::wcstoull(value, nullptr, 10)));
        DWORD written = 0;
        WriteFile(pipe, word.data(), DWORD(word.size()), &written, nullptr);
        CloseHandle(pipe);
    }
    Sleep(3000);
    return 0;
}
