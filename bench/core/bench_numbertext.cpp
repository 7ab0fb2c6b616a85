// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// Number text against the standard conversions it is measured by:
// ReadNumber against std::from_chars, FormatNumber against std::to_chars.
#include "numbertext.h"

#include <array>
#include <benchmark/benchmark.h>
#include <charconv>
#include <string>
#include <string_view>

namespace {

// What the boxes typically hold.
constexpr std::array<std::string_view, 10> kShortTexts = {"37.97", "0.523", "1.5", "50",       "2.675",
                                                          "36",    "24",    "8",   "1234.567", "0.00123"};
// Full-length numbers that leave the exact fast path.
constexpr std::array<std::string_view, 6> kLongTexts = {"0.12345678901234567",     "3.141592653589793e-100",
                                                        "2.2250738585072014e-308", "1.7976931348623157e308",
                                                        "12345678901234567890",    "9007199254740993.0001"};

// 0.125 is an exact tie at two decimals, while 2.675 is stored slightly below its written value,
// so rounding meets both cases.
constexpr std::array<double, 10> kValues = {37.973665961, 0.5231, 1.5,    50.0,   2.675,
                                            0.125,        24.0,   8.0001, 1234.5, 0.00123};
// FormatNumber changes form at 1e40: the first two values print as plain digits, the last two with
// an exponent.
constexpr std::array<double, 4> kLargeValues = {1.1805916207174113e21, 9.87654321e35, 1e40, 1.7976931348623157e308};

// N is deduced from the array, so one iteration is a full pass over the set, and DoNotOptimize
// keeps each unused result from being dropped.
template <size_t N> void ReadAll(benchmark::State& state, const std::array<std::string_view, N>& texts) {
    for (auto _ : state) {
        for (const auto text : texts) {
            benchmark::DoNotOptimize(lumivar::ReadNumber(text));
        }
    }
    // Counts numbers rather than passes: 1000 iterations over the 10 short texts report 10000
    // items, which keeps sets of different sizes comparable.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * N));
}

template <size_t N> void FromCharsAll(benchmark::State& state, const std::array<std::string_view, N>& texts) {
    for (auto _ : state) {
        for (const auto text : texts) {
            // from_chars leaves its target untouched on failure, so the start value keeps the
            // result defined without checking the error code.
            double value = 0;
            std::from_chars(text.data(), text.data() + text.size(), value);
            benchmark::DoNotOptimize(value);
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * N));
}

template <size_t N> void FormatAll(benchmark::State& state, const std::array<double, N>& values) {
    // Needs a registration with Arg, which supplies range(0).
    const int decimals = static_cast<int>(state.range(0));
    for (auto _ : state) {
        for (const double value : values) {
            benchmark::DoNotOptimize(lumivar::FormatNumber(value, decimals));
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * N));
}

template <size_t N>
void ToCharsAll(benchmark::State& state, const std::array<double, N>& values, std::chars_format format, int precision) {
    // Shared by all conversions, so no allocation is timed. Even the largest double in fixed form
    // with 3 decimals, 309 + 1 + 3 = 313 characters, fits.
    std::array<char, 400> buffer{};
    for (auto _ : state) {
        for (const double value : values) {
            auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, format, precision);
            benchmark::DoNotOptimize(result.ptr);
            // The text itself is never read, so the clobber makes the compiler treat the buffer
            // writes as needed.
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * N));
}

void BM_ReadNumber_Short(benchmark::State& state) {
    ReadAll(state, kShortTexts);
}
void BM_FromChars_Short(benchmark::State& state) {
    FromCharsAll(state, kShortTexts);
}
void BM_ReadNumber_Long(benchmark::State& state) {
    ReadAll(state, kLongTexts);
}
void BM_FromChars_Long(benchmark::State& state) {
    FromCharsAll(state, kLongTexts);
}

void BM_FormatNumber(benchmark::State& state) {
    FormatAll(state, kValues);
}
void BM_ToChars_Fixed(benchmark::State& state) {
    // Takes the same argument as BM_FormatNumber, so both sides round to equal decimals.
    ToCharsAll(state, kValues, std::chars_format::fixed, static_cast<int>(state.range(0)));
}
void BM_FormatNumber_Large(benchmark::State& state) {
    FormatAll(state, kLargeValues);
}
void BM_ToChars_Scientific(benchmark::State& state) {
    // One digit before the point and 18 after make 19 significant digits, the limit FormatNumber
    // keeps to.
    ToCharsAll(state, kLargeValues, std::chars_format::scientific, 18);
}

} // namespace

BENCHMARK(BM_ReadNumber_Short);
BENCHMARK(BM_FromChars_Short);
BENCHMARK(BM_ReadNumber_Long);
BENCHMARK(BM_FromChars_Long);
// Each Arg is a run of its own, here with 2 and then 3 decimals.
BENCHMARK(BM_FormatNumber)->Arg(2)->Arg(3);
BENCHMARK(BM_ToChars_Fixed)->Arg(2)->Arg(3);
BENCHMARK(BM_FormatNumber_Large)->Arg(2);
// No Arg, as the precision is fixed in the function.
BENCHMARK(BM_ToChars_Scientific);

BENCHMARK_MAIN();
