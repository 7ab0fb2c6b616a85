// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
#include "fault.h"

// Marks the messages for Qt Linguist, which reads this file for the English
// language module; the window translates them (context "Lumivar"). The core
// itself stays free of Qt.
#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(context, text) text
#endif

namespace lumivar {

const char* FaultMessage(FaultKind kind) noexcept {
    switch (kind) {
    case FaultKind::InvalidOperation:
        return QT_TRANSLATE_NOOP("Lumivar", "Ungültige Gleitkommaoperation");
    case FaultKind::DivisionByZero:
        return QT_TRANSLATE_NOOP("Lumivar", "Gleitkommadivision durch Null");
    case FaultKind::Overflow:
        return QT_TRANSLATE_NOOP("Lumivar", "Gleitkommaüberlauf");
    case FaultKind::PowOverflow:
        return QT_TRANSLATE_NOOP("Lumivar", "pow: OVERFLOW error");
    }
    return "";
}

void RaiseFault(FaultKind kind) {
    throw FloatingPointFault(kind);
}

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
