// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// A new instance that says it is ready in German, whatever was chosen, and
// ends a few seconds later: put in place of lumivar.exe, it is the instance
// that came up in another language than the English one asked for.
#include <cstdint>
#include <cwchar>
#include <windows.h>

int main() {
    wchar_t value[32] = {};
    const DWORD length = GetEnvironmentVariableW(L"LUMIVAR_READY_PIPE", value, 32);
    if (length > 0 && length < 32) {
        auto* pipe = reinterpret_cast<HANDLE>(std::uintptr_t(std::wcstoull(value, nullptr, 10)));
        DWORD written = 0;
        WriteFile(pipe, "ready DEU\n", 10, &written, nullptr);
        CloseHandle(pipe);
    }
    Sleep(3000);
    return 0;
}
