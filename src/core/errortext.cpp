// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
#include "errortext.h"

namespace lumivar {

std::string ErrorBoxText(std::string_view message) {
    std::string text(message);
    // In UTF-8 every byte of a character beyond ASCII sorts after ".".
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.')
        text += '.';
    return text;
}

std::string FaultCaption(FaultKind kind, std::string_view programFileName) {
    if (kind == FaultKind::PowOverflow && !programFileName.empty())
        return std::string(programFileName);
    return std::string(kAppTitle);
}

std::string FaultBoxText(FaultKind kind, std::string_view message) {
    if (kind == FaultKind::PowOverflow)
        return std::string(message);
    return ErrorBoxText(message);
}

} // namespace lumivar
