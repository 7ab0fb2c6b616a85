// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// Number text of the boxes: reading a box's text and writing a result.
#include "numbertext.h"

#include <bit>
#include <cfenv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <locale>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using lumivar::FormatNumber;
using lumivar::ReadNumber;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kMax = std::numeric_limits<double>::max();
constexpr double kDenormMin = std::numeric_limits<double>::denorm_min();

struct ReadCase {
    std::string text;
    double value;
};

// Bit-exact comparison, so that -0 and +0 or two neighbouring doubles differ.
void ExpectSameDouble(double expected, double actual) {
    if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(actual)) << actual;
        EXPECT_EQ(std::signbit(expected), std::signbit(actual));
    } else {
        EXPECT_EQ(expected, actual);
        EXPECT_EQ(std::signbit(expected), std::signbit(actual)) << actual;
    }
}

TEST(ReadNumber, ExampleTable) {
    const std::vector<ReadCase> cases = {
        {"", 0.0},      {"7,18", 7.0},   {"  12.5", 12.5}, {".5", 0.5},     {"5.", 5.0},
        {"1.2.3", 1.2}, {"1e3", 1000.0}, {"2.5E-1", 0.25}, {"1e", 1.0},     {"12mm", 12.0},
        {"mm12", 0.0},  {"0x10", 0.0},   {"-3", -3.0},     {"+INF", kInf},  {"-INF", -kInf},
        {"INF", 0.0},   {"+inf", 0.0},   {"1e400", kInf},  {"1e-400", 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("text \"" + c.text + "\"");
        ExpectSameDouble(c.value, ReadNumber(c.text));
    }
}

TEST(ReadNumber, SyntaxEdges) {
    const std::vector<ReadCase> cases = {
        {" \t\n\v\f\r3", 3.0}, // every white-space byte is skipped
        {"\xA0"
         "5",
         0.0},          // a non-breaking space is no white space
        {"5\xB0", 5.0}, // a byte >= 128 ends the scan
        {"1\xC3\xA9"
         "5",
         1.0},                                 //
        {"+.5", 0.5},                          //
        {"-.5e1", -5.0},                       //
        {".", 0.0},                            // no digit
        {"-", 0.0},                            //
        {"+ 5", 0.0},                          // nothing may stand between sign and digits
        {"--5", 0.0},                          //
        {"+IN", 0.0},                          // incomplete word
        {"+Inf", 0.0},                         // lower case
        {"+INFINITY", kInf},                   // the rest after the word is ignored
        {"  -INF", -kInf},                     // white space before the sign
        {"1e+", 1.0},                          // exponent sign without digits
        {"1e-x", 1.0},                         //
        {"1E+2", 100.0},                       //
        {"1e0005", 1e5},                       //
        {"1.5e3.2", 1500.0},                   // the scan ends at the second point
        {"3 4", 3.0},                          //
        {"1,5e3", 1.0},                        //
        {"000000000000000000000000012", 12.0}, // leading zeros are not significant
        {"0.000000000000000000001234", 1.234e-21},
        {"-0", -0.0},
        {"-1e-400", -0.0},
        {"0e5000", 0.0}, // zero stays zero whatever its exponent
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("text \"" + c.text + "\"");
        ExpectSameDouble(c.value, ReadNumber(c.text));
    }
}

TEST(ReadNumber, NotANumberKeepsItsSign) {
    const double plus = ReadNumber("+NAN");
    const double minus = ReadNumber("-NAN(abc)");
    ASSERT_TRUE(std::isnan(plus));
    ASSERT_TRUE(std::isnan(minus));
    EXPECT_FALSE(std::signbit(plus));
    EXPECT_TRUE(std::signbit(minus));
    EXPECT_EQ(ReadNumber("NAN"), 0.0);
    EXPECT_EQ(ReadNumber("+nan"), 0.0);
}

TEST(ReadNumber, RangeLimits) {
    const std::vector<ReadCase> cases = {
        {"1.7976931348623157e308", kMax},
        {"1.7976931348623158e308", kMax}, // still rounds down to the largest double
        {"1.7976931348623159e308", kInf},
        {"-1e309", -kInf},
        {"1e4932", kInf},
        {"1e4933", kInf},
        {"1e99999999999999999999", kInf}, // the exponent's digits overflow no integer
        {"-1e99999999999999999999999999999999999999", -kInf},
        {"1e-99999999999999999999", 0.0},
        {"2.2250738585072014e-308", std::numeric_limits<double>::min()},
        {"4.9406564584124654e-324", kDenormMin},
        {"2.4703282292062328e-324", kDenormMin}, // just above half the smallest subnormal
        {"2.4703282292062327e-324", 0.0},        // just below it
        {"1e-324", 0.0},
        {"-5e-324", -kDenormMin},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("text \"" + c.text + "\"");
        ExpectSameDouble(c.value, ReadNumber(c.text));
    }
}

TEST(ReadNumber, LongDigitStrings) {
    const std::string nines(100000, '9');
    EXPECT_EQ(ReadNumber(nines), kInf);
    EXPECT_EQ(ReadNumber("0." + std::string(100000, '0') + "1"), 0.0);
    // Leading zeros of the fraction and the exponent balance each other.
    EXPECT_EQ(ReadNumber("0." + std::string(299, '0') + "1e300"), 1.0);
    EXPECT_EQ(ReadNumber("1" + std::string(400, '0') + "e-400"), 1.0);
    // But a written exponent above 4932 overflows whatever the digits before it.
    EXPECT_EQ(ReadNumber("0." + std::string(5000, '0') + "1e4933"), kInf);
    EXPECT_EQ(ReadNumber("-0." + std::string(5000, '0') + "1e4932"), -1e-69);
}

TEST(ReadNumber, OnlyNineteenSignificantDigitsCount) {
    // 2^53 + 1 lies halfway between two doubles and rounds to the even 2^53.
    // A 20th digit that would tip it upwards is cut off, not rounded in.
    EXPECT_EQ(ReadNumber("9007199254740993"), 9007199254740992.0);
    EXPECT_EQ(ReadNumber("9007199254740993.0001"), 9007199254740992.0);
    EXPECT_EQ(ReadNumber("900719925474099300019999e-8"), 9007199254740992.0);
    // Digits past the 19th still shift the exponent.
    // (The expected values are the compiler's reading of the literals.)
    EXPECT_EQ(ReadNumber("1234567890123456789999"), 1234567890123456789e3);
    EXPECT_EQ(ReadNumber("0.12345678901234567899"), 0.1234567890123456789);
}

struct FormatCase {
    double value;
    int decimals;
    std::string text;
};

TEST(FormatNumber, ExampleTable) {
    const std::vector<FormatCase> cases = {
        {0.125, 2, "0.12"}, {0.375, 2, "0.38"},
        {2.675, 2, "2.67"}, {0.006, 2, "0.01"},
        {0.004, 2, "0.00"}, {37.973665961, 2, "37.97"},
        {1.5, 3, "1.500"},  {std::ldexp(1.0, 70), 2, "1180591620717411303000.00"}, // 1180591620717411303424
        {kInf, 3, "+INF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FormatNumber(c.value, c.decimals), c.text);
    }
}

TEST(FormatNumber, RoundingAndSigns) {
    const std::vector<FormatCase> cases = {
        {0.0, 2, "0.00"},
        {-0.0, 2, "-0.00"}, // the sign bit shows, as for the "%.2f" of C
        {0.0625, 3, "0.062"},
        {0.0005, 3, "0.001"}, // stored just above 0.0005
        {-0.125, 2, "-0.12"},
        {-0.375, 2, "-0.38"},
        {-2.675, 2, "-2.67"},
        {-0.004, 2, "-0.00"},
        {-0.006, 2, "-0.01"},
        {999.995, 2, "1000.00"}, // stored just above 999.995
        {1e15 + 0.125, 3, "1000000000000000.125"},
        {kDenormMin, 2, "0.00"},
        {-kInf, 2, "-INF"},
        {std::numeric_limits<double>::quiet_NaN(), 2, "+NAN"},
        {-std::numeric_limits<double>::quiet_NaN(), 3, "-NAN"},
        {std::numeric_limits<double>::signaling_NaN(), 2, "+NAN"},
        {std::bit_cast<double>(uint64_t{0xfff0'0000'0008'0000}), 2, "-NAN"}, // signalling
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FormatNumber(c.value, c.decimals), c.text);
    }
}

TEST(FormatNumber, LargeValues) {
    const std::vector<FormatCase> cases = {
        {1e19, 2, "10000000000000000000.00"},
        // 18446744073709551616: rounded at the 19th digit, then zeros.
        {std::ldexp(1.0, 64), 3, "18446744073709551620.000"},
        {-std::ldexp(1.0, 70), 3, "-1180591620717411303000.000"},
        // The largest double below 1e40 still has all its integer digits.
        {std::nextafter(1e40, 0.0), 2, "9999999999999999095000000000000000000000.00"},
        {1e40, 2, "1.000000000000000030000000000000000000000e+40"},
        {-1e40, 3, "-1.000000000000000030000000000000000000000e+40"},
        {1.5e300, 2, "1.500000000000000079000000000000000000000e+300"},
        {kMax, 3, "1.797693134862315708000000000000000000000e+308"},
        {-kMax, 2, "-1.797693134862315708000000000000000000000e+308"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FormatNumber(c.value, c.decimals), c.text);
    }
}

TEST(FormatNumber, AlwaysShorterThanFifty) {
    const double values[] = {kMax,
                             -kMax,
                             std::nextafter(1e40, 0.0),
                             -std::nextafter(1e40, 0.0),
                             -1e39,
                             -kDenormMin,
                             -std::numeric_limits<double>::quiet_NaN(),
                             -kInf};
    for (const double v : values) {
        for (const int decimals : {2, 3}) {
            const std::string text = FormatNumber(v, decimals);
            EXPECT_LT(text.size(), 50U) << text;
        }
    }
}

// Both conversions are quiet: whatever the text or value, a signalling NaN
// included, they raise none of the invalid, division-by-zero and overflow
// flags. (The form detects its faults by checked arithmetic, fault.h, not by
// these flags; a conversion that set them would still be a fault of its own.)
TEST(NumberText, RaisesNoFloatingPointFault) {
    constexpr int kFaults = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;
    for (const char* text : {"1e400", "-1.7976931348623159e308", "1e-400", "2.4703282292062327e-324", "+NAN", "-NAN",
                             "-INF", "1e99999", "123456789012345678901234e-340"}) {
        std::feclearexcept(FE_ALL_EXCEPT);
        ReadNumber(text);
        EXPECT_EQ(std::fetestexcept(kFaults), 0) << text;
    }
    // A signalling NaN too (found by the fuzzer: a comparison raised "invalid").
    const auto signalling = std::bit_cast<double>(uint64_t{0xfff0'0000'0008'0000});
    for (const double v : {std::numeric_limits<double>::quiet_NaN(), signalling, -kInf, kMax, -kDenormMin, 1e40}) {
        std::feclearexcept(FE_ALL_EXCEPT);
        FormatNumber(v, 2);
        EXPECT_EQ(std::fetestexcept(kFaults), 0) << v;
    }
}

// A text of at most 15 significant digits names one double and no other
// such text: reading it and writing it with its own decimals gives it back,
// character for character. The texts are made here digit by digit, so the
// expectation is the text itself, not another reading of the same value.
TEST(NumberText, RoundTrip) {
    const std::uint64_t seed = 20240611;
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937_64 random(seed);
    for (int i = 0; i < 4000; ++i) {
        const int decimals = 2 + i % 2;
        const int digits = std::uniform_int_distribution<int>(decimals + 1, 15)(random);
        std::string text = i % 3 == 0 ? "-" : "";
        for (int d = 0; d < digits; ++d) {
            const int low = (d == 0 && digits > decimals + 1) ? 1 : 0; // no leading zero
            text += char('0' + std::uniform_int_distribution<int>(low, 9)(random));
            if (d == digits - decimals - 1) {
                text += '.';
            }
        }
        ASSERT_EQ(FormatNumber(ReadNumber(text), decimals), text);
    }
}

// The process locale (German: decimal comma) changes neither direction.
TEST(NumberText, IndependentOfLocale) {
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    // A German locale by its name on Linux, and on Windows.
    const char* german = nullptr;
    for (const char* name : {"de_DE.UTF-8", "German_Germany.1252"}) {
        if (std::setlocale(LC_ALL, name) != nullptr) {
            german = name;
            break;
        }
    }
    if (german == nullptr) {
        GTEST_SKIP() << "no German locale is installed";
    }
    // MinGW's C++ library has no named C++ locales: the C locale serves there.
    std::optional<std::locale> previousGlobal;
    try {
        previousGlobal = std::locale::global(std::locale(german));
    } catch (const std::runtime_error&) {
    }

    EXPECT_EQ(ReadNumber("0.12"), 0.12);
    EXPECT_EQ(ReadNumber("7,18"), 7.0);
    EXPECT_EQ(ReadNumber("1.234,5"), 1.234);
    EXPECT_EQ(FormatNumber(0.125, 2), "0.12");
    EXPECT_EQ(FormatNumber(1234567.0625, 3), "1234567.062");
    EXPECT_EQ(FormatNumber(1e40, 2), "1.000000000000000030000000000000000000000e+40");

    if (previousGlobal)
        std::locale::global(*previousGlobal);
    std::setlocale(LC_ALL, previous.c_str());
}

} // namespace
