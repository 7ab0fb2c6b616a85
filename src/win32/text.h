// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// The Win32 window speaks UTF-16 with the system; the core keeps its texts as
// UTF-8. What does not convert (a lone surrogate, a broken byte) becomes
// U+FFFD, never an error. Also the texts the system gives and takes: an
// error's words, the clipboard.
#pragma once

#include <string>
#include <string_view>
#include <windows.h>

namespace lumivar::win32 {

std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

// "%1", "%2" ... in `pattern` replaced by the arguments, in one pass (an
// argument that holds "%2" stays as it is).
std::wstring Format(std::wstring_view pattern, std::initializer_list<std::wstring_view> args);

// The system's words for an error, with its number: "Access is denied (5)".
std::wstring SystemErrorText(DWORD code);

// Puts the text on the clipboard as Unicode text; false when the clipboard
// could not be had or would not take it (another program holds it open).
[[nodiscard]] bool PutOnClipboard(HWND owner, const std::wstring& text);

} // namespace lumivar::win32
