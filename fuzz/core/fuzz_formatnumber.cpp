// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// FormatNumber on arbitrary doubles: the text is short, made of the allowed
// characters in the allowed shape, and reads back as the value rounded to
// its decimals.
#include "numbertext.h"

#include <cfenv>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

[[noreturn]] void Fail() {
    std::abort();
}

void Check(bool condition) {
    if (!condition) {
        Fail();
    }
}

bool AllDigits(const std::string& text, size_t first, size_t last) {
    for (size_t i = first; i < last; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
    }
    return first < last;
}

void CheckOne(double value, int decimals) {
    std::feclearexcept(FE_ALL_EXCEPT);
    const std::string text = lumivar::FormatNumber(value, decimals);
    // The conversion is quiet: it raises none of these flags.
    if (std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW) != 0) {
        std::abort();
    }
    Check(text.size() < 50);
    if (std::isnan(value)) {
        Check(text == (std::signbit(value) ? "-NAN" : "+NAN"));
        return;
    }
    if (std::isinf(value)) {
        Check(text == (value < 0 ? "-INF" : "+INF"));
        return;
    }

    const size_t first = text[0] == '-' ? 1 : 0;
    Check((first == 1) == std::signbit(value));
    const size_t exp = text.find('e');
    if (exp == std::string::npos) {
        // -?digits.decimals
        Check(std::fabs(value) < 1e40);
        const size_t point = text.find('.');
        Check(point != std::string::npos && AllDigits(text, first, point));
        Check(text.size() - point - 1 == static_cast<size_t>(decimals));
        Check(AllDigits(text, point + 1, text.size()));
        // No more than 19 significant digits before the point.
        size_t lead = first;
        while (lead < point && text[lead] == '0') {
            ++lead;
        }
        for (size_t i = lead + 19; i < point; ++i) {
            Check(text[i] == '0');
        }
    } else {
        // -?d.39 digits e+XX or e+XXX
        Check(std::fabs(value) >= 1e40);
        Check(exp == first + 41 && text[first + 1] == '.');
        Check(AllDigits(text, first, first + 1) && AllDigits(text, first + 2, exp));
        for (size_t i = first + 20; i < exp; ++i) {
            Check(text[i] == '0');
        }
        Check(text[exp + 1] == '+');
        const size_t expDigits = text.size() - exp - 2;
        Check((expDigits == 2 || expDigits == 3) && AllDigits(text, exp + 2, text.size()));
    }

    const double back = lumivar::ReadNumber(text);
    if (std::fabs(value) < 1e15) {
        char buffer[64];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals).ptr;
        double rounded = 0;
        std::from_chars(buffer, end, rounded);
        Check(back == rounded);
    } else {
        // 19 significant digits: far closer than a double's own precision.
        Check(std::fabs(back - value) <= std::fabs(value) * 1e-15);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < sizeof(double)) {
        return 0;
    }
    double value = 0;
    std::memcpy(&value, data, sizeof value);
    CheckOne(value, 2);
    CheckOne(value, 3);
    return 0;
}
