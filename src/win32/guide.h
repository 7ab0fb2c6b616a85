// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// The photographer's guide beside the program file, opened with F1: an HTML
// file per language, guide.de.html in German and guide.html in English. The
// file name is a message text, so the language module names its guide; a
// name that is not a plain HTML file name (no folder, no other extension) is
// not taken, and the German guide's is.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <windows.h>

namespace lumivar::win32 {

// The guide of the current language beside `programFile`.
std::wstring GuidePath(const std::wstring& programFile);

// Opens the guide of the window's language beside `programFile` (the
// running program's by default) with the program the user's system opens
// HTML files with. A failure is shown in the error box over `owner`, with the
// guide's path and what went wrong; true when the guide was opened.
bool OpenGuide(HWND owner, const std::wstring& programFile);
bool OpenGuide(HWND owner);

// What opens a file as the shell does (ShellExecuteW's "open"): its result,
// a value over 32 on success. The tests put their own in place; passing an
// empty one puts ShellExecuteW back. Returns the one before.
using ShellOpener = std::function<INT_PTR(HWND owner, const std::wstring& file)>;
ShellOpener SetShellOpener(ShellOpener opener);

} // namespace lumivar::win32
