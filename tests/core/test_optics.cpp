// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
#include "fault.h"
#include "optics.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace lumivar {
namespace {

// Checks the optics formulas against worked values, using tight tolerances, or exact equality
// where the result should be exact. Factor and distance are tested as inverses, and the
// depth-of-field checks feed one circle of confusion and one hyperfocal distance into both limits.
// The last test covers inputs beyond the range of a double, which either raise a fault or set an
// overflow flag.
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(Optics, FactorFromSizesAndImageSizeFromFactor) {
    EXPECT_NEAR(FaktorAusGroessen(500, 36), 13.888888888888889, 1e-12);
    EXPECT_NEAR(BildGroesseAusFaktor(500, 17.94), 27.870680044593087, 1e-12);
}

TEST(Optics, FactorFromDistance) {
    EXPECT_NEAR(FaktorAusDistanz(1000, 50), 17.944271909999159, 1e-12);
    EXPECT_EQ(FaktorAusDistanz(200, 50), 1.0); // 1:1, the discriminant is exactly 0
    EXPECT_EQ(FaktorAusDistanz(225, 50), 2.0); // the larger root, never 0.5
    EXPECT_NEAR(FaktorAusDistanz(605, 50), 10.0, 1e-12);
    // With focal length 50 the shortest solvable distance is 200, four focal lengths, so even 199
    // has no solution.
    EXPECT_EQ(FaktorAusDistanz(100, 50), KeineLoesung);
    EXPECT_EQ(FaktorAusDistanz(199, 50), KeineLoesung);
}

TEST(Optics, DistanceFromFactorIsTheInverse) {
    EXPECT_DOUBLE_EQ(DistanzAusFaktor(50, 10), 605);
    EXPECT_DOUBLE_EQ(DistanzAusFaktor(50, 1), 200);
    // Factors 0.5 and 2 share a distance: 50 * (2 + 2 + 0.5) = 225. Going back from a distance
    // therefore recovers only factors of 1 or more.
    EXPECT_DOUBLE_EQ(DistanzAusFaktor(50, 0.5), 225);
    EXPECT_DOUBLE_EQ(DistanzAusFaktor(50, 2), 225);
    for (double d : {200.0, 250.0, 1000.0, 5000.0, 1e7})
        EXPECT_NEAR(DistanzAusFaktor(50, FaktorAusDistanz(d, 50)), d, d * 1e-12) << d;
}

TEST(Optics, AngleOfView) {
    EXPECT_NEAR(Bildwinkel(36, 50), 39.5977527, 1e-7);
    EXPECT_NEAR(Bildwinkel(36, 18), 90.0, 1e-12);
    EXPECT_NEAR(Bildwinkel(43.27, 50), 46.7962, 1e-4);
    EXPECT_NEAR(Bildwinkel(36, 1e-9), 180.0, 1e-6);
}

TEST(Optics, DepthOfField) {
    const double c = Zerstreuungskreis(43.27);
    EXPECT_NEAR(c, 0.0288466, 1e-7);
    const double H = HyperfokaleDistanz(50, 8, c);
    EXPECT_NEAR(H / 1000, 10.8831407, 1e-7);
    EXPECT_NEAR(MinDistanz(5000, H, 50) / 1000, 3.436823, 1e-6);
    EXPECT_NEAR(MaxDistanz(5000, H, 50) / 1000, 9.1714837, 1e-7);
    // H + 50 is about 10933.14, so 10933 lies just short of the boundary and the far limit is
    // about 845 km.
    EXPECT_NEAR(MaxDistanz(10933, H, 50) / 1e6, 845.401854, 1e-5); // still finite
    EXPECT_EQ(MaxDistanz(11000, H, 50), kInf);
    EXPECT_EQ(MaxDistanz(H + 50, H, 50), kInf); // the boundary counts as infinite
}

// Absurd inputs fault instead of producing garbage.
TEST(Optics, FaultsOnAbsurdInputs) {
    // Turns the outcome into an int: the fault's kind, or -1 when nothing is thrown. Other
    // exception types pass through.
    auto kindOf = [](auto&& f) {
        try {
            f();
        } catch (const FloatingPointFault& fault) {
            return static_cast<int>(fault.kind());
        }
        return -1;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(kindOf([] { FaktorAusGroessen(kInf, kInf); }), static_cast<int>(FaultKind::InvalidOperation));
    EXPECT_EQ(kindOf([&] { FaktorAusGroessen(nan, 1); }), static_cast<int>(FaultKind::InvalidOperation));
    EXPECT_EQ(kindOf([] { FaktorAusGroessen(1e300, 1e-300); }), static_cast<int>(FaultKind::Overflow));
    // f-number times circle of confusion underflows to 0.
    EXPECT_EQ(kindOf([] { HyperfokaleDistanz(50, 1e-300, 1e-300); }), static_cast<int>(FaultKind::DivisionByZero));
    // The squaring overflows without a fault: it is reported, and the factor is infinite.
    bool overflowed = false;
    EXPECT_EQ(FaktorAusDistanz(kInf, 50, &overflowed), kInf);
    EXPECT_TRUE(overflowed);
    // Cleared so that the next check cannot pass on the flag left by the previous call.
    overflowed = false;
    // The distance is finite, but its square, 1e320, exceeds the largest double, about 1.8e308.
    EXPECT_EQ(FaktorAusDistanz(1e160, 50, &overflowed), kInf);
    EXPECT_TRUE(overflowed);
}

} // namespace
} // namespace lumivar
