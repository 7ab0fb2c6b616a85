// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// ReadNumber on arbitrary bytes: never crashes, and where the numeric prefix
// is short enough that the 19-digit limit cannot matter, agrees bit for bit
// with std::from_chars on that prefix.
#include "numbertext.h"

#include <cfenv>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

[[noreturn]] void Fail() {
    std::abort();
}

void ExpectSame(double expected, double actual) {
    if (std::isnan(expected) != std::isnan(actual) || std::signbit(expected) != std::signbit(actual) ||
        (!std::isnan(expected) && expected != actual)) {
        Fail();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::feclearexcept(FE_ALL_EXCEPT);
    const double value = lumivar::ReadNumber(text);
    // The conversion is quiet: it raises none of these flags.
    if (std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW) != 0) {
        std::abort();
    }

    // The oracle: find the numeric prefix independently.
    size_t i = 0;
    while (i < size && std::strchr(" \t\n\v\f\r", text[i]) != nullptr && text[i] != '\0') {
        ++i;
    }
    bool negative = false;
    bool sign = false;
    if (i < size && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        sign = true;
        ++i;
    }
    const double one = negative ? -1.0 : 1.0;
    if (sign && text.substr(i, 3) == "INF") {
        ExpectSame(one * std::numeric_limits<double>::infinity(), value);
        return 0;
    }
    if (sign && text.substr(i, 3) == "NAN") {
        ExpectSame(std::copysign(std::numeric_limits<double>::quiet_NaN(), one), value);
        return 0;
    }

    const size_t start = i;
    int significant = 0;
    int digits = 0;
    int64_t leading = 0; // decimal exponent of the first significant digit, before 'e'
    bool seenPoint = false;
    for (; i < size; ++i) {
        if (IsDigit(text[i])) {
            ++digits;
            if (significant > 0 || text[i] != '0') {
                ++significant;
                if (!seenPoint) {
                    ++leading;
                }
            } else if (seenPoint) {
                --leading;
            }
        } else if (text[i] == '.' && !seenPoint) {
            seenPoint = true;
        } else {
            break;
        }
    }
    if (digits == 0) {
        ExpectSame(0.0, value);
        return 0;
    }
    int64_t exponent = 0;
    int exponentDigits = 0;
    if (i < size && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        bool exponentNegative = false;
        if (j < size && (text[j] == '+' || text[j] == '-')) {
            exponentNegative = text[j] == '-';
            ++j;
        }
        for (; j < size && IsDigit(text[j]); ++j) {
            if (exponent < 100000) {
                exponent = exponent * 10 + (text[j] - '0');
            }
            ++exponentDigits;
        }
        if (exponentDigits > 0) {
            i = j;
        }
        if (exponentNegative) {
            exponent = -exponent;
        }
    }
    if (significant == 0) {
        ExpectSame(one * 0.0, value);
        return 0;
    }
    if (significant > 17 || exponent > 4932 || exponent < -4932) {
        return 0; // beyond the oracle; only the absence of faults is checked
    }

    double expected = 0;
    const auto result = std::from_chars(text.data() + start, text.data() + i, expected);
    if (result.ptr != text.data() + i) {
        Fail(); // the two scans disagree on where the number ends
    }
    if (result.ec == std::errc::result_out_of_range) {
        expected = leading + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    }
    ExpectSame(one * expected, value);
    return 0;
}
