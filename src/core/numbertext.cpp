// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// Number text of the boxes. Reading scans the text by hand (the accepted form
// is narrower than what std::from_chars takes, and the significant digits are
// limited to 19) and hands a canonical copy of the digits to std::from_chars;
// writing goes through std::to_chars. Both are locale-free and exactly
// rounded, so the process locale never changes a box's text or value.
//
// An older libc++ (Emscripten 3.1 for the browser) has no floating-point
// std::from_chars and, before version 14, no std::to_chars with a precision.
// There the C library stands in: strtod on a text of digits, "e" and a power
// (no decimal point, so no locale enters), and snprintf with "%.*f" and
// "%.18e". Both are exactly rounded in musl too, so every build writes and
// reads the same digits; the session goldens check that under node.
#include "numbertext.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <system_error>

#if defined(_LIBCPP_VERSION) && !defined(__cpp_lib_to_chars)
#define LUMIVAR_CHARCONV_FROM_C 1
#include <cstdio>
#include <cstdlib>
#endif

namespace lumivar {

namespace {

#ifdef LUMIVAR_CHARCONV_FROM_C
// "<digits>e<power>" as a double, correctly rounded: an infinity above the
// range, 0 below it and a subnormal between, as std::from_chars gives them.
// `last` points into the buffer, which has room for the terminator.
double ReadDigitsAndPower(char* first, char* last, bool /*overflow*/) {
    *last = '\0';
    return std::strtod(first, nullptr);
}

// printf's conversion of one value into [first, last); the end of the text.
char* PrintNumber(char* first, char* last, const char* format, int precision, double value) {
    const int written = std::snprintf(first, static_cast<std::size_t>(last - first), format, precision, value);
    return written < 0 ? first : first + std::min<std::ptrdiff_t>(written, last - first - 1);
}

char* WriteFixed(char* first, char* last, double value, int decimals) {
    return PrintNumber(first, last, "%.*f", decimals, value);
}

char* WriteScientific18(char* first, char* last, double value) {
    return PrintNumber(first, last, "%.*e", 18, value);
}
#else
double ReadDigitsAndPower(char* first, char* last, bool overflow) {
    double value = 0.0;
    if (std::from_chars(first, last, value).ec == std::errc::result_out_of_range)
        value = overflow ? std::numeric_limits<double>::infinity() : 0.0;
    return value;
}

char* WriteFixed(char* first, char* last, double value, int decimals) {
    return std::to_chars(first, last, value, std::chars_format::fixed, decimals).ptr;
}

char* WriteScientific18(char* first, char* last, double value) {
    return std::to_chars(first, last, value, std::chars_format::scientific, 18).ptr;
}
#endif

constexpr int kMaxDigits = 19;         // significant digits that enter a value
constexpr int64_t kMaxExponent = 4932; // a written exponent above this overflows
// Written exponents are saturated here while they are scanned, far beyond any
// value that still matters, so no digit string can overflow the counter.
constexpr int64_t kExponentCap = 100'000'000'000'000'000;

constexpr double kInfinity = std::numeric_limits<double>::infinity();

bool IsSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Exact powers of ten that a double holds without rounding.
constexpr std::array<double, 23> kExactPowers = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                                 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

double Signed(bool negative, double magnitude) {
    return negative ? -magnitude : magnitude;
}

// The scanners below take what they read off the front of `rest`.

void SkipSpace(std::string_view& rest) {
    while (!rest.empty() && IsSpace(rest.front())) {
        rest.remove_prefix(1);
    }
}

bool SkipChar(std::string_view& rest, char c) {
    if (rest.empty() || rest.front() != c) {
        return false;
    }
    rest.remove_prefix(1);
    return true;
}

// An optional + or -: 0 without a sign, else the sign's character.
char ScanSign(std::string_view& rest) {
    if (rest.empty() || (rest.front() != '+' && rest.front() != '-')) {
        return 0;
    }
    const char sign = rest.front();
    rest.remove_prefix(1);
    return sign;
}

// "INF" or "NAN" directly after a sign; what follows the word is ignored.
std::optional<double> ScanWord(std::string_view rest, bool negative) {
    if (rest.starts_with("INF")) {
        return Signed(negative, kInfinity);
    }
    if (rest.starts_with("NAN")) {
        return std::copysign(std::numeric_limits<double>::quiet_NaN(), negative ? -1.0 : 1.0);
    }
    return std::nullopt;
}

// Room for the significant digits, "e" and the power behind them, where
// std::from_chars reads them. It lives outside Decimal: a character stored
// into a member array could alias the counters, which would then be kept in
// memory instead of registers (a third slower on short texts).
using DigitBuffer = std::array<char, kMaxDigits + 24>;

// The significant digits of a number (leading zeros dropped, at most 19
// kept) and the power of ten that scales them; the digits both as text in a
// DigitBuffer and as an integer for the exact fast path.
struct Decimal {
    char* digits;
    int count = 0;
    uint64_t mantissa = 0;
    int64_t scale = 0;
    bool anyDigit = false; // a digit was read, zeros included

    enum class Taken { LeadingZero, Kept, CutOff };

