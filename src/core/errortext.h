// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// What the error box says, and under which caption, the same in every window.
// The window only shows the box.
#pragma once

#include "fault.h"

#include <string>
#include <string_view>

namespace lumivar {

// The title of the application and the caption of its error box.
inline constexpr char kAppTitle[] = "Lumivar";

// The error box's text for a message: a full stop is added when the message
// is not empty and its last character sorts after "." (a letter, a digit, a
// colon, anything beyond ASCII); "." "!" ")" or a blank at the end stay so.
std::string ErrorBoxText(std::string_view message);

// The caption of a fault's box: kAppTitle, except for the overflowing power,
// which the runtime reports under the name of the program file (without its
// folder, as the window passes it; kAppTitle when the window knows none).
std::string FaultCaption(FaultKind kind, std::string_view programFileName);

// The text of a fault's box from its message in the window's language: a
// floating-point fault with the full stop of ErrorBoxText, the overflowing
// power as the runtime's report, as it is.
std::string FaultBoxText(FaultKind kind, std::string_view message);

} // namespace lumivar
