// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// Seeded random walks over the form: 2 x 200 sessions of 500 actions of random typing,
// deleting, buttons and presets, with the invariants of formwalk.h checked
// after every event. A failure prints the seed and the walk as
// lumivar-session input. The walks start from fixed seeds, printed;
// LUMIVAR_SEED=N starts them from N instead, LUMIVAR_SEED=random anywhere.
#include "formwalk.h"
#include "testseed.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <iostream>
#include <random>

namespace lumivar::walk {
namespace {

class RandomSource {
public:
    explicit RandomSource(std::uint64_t seed) : engine_(seed) {}
    int Pick(int n) { return static_cast<int>(engine_() % static_cast<std::uint64_t>(n)); }

private:
    std::mt19937_64 engine_;
};

struct WalkTotals {
    std::uint64_t events = 0;
    std::uint64_t faultEvents = 0;
};

// Walks `seeds` fresh forms for `actions` actions each, from the seed
// LUMIVAR_SEED gives, else `firstSeed`.
WalkTotals Walk(Alphabet alphabet, std::uint64_t fixedFirstSeed, int seeds, int actions) {
    const std::uint64_t firstSeed = lumivar::test::TestSeed(fixedFirstSeed);
    std::cout << "random walk: seeds " << firstSeed << " to " << firstSeed + static_cast<std::uint64_t>(seeds) - 1
              << " (LUMIVAR_SEED=" << firstSeed << " repeats them)\n";
    WalkTotals totals;
    for (std::uint64_t seed = firstSeed; seed < firstSeed + static_cast<std::uint64_t>(seeds); ++seed) {
        RandomSource source(seed);
        Walker walker(alphabet);
        for (int i = 0; i < actions; ++i) {
            if (!walker.Run(MakeAction(source, alphabet))) {
                ADD_FAILURE() << "seed " << seed << ", action " << i << ": " << walker.Failure();
                return totals;
            }
        }
        totals.events += walker.Events();
        totals.faultEvents += walker.FaultEvents();
    }
    return totals;
}

constexpr int kSeeds = 200;
constexpr int kActionsPerSeed = 500;

TEST(RandomWalk, OrdinaryInputNeverFaultsAndKeepsTheInvariants) {
    const WalkTotals totals = Walk(Alphabet::Plain, 1, kSeeds, kActionsPerSeed);
    EXPECT_GT(totals.events, std::uint64_t{kSeeds} * kActionsPerSeed);
}

TEST(RandomWalk, WildInputIsReportedAndKeepsTheInvariants) {
    const WalkTotals totals = Walk(Alphabet::Wild, 1'000'001, kSeeds, kActionsPerSeed);
    EXPECT_GT(totals.events, std::uint64_t{kSeeds} * kActionsPerSeed);
    // The walk reaches the fault paths, or it would prove little about them.
    EXPECT_GT(totals.faultEvents, totals.events / 100);
}

// Found by the form fuzzer: a focal length of a hundred and more digits is no
// ordinary input but an absurd magnitude. Its square overflows, and the fault
// is reported and breaks nothing.
TEST(RandomWalk, HugeFocalLengthFaultsCleanly) {
    Walker walker(Alphabet::Wild);
    Action preset{Action::Preset, "Hhe88mm", "", 1};
    Action fNumber{Action::Type, "EditBlende", "543,775", 1};
    Action focalLength{Action::Type, "EditBrennweite", std::string(160, '5'), 1};
    for (const Action& action : {preset, fNumber, focalLength})
        ASSERT_TRUE(walker.Run(action)) << walker.Failure();
    EXPECT_EQ(walker.FaultEvents(), 1U);
}

TEST(RandomWalk, FormattedNumberTexts) {
    EXPECT_TRUE(IsFormattedNumber("0.12", 2));
    EXPECT_TRUE(IsFormattedNumber("-3.437", 3));
    EXPECT_TRUE(IsFormattedNumber("+INF", 3));
    EXPECT_TRUE(IsFormattedNumber(FormatNumber(1e300, 2), 2));
    EXPECT_TRUE(IsFormattedNumber(FormatNumber(1180591620717411303424.0, 2), 2));
    EXPECT_TRUE(IsFormattedNumber(FormatNumber(9.99e39, 3), 3));
    EXPECT_FALSE(IsFormattedNumber("+NAN", 2));
    EXPECT_FALSE(IsFormattedNumber("0.125", 2));
    EXPECT_FALSE(IsFormattedNumber("00.12", 2));
    EXPECT_FALSE(IsFormattedNumber(".12", 2));
    EXPECT_FALSE(IsFormattedNumber("1.2e+40", 2));
    EXPECT_FALSE(IsFormattedNumber("", 2));
}

} // namespace
} // namespace lumivar::walk
