// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
#include "fault.h"

namespace lumivar {

const char* FaultMessage(FaultKind kind) noexcept {
    switch (kind) {
    case FaultKind::InvalidOperation:
        return "Ungültige Gleitkommaoperation";
    case FaultKind::DivisionByZero:
        return "Gleitkommadivision durch Null";
    case FaultKind::Overflow:
        return "Gleitkommaüberlauf";
    case FaultKind::PowOverflow:
        return "pow: OVERFLOW error";
    }
    return "";
}

void RaiseFault(FaultKind kind) { throw FloatingPointFault(kind); }

Checked Sqrt(Checked x) {
    if (std::isnan(x.value()) || x.value() < 0.0)
        RaiseFault(FaultKind::InvalidOperation);
    return std::sqrt(x.value());
}

Checked Atan(Checked x) {
    if (std::isnan(x.value()))
        RaiseFault(FaultKind::InvalidOperation);
    return std::atan(x.value());
}

} // namespace lumivar
