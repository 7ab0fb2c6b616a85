// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// The per-user language override: a REG_SZ value below
// HKEY_CURRENT_USER\Software\Borland\Locales named by the program file's full
// path, so copies of the program in other folders keep their own setting.
// "ENU" starts the program in English; "DEU" in German whatever the user's
// language; no value lets the user's language decide.
#pragma once

#include <optional>
#include <string>
#include <windows.h>

namespace lumivar::win32 {

inline constexpr wchar_t kLocalesKey[] = L"Software\\Borland\\Locales";
// The key as a user reads it in the error box.
inline constexpr wchar_t kLocalesKeyShown[] = L"HKEY_CURRENT_USER\\Software\\Borland\\Locales";

// The override stored for `programFile`, or nothing when there is none (or
// the key cannot be read). A value that is no short text counts as none.
std::optional<std::string> ReadLocaleOverride(const std::wstring& programFile);

// Stores `code` for `programFile`, or removes the value when `code` is
// nothing; the key is made when it is missing. ERROR_SUCCESS or the system's
// error code. Removing a value that is not there succeeds.
[[nodiscard]] LSTATUS WriteLocaleOverride(const std::wstring& programFile, const std::optional<std::string>& code);

} // namespace lumivar::win32
