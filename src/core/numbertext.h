// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// Number text of the boxes: how a box's text reads as a number, and how a
// result is written. Both are independent of the process locale: the decimal
// separator is always the full stop.
#pragma once

#include <string>
#include <string_view>

namespace lumivar {

// Reads the numeric prefix of a box's text. Never fails: an empty or
// unreadable text gives 0, a value beyond the range of a double an infinity
// of its sign (or 0 below the smallest subnormal). "+INF", "-INF", "+NAN" and
// "-NAN" (upper case, sign required) give infinities and NaN.
double ReadNumber(std::string_view text);

// Writes a value with 2 or 3 decimals ("%.2f"/"%.3f" style, halfway cases to
// the even digit of the exact binary value, at most 19 significant digits,
// exponent form from 1e40, "+INF"/"-INF"/"+NAN"/"-NAN"). The result is always
// shorter than 50 characters.
std::string FormatNumber(double value, int decimals);

} // namespace lumivar
