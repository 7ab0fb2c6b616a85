// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// The per-user language override: a REG_SZ value below
// HKEY_CURRENT_USER\Software\Borland\Locales named by the long form of the
// program file's full path (the form a start reads it under, also when the
// program was started through a short 8.3 path), so copies of the program in
// other folders keep their own setting. "ENU" starts the program in
// English; "DEU" in German whatever the user's language; no value lets the
// user's language decide.
#pragma once

#include "switchtransaction.h"

#include <optional>
#include <string>
#include <windows.h>

namespace lumivar::win32 {

inline constexpr wchar_t kLocalesKey[] = L"Software\\Borland\\Locales";
// The key as a user reads it in the error box.
inline constexpr wchar_t kLocalesKeyShown[] = L"HKEY_CURRENT_USER\\Software\\Borland\\Locales";

// The value's name for `programFile`: its long form, or the path as it is
// where the system cannot tell one.
std::wstring OverrideValueName(const std::wstring& programFile);

// The override stored for `programFile`, or nothing when there is none (or
// the key cannot be read). A value that is no short text counts as none.
std::optional<std::string> ReadLocaleOverride(const std::wstring& programFile);

// Stores `code` for `programFile`, or removes the value when `code` is
// nothing; the key is made when it is missing. ERROR_SUCCESS or the system's
// error code. Removing a value that is not there succeeds.
[[nodiscard]] LSTATUS WriteLocaleOverride(const std::wstring& programFile, const std::optional<std::string>& code);

// The value for `programFile` exactly as stored, of whatever type and size
// (nothing when there is none or it cannot be read), and the value that
// WriteLocaleOverride stores for `code`.
StoreSnapshot ReadLocaleValue(const std::wstring& programFile);
StoreSnapshot LocaleValueOf(const std::optional<std::string>& code);
// Puts a value read by ReadLocaleValue back as it was (removes it for none).
[[nodiscard]] LSTATUS RestoreLocaleValue(const std::wstring& programFile, const StoreSnapshot& value);

// The mark of the switch that wrote the value last (MarkName), as stored.
StoreSnapshot ReadSwitchMark(const std::wstring& programFile);
[[nodiscard]] LSTATUS WriteSwitchMark(const std::wstring& programFile, const StoreSnapshot& mark);

} // namespace lumivar::win32
