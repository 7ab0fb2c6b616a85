// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// The form on arbitrary user actions: the input bytes choose a sequence of
// typed texts (digits, ".", ",", "e", "+", "-", "INF", "NAN"), keys, deletes,
// the three buttons and the 24 presets; the invariants of the random-walk
// test are checked after every event. The lowest bit of the first byte picks
// ordinary texts only (which must never fault) or the full alphabet.
//
// A finding prints the broken invariant and the actions as lumivar-session
// input, then aborts.
#include "formwalk.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>

namespace {

class FuzzSource {
public:
    explicit FuzzSource(FuzzedDataProvider& data) : data_(data) {}
    int Pick(int n) { return data_.ConsumeIntegralInRange<int>(0, n - 1); }

private:
    FuzzedDataProvider& data_;
};

constexpr int kMaxActions = 256;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const auto alphabet = (data[0] & 1) != 0 ? lumivar::walk::Alphabet::Wild : lumivar::walk::Alphabet::Plain;
    FuzzedDataProvider provider(data + 1, size - 1);
    FuzzSource source(provider);
    lumivar::walk::Walker walker(alphabet);
    for (int i = 0; i < kMaxActions && provider.remaining_bytes() > 0; ++i) {
        if (!walker.Run(lumivar::walk::MakeAction(source, alphabet))) {
            std::fprintf(stderr, "broken invariant: %s\n", walker.Failure().c_str());
            std::abort();
        }
    }
    return 0;
}
