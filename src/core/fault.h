// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// Floating-point faults of the calculator and the checked arithmetic that
// detects them.
//
// The calculator never turns on hardware floating-point traps: Qt and the
// libraries below it are not written for trapping arithmetic. Instead every
// operation of the form logic goes through `Checked`, which tests operands and
// result and throws `FloatingPointFault` for the three faults the calculator
// cares about. Underflow, denormals and inexact results pass silently.
#pragma once

#include <cmath>
#include <exception>

namespace lumivar {

enum class FaultKind {
    InvalidOperation, // a NaN computed or compared with, inf - inf, inf / inf, 0 * inf
    DivisionByZero,   // a finite non-zero value divided by zero
    Overflow,         // a finite operation with an infinite result
    PowOverflow,      // the square of the distance ratio overflowed (reported, not fatal)
};

// The German message of a fault, the one text of it in the program (the
// window translates it). The error box adds a full stop to the first three;
// PowOverflow gives "pow: OVERFLOW error", the runtime's report, shown as it is.
const char* FaultMessage(FaultKind kind) noexcept;

class FloatingPointFault : public std::exception {
public:
    explicit FloatingPointFault(FaultKind kind) noexcept : kind_(kind) {}
    FaultKind kind() const noexcept { return kind_; }
    const char* what() const noexcept override { return FaultMessage(kind_); }

private:
    FaultKind kind_;
};

[[noreturn]] void RaiseFault(FaultKind kind);

// A double whose arithmetic and ordering comparisons raise the calculator's
// floating-point faults. A double converts to it implicitly, so formulas read
// as they are written, in their order of operations; the way back is value().
class Checked {
public:
    constexpr Checked(double v = 0.0) noexcept : v_(v) {} // NOLINT: implicit on purpose
    constexpr double value() const noexcept { return v_; }

    friend Checked operator+(Checked a, Checked b) { return Arith(a.v_, b.v_, a.v_ + b.v_); }
    friend Checked operator-(Checked a, Checked b) { return Arith(a.v_, b.v_, a.v_ - b.v_); }
    friend Checked operator*(Checked a, Checked b) { return Arith(a.v_, b.v_, a.v_ * b.v_); }
    friend Checked operator/(Checked a, Checked b) {
        if (b.v_ == 0.0 && std::isfinite(a.v_) && a.v_ != 0.0)
            RaiseFault(FaultKind::DivisionByZero);
        return Arith(a.v_, b.v_, a.v_ / b.v_);
    }

    // Comparisons are signalling, as on the x87: a NaN on either side is a fault.
    friend bool operator>(Checked a, Checked b) { return Ordered(a, b), a.v_ > b.v_; }
    friend bool operator<(Checked a, Checked b) { return Ordered(a, b), a.v_ < b.v_; }
    friend bool operator>=(Checked a, Checked b) { return Ordered(a, b), a.v_ >= b.v_; }
    friend bool operator<=(Checked a, Checked b) { return Ordered(a, b), a.v_ <= b.v_; }
    friend bool operator==(Checked a, Checked b) { return Ordered(a, b), a.v_ == b.v_; }

private:
    static Checked Arith(double a, double b, double r) {
        if (std::isnan(r)) [[unlikely]]
            RaiseFault(FaultKind::InvalidOperation);
        if (std::isinf(r) && std::isfinite(a) && std::isfinite(b)) [[unlikely]]
            RaiseFault(FaultKind::Overflow);
        return r;
    }
    static void Ordered(Checked a, Checked b) {
        if (std::isnan(a.v_) || std::isnan(b.v_)) [[unlikely]]
            RaiseFault(FaultKind::InvalidOperation);
    }

    double v_;
};

// Square root and arctangent with the same fault rules.
Checked Sqrt(Checked x);
Checked Atan(Checked x);

} // namespace lumivar
