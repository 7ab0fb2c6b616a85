// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
#include "localeoverride.h"

#include "text.h"

namespace lumivar::win32 {
namespace {

// Keeps a program's language override and its switch mark as registry values of the current user.
// Both value names derive from the program file's long path, so each public function takes that
// path and ends up in the same few registry helpers. Snapshots carry raw bytes and type, which
// lets a value be compared with what was written or put back unchanged; an empty snapshot stands
// for no value, and writing one deletes it.
LSTATUS SetValue(const std::wstring& name, const StoreSnapshot& value) {
    HKEY key = nullptr;
    LSTATUS status =
        RegCreateKeyExW(HKEY_CURRENT_USER, kLocalesKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS)
        return status;
    if (value) {
        status = RegSetValueExW(key, name.c_str(), 0, value->type, reinterpret_cast<const BYTE*>(value->data.data()),
                                DWORD(value->data.size()));
    } else {
        status = RegDeleteValueW(key, name.c_str());
        if (status == ERROR_FILE_NOT_FOUND)
            status = ERROR_SUCCESS;
    }
    const LSTATUS closed = RegCloseKey(key);
    // The first error wins; a failure to close is reported only when the write or delete itself
    // succeeded.
    return status != ERROR_SUCCESS ? status : closed;
}

StoreSnapshot GetValue(const std::wstring& name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kLocalesKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return std::nullopt;
    StoredValue value;
    // Starts as ERROR_MORE_DATA only to enter the loop. After four tries that each found the value
    // grown, it still holds that code and the result is nothing.
    LSTATUS status = ERROR_MORE_DATA;
    // The value may grow between the two calls: then once more.
    for (int tries = 0; tries < 4 && status == ERROR_MORE_DATA; ++tries) {
        DWORD type = 0;
        DWORD size = 0;
        status = RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size);
        if (status != ERROR_SUCCESS)
            break;
        value.data.assign(size, '\0');
        status = RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(value.data.data()), &size);
        // Cut to the size the second call reports, since the value may also have shrunk; leftover
        // zeros would make comparisons of snapshots fail.
        value.data.resize(size);
        value.type = type;
    }
    RegCloseKey(key);
    if (status != ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

std::wstring MarkValueName(const std::wstring& programFile) {
    return MarkName<wchar_t>(OverrideValueName(programFile));
}

} // namespace

std::wstring OverrideValueName(const std::wstring& programFile) {
    const DWORD length = GetLongPathNameW(programFile.c_str(), nullptr, 0);
    if (length == 0)
        return programFile;
    std::wstring name(length, L'\0');
    const DWORD written = GetLongPathNameW(programFile.c_str(), name.data(), length);
    // The first call counts the terminating zero, the second does not: a 20-character path gives
    // 21, then 20. A result not below the buffer size means the name grew in between.
    if (written == 0 || written >= length)
        return programFile;
    name.resize(written);
    return name;
}

std::optional<std::string> ReadLocaleOverride(const std::wstring& programFile) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kLocalesKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return std::nullopt;
    wchar_t value[16] = {};
    DWORD type = 0;
    // 30 of the 32 bytes are offered, so a value of more than 15 characters fails with
    // ERROR_MORE_DATA and counts as none.
    DWORD size = sizeof(value) - sizeof(wchar_t); // room for a terminating zero
    const LSTATUS status = RegQueryValueExW(key, OverrideValueName(programFile).c_str(), nullptr, &type,
                                            reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return std::nullopt;
    // Registry strings need not be stored with a terminator. "ENU" stored with one is 8 bytes and
    // sets index 4, without one 6 bytes and index 3; a full 30 bytes sets index 15, the last.
    value[size / sizeof(wchar_t)] = L'\0';
    return Narrow(value);
}

LSTATUS WriteLocaleOverride(const std::wstring& programFile, const std::optional<std::string>& code) {
    return SetValue(OverrideValueName(programFile), LocaleValueOf(code));
}

StoreSnapshot LocaleValueOf(const std::optional<std::string>& code) {
    if (!code)
        return std::nullopt;
    const std::wstring value = Widen(*code);
    // The terminator is part of the bytes, so "ENU" gives (3 + 1) * 2 = 8, matching what GetValue
    // reads back after the write.
    return StoredValue{std::string(reinterpret_cast<const char*>(value.c_str()), (value.size() + 1) * sizeof(wchar_t)),
                       REG_SZ};
}

StoreSnapshot ReadLocaleValue(const std::wstring& programFile) {
    return GetValue(OverrideValueName(programFile));
}

LSTATUS RestoreLocaleValue(const std::wstring& programFile, const StoreSnapshot& value) {
    return SetValue(OverrideValueName(programFile), value);
}

StoreSnapshot ReadSwitchMark(const std::wstring& programFile) {
    return GetValue(MarkValueName(programFile));
}

LSTATUS WriteSwitchMark(const std::wstring& programFile, const StoreSnapshot& mark) {
    return SetValue(MarkValueName(programFile), mark);
}

} // namespace lumivar::win32
