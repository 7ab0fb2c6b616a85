// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// The Win32 window speaks UTF-16 with the system; the core keeps its texts as
// UTF-8. What does not convert (a lone surrogate, a broken byte) becomes
// U+FFFD, never an error.
#pragma once

#include <string>
#include <string_view>

namespace lumivar::win32 {

std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

// "%1", "%2" ... in `pattern` replaced by the arguments, in one pass (an
// argument that holds "%2" stays as it is).
std::wstring Format(std::wstring_view pattern, std::initializer_list<std::wstring_view> args);

} // namespace lumivar::win32
