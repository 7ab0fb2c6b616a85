// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
#include "localeoverride.h"

#include "text.h"

namespace lumivar::win32 {

std::optional<std::string> ReadLocaleOverride(const std::wstring& programFile) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kLocalesKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return std::nullopt;
    wchar_t value[16] = {};
    DWORD type = 0;
    // Leaves 15 of the 16 characters for the value. A longer one fails with ERROR_MORE_DATA and so
    // counts as none.
    DWORD size = sizeof(value) - sizeof(wchar_t); // room for a terminating zero
    const LSTATUS status =
        RegQueryValueExW(key, programFile.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return std::nullopt;
    // Registry strings need not be stored with a terminating zero, so one is set here. The limit
    // above keeps the index at 15 or less; "ENU" with its own zero has 8 bytes and gives index 4.
    value[size / sizeof(wchar_t)] = L'\0';
    return Narrow(value);
}

LSTATUS WriteLocaleOverride(const std::wstring& programFile, const std::optional<std::string>& code) {
    HKEY key = nullptr;
    LSTATUS status =
        RegCreateKeyExW(HKEY_CURRENT_USER, kLocalesKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS)
        return status;
    if (code) {
        const std::wstring value = Widen(*code);
        // The size is in bytes and includes the terminating zero: (3 + 1) * 2 = 8 for "ENU".
        status = RegSetValueExW(key, programFile.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                DWORD((value.size() + 1) * sizeof(wchar_t)));
    } else {
        status = RegDeleteValueW(key, programFile.c_str());
        if (status == ERROR_FILE_NOT_FOUND)
            status = ERROR_SUCCESS;
    }
    // The key is closed on both paths; an earlier error takes precedence over one from closing.
    const LSTATUS closed = RegCloseKey(key);
    return status != ERROR_SUCCESS ? status : closed;
}

} // namespace lumivar::win32
