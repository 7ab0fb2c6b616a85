// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// The seed of a randomised test: a fixed one unless LUMIVAR_SEED asks for
// another, so that every run, CI's included, repeats the last one. The test
// prints the seed it took.
//   LUMIVAR_SEED unset or empty   the test's own fixed seed
//   LUMIVAR_SEED=N                N (decimal, or 0x... hexadecimal)
//   LUMIVAR_SEED=random           a random seed, for a run that explores
// Any other value ends the test program with a message.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string_view>

namespace lumivar::test {

inline std::uint64_t TestSeed(std::uint64_t fixed) {
    const char* text = std::getenv("LUMIVAR_SEED");
    if (text == nullptr || *text == '\0')
        return fixed;
    if (std::string_view(text) == "random") {
        std::random_device device;
        return (std::uint64_t{device()} << 32U) ^ device();
    }
    char* end = nullptr;
    errno = 0;
    const unsigned long long seed = std::strtoull(text, &end, 0);
    if (errno != 0 || end == text || *end != '\0' || *text == '-') {
        std::fprintf(stderr, "LUMIVAR_SEED is \"%s\": a number, or random\n", text);
        std::exit(2);
    }
    return seed;
}

} // namespace lumivar::test