    Taken Take(char digit) {
        anyDigit = true;
        if (count == 0 && digit == '0') {
            return Taken::LeadingZero;
        }
        if (count == kMaxDigits) {
            return Taken::CutOff;
        }
        digits[count++] = digit;
        mantissa = mantissa * 10 + static_cast<uint64_t>(digit - '0');
        return Taken::Kept;
    }
};

// Digits before the point: each one cut off still multiplies by ten.
void ScanIntegerDigits(std::string_view& rest, Decimal& number) {
    for (; !rest.empty() && IsDigit(rest.front()); rest.remove_prefix(1)) {
        if (number.Take(rest.front()) == Decimal::Taken::CutOff) {
            ++number.scale;
        }
    }
}

// Digits after the point: each one that is not cut off divides by ten.
void ScanFractionDigits(std::string_view& rest, Decimal& number) {
    for (; !rest.empty() && IsDigit(rest.front()); rest.remove_prefix(1)) {
        if (number.Take(rest.front()) != Decimal::Taken::CutOff) {
            --number.scale;
        }
    }
}

// "e" or "E", an optional sign and digits: the power of ten written, 0 when
// there is none or no digit follows.
int64_t ScanExponent(std::string_view rest) {
    if (!SkipChar(rest, 'e') && !SkipChar(rest, 'E')) {
        return 0;
    }
    const bool negative = ScanSign(rest) == '-';
    int64_t value = 0;
    for (; !rest.empty() && IsDigit(rest.front()); rest.remove_prefix(1)) {
        if (value < kExponentCap) {
            value = value * 10 + (rest.front() - '0');
        }
    }
    return negative ? -value : value;
}

// The value of at least one significant digit scaled by 10^exponent.
double Magnitude(Decimal& number, int64_t exponent) {
    // Far outside the range of a double the answer is known; this also keeps
    // the power small for the conversion below.
    const int64_t power = number.scale + exponent;
    const int64_t leading = power + number.count - 1; // decimal exponent of the first digit
    if (leading > 310) {
        return kInfinity;
    }
    if (leading < -330) {
        return 0.0;
    }

    // Exact operands and one rounding: the quotient or product is the
    // correctly rounded value.
    if (number.mantissa <= (uint64_t{1} << 53) && power >= -22 && power <= 22) {
        const auto m = static_cast<double>(number.mantissa);
        return power < 0 ? m / kExactPowers[static_cast<size_t>(-power)] : m * kExactPowers[static_cast<size_t>(power)];
    }

    // Otherwise std::from_chars rounds "<digits>e<power>" correctly.
    char* const first = number.digits;
    char* out = first + number.count;
    *out++ = 'e';
    out = std::to_chars(out, first + sizeof(DigitBuffer), power).ptr;

    return ReadDigitsAndPower(first, out, leading > 0);
}

} // namespace

double ReadNumber(std::string_view text) {
    std::string_view rest = text;
    SkipSpace(rest);
    const char sign = ScanSign(rest);
    const bool negative = sign == '-';
    if (sign != 0) {
        if (const std::optional<double> word = ScanWord(rest, negative)) {
            return *word;
        }
    }

    DigitBuffer digits;
    Decimal number{digits.data()};
    ScanIntegerDigits(rest, number);
    if (SkipChar(rest, '.')) {
        ScanFractionDigits(rest, number);
    }
    if (!number.anyDigit) {
        return 0.0;
    }
    const int64_t exponent = ScanExponent(rest);
    if (number.count == 0) {
        return Signed(negative, 0.0); // zero stays zero whatever its exponent
    }
    if (exponent > kMaxExponent) { // whatever the digits
        return Signed(negative, kInfinity);
    }
    return Signed(negative, Magnitude(number, exponent));
}

std::string FormatNumber(double value, int decimals) {
    // Infinities and NaNs are told apart by their bits: a comparison would
    // raise the invalid-operation exception for a signalling NaN.
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    constexpr uint64_t kExponentBits = 0x7ff0'0000'0000'0000;
    if ((bits & kExponentBits) == kExponentBits) {
        const bool isNan = (bits & ~(kExponentBits | uint64_t{1} << 63)) != 0;
        if (isNan) {
            return std::signbit(value) ? "-NAN" : "+NAN";
        }
        return std::signbit(value) ? "-INF" : "+INF";
    }
    // The boxes show 2 or 3 decimals; more would break the 19-digit and the
    // length limits.
    decimals = std::clamp(decimals, 0, 3);

    std::array<char, 64> buffer{};
    char* const first = buffer.data();
    char* const last = first + buffer.size();
    const double magnitude = std::fabs(value);

    if (magnitude < 1e19) {
        return std::string(first, WriteFixed(first, last, value, decimals));
    }

    // 19 significant digits, rounded at the last of them: "d.ddd...de+XX".
    std::array<char, 32> sci{};
    char* const sciEnd = WriteScientific18(sci.data(), sci.data() + sci.size(), magnitude);
    char* const mantissaEnd = sci.data() + 20; // "d.dddddddddddddddddd"
    int exponent = 0;
    std::from_chars(mantissaEnd + 2, sciEnd, exponent); // after "e+"

    char* out = first;
    if (std::signbit(value)) {
        *out++ = '-';
    }
    if (exponent >= 40) {
        // Exponent form: the 19 digits, 21 zeros, then the exponent as written.
        out = std::copy(sci.data(), mantissaEnd, out);
        out = std::fill_n(out, 21, '0');
        out = std::copy(mantissaEnd, sciEnd, out);
        return std::string(first, out);
    }

    // Integer part of 20 to 40 digits: the 19 digits, then zeros.
    *out++ = sci[0];
    out = std::copy(sci.data() + 2, mantissaEnd, out);
    out = std::fill_n(out, exponent - 18, '0');
    if (decimals > 0) {
        *out++ = '.';
        out = std::fill_n(out, decimals, '0');
    }
    return std::string(first, out);
}

} // namespace lumivar
