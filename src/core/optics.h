// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// The optical formulas of the calculator: thin lens, angle of view and depth
// of field. Every length is in millimetres, angles in degrees, the factor
// (object size : image size) and the f-number are plain numbers.
//
// None of the functions checks its preconditions: callers pass only values
// they have found greater than zero. The arithmetic is checked, though, so
// absurd inputs (infinities, values near the limits of a double) raise a
// FloatingPointFault instead of producing garbage.
#pragma once

namespace lumivar {

// Result of FaktorAusDistanz when the distance is shorter than four focal lengths.
inline constexpr double KeineLoesung = -1.0;

// Factor from object size G and image size B.
double FaktorAusGroessen(double G, double B);

// Factor from distance d (object to image) and focal length f; never below 1,
// or KeineLoesung. When the square of d/f - 2 overflows, the squaring reports
// it in *squareOverflowed (the runtime's "pow: OVERFLOW error") and the
// computation goes on with an infinite square.
double FaktorAusDistanz(double d, double f, bool* squareOverflowed = nullptr);

// Distance (object to image) from focal length f and factor m.
double DistanzAusFaktor(double f, double m);

// Image size from object size G and factor m.
double BildGroesseAusFaktor(double G, double m);

// Full angle of view across image dimension B at focal length f, in degrees.
double Bildwinkel(double B, double f);

// Circle of confusion: one fifteen-hundredth of the image dimension B.
double Zerstreuungskreis(double B);

// Hyperfocal distance for focal length f, f-number N, circle of confusion c.
double HyperfokaleDistanz(double f, double N, double c);

// Near and far limit of the depth of field at distance d; the far limit is
// +infinity from d >= H + f on.
double MinDistanz(double d, double H, double f);
double MaxDistanz(double d, double H, double f);

} // namespace lumivar
