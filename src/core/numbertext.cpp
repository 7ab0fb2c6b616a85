// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// Number text of the boxes. Reading scans the text by hand (the accepted form
// is narrower than what std::from_chars takes, and the significant digits are
// limited to 19) and hands a canonical copy of the digits to std::from_chars;
// writing goes through std::to_chars. Both are locale-free and exactly
// rounded, so the process locale never changes a box's text or value.
#include "numbertext.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>

namespace lumivar {

namespace {

constexpr int kMaxDigits = 19;         // significant digits that enter a value
constexpr int64_t kMaxExponent = 4932; // a written exponent above this overflows
// Written exponents are saturated here while they are scanned, far beyond any
// value that still matters, so no digit string can overflow the counter.
constexpr int64_t kExponentCap = 100'000'000'000'000'000;

bool IsSpace(unsigned char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool IsDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

// Exact powers of ten that a double holds without rounding.
constexpr std::array<double, 23> kExactPowers = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                 1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

double Signed(bool negative, double magnitude) {
    return negative ? -magnitude : magnitude;
}

} // namespace

double ReadNumber(std::string_view text) {
    const char* p = text.data();
    const char* const end = p + text.size();

    while (p != end && IsSpace(static_cast<unsigned char>(*p))) {
        ++p;
    }

    bool negative = false;
    bool hasSign = false;
    if (p != end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        hasSign = true;
        ++p;
    }

    if (hasSign && end - p >= 3) {
        const std::string_view word(p, 3);
        if (word == "INF") {
            return Signed(negative, std::numeric_limits<double>::infinity());
        }
        if (word == "NAN") {
            return std::copysign(std::numeric_limits<double>::quiet_NaN(), negative ? -1.0 : 1.0);
        }
    }

    // Significant digits (leading zeros dropped, at most 19 kept) and the
    // power of ten that scales them. The digits are collected where
    // std::from_chars will read them, with room for "e" and the power behind.
    std::array<char, kMaxDigits + 24> digits;
    int count = 0;
    int64_t scale = 0;
    bool anyDigit = false;
    uint64_t mantissa = 0;

    for (; p != end && IsDigit(static_cast<unsigned char>(*p)); ++p) {
        anyDigit = true;
        if (count == 0 && *p == '0') {
            continue;
        }
        if (count < kMaxDigits) {
            digits[static_cast<size_t>(count++)] = *p;
            mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
        } else {
            ++scale;
        }
    }
    if (p != end && *p == '.') {
        ++p;
        for (; p != end && IsDigit(static_cast<unsigned char>(*p)); ++p) {
            anyDigit = true;
            if (count == 0 && *p == '0') {
                --scale;
                continue;
            }
            if (count < kMaxDigits) {
                digits[static_cast<size_t>(count++)] = *p;
                mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
                --scale;
            }
        }
    }
    if (!anyDigit) {
        return 0.0;
    }

    int64_t exponent = 0;
    bool exponentOverflow = false;
    if (p != end && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        bool exponentNegative = false;
        if (q != end && (*q == '+' || *q == '-')) {
            exponentNegative = *q == '-';
            ++q;
        }
        for (; q != end && IsDigit(static_cast<unsigned char>(*q)); ++q) {
            if (exponent < kExponentCap) {
                exponent = exponent * 10 + (*q - '0');
            }
        }
        if (!exponentNegative && exponent > kMaxExponent) {
            exponentOverflow = true;
        }
        if (exponentNegative) {
            exponent = -exponent;
        }
    }

    if (count == 0) {
        return Signed(negative, 0.0);
    }
    if (exponentOverflow) {
        return Signed(negative, std::numeric_limits<double>::infinity());
    }

    // Far outside the range of a double the answer is known; this also keeps
    // the power small for the conversion below.
    int64_t power = scale + exponent;
    const int64_t leading = power + count - 1; // decimal exponent of the first digit
    if (leading > 310) {
        return Signed(negative, std::numeric_limits<double>::infinity());
    }
    if (leading < -330) {
        return Signed(negative, 0.0);
    }

    // Exact operands and one rounding: the quotient or product is the
    // correctly rounded value.
    if (mantissa <= (uint64_t{1} << 53) && power >= -22 && power <= 22) {
        const double m = static_cast<double>(mantissa);
        return Signed(negative, power < 0 ? m / kExactPowers[static_cast<size_t>(-power)]
                                          : m * kExactPowers[static_cast<size_t>(power)]);
    }

    char* out = digits.data() + count;
    *out++ = 'e';
    out = std::to_chars(out, digits.data() + digits.size(), power).ptr;

    double value = 0.0;
    const auto result = std::from_chars(digits.data(), out, value);
    if (result.ec == std::errc::result_out_of_range) {
        value = leading > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return Signed(negative, value);
}

std::string FormatNumber(double value, int decimals) {
    // Infinities and NaNs are told apart by their bits: a comparison would
    // raise the invalid-operation exception for a signalling NaN.
    const auto bits = std::bit_cast<uint64_t>(value);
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
    if (decimals < 0) {
        decimals = 0;
    } else if (decimals > 3) {
        decimals = 3;
    }

    std::array<char, 64> buffer{};
    char* const first = buffer.data();
    char* const last = first + buffer.size();
    const double magnitude = std::fabs(value);

    if (magnitude < 1e19) {
        const auto result = std::to_chars(first, last, value, std::chars_format::fixed, decimals);
        return std::string(first, result.ptr);
    }

    // 19 significant digits, rounded at the last of them: "d.ddd...de+XX".
    std::array<char, 32> sci{};
    char* const sciEnd = std::to_chars(sci.data(), sci.data() + sci.size(), magnitude,
                                       std::chars_format::scientific, 18)
                             .ptr;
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
