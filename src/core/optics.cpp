// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
#include "optics.h"

#include "fault.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace lumivar {

// Computes each result in Checked arithmetic and unwraps it with value() at the end, so a fault
// surfaces inside the formula that caused it.
double FaktorAusGroessen(double G, double B) {
    return (Checked(G) / B).value();
}

double FaktorAusDistanz(double d, double f, bool* squareOverflowed) {
    // With k = d/f - 2 the lens equation becomes m + 1/m = k, whose larger root is taken below.
    // For d = 450 and f = 100, k is 2.5, disc 2.25 and the factor 2; DistanzAusFaktor(100, 2)
    // leads back to 450.
    const Checked k = Checked(d) / f - 2.0;
    // The square is the power function's, which reports an overflow as a math
    // error rather than a floating-point fault and returns infinity.
    const double square = k.value() * k.value();
    if (std::isinf(square) && squareOverflowed)
        *squareOverflowed = true;
    const Checked disc = Checked(square) - 4.0;
    if (disc > 0.0)
        return ((k + Sqrt(disc)) * 0.5).value();
    if (disc == 0.0)
        return (k * 0.5).value();
    return KeineLoesung;
}

double DistanzAusFaktor(double f, double m) {
    const Checked mc = m;
    return ((mc + 1.0) * f + ((mc + 1.0) / mc) * f).value();
}

double BildGroesseAusFaktor(double G, double m) {
    return (Checked(G) / m).value();
}

double Bildwinkel(double B, double f) {
    const Checked q = Checked(B) / (Checked(2.0) * f);
    // Atan gives half the angle in radians; 360/pi doubles it and converts to degrees. B = 36 and
    // f = 18 give 90.
    return (Atan(q) * 360.0 * (1.0 / std::numbers::pi)).value();
}

double Zerstreuungskreis(double B) {
    return (Checked(B) * (1.0 / 1500.0)).value();
}

double HyperfokaleDistanz(double f, double N, double c) {
    const Checked fc = f;
    return ((fc * fc) / (Checked(N) * c) + fc).value();
}

double MinDistanz(double d, double H, double f) {
    const Checked dc = d;
    return ((dc * H) / ((Checked(H) + dc) - f)).value();
}

double MaxDistanz(double d, double H, double f) {
    const Checked dc = d;
    const Checked den = (Checked(H) - dc) + f;
    // A zero or negative denominator must not reach the division.
    if (den > 0.0)
        return ((dc * H) / den).value();
    return std::numeric_limits<double>::infinity();
}

} // namespace lumivar
