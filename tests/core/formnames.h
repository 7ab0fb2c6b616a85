// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// The calculator's buttons by their component names, for the programs whose
// input names them (the session program, the random walk).
#pragma once

#include "form.h"

#include <optional>
#include <string_view>
#include <utility>

namespace lumivar {

inline constexpr std::pair<std::string_view, TButton> kButtonNames[] = {
    {"ButtonRechneVergr", TButton::ButtonRechneVergr},
    {"ButtonRechneDistanz", TButton::ButtonRechneDistanz},
    {"ButtonNeustart", TButton::ButtonNeustart},
};

inline std::optional<TButton> ButtonByName(std::string_view name) {
    for (const auto& [buttonName, button] : kButtonNames)
        if (buttonName == name)
            return button;
    return std::nullopt;
}

} // namespace lumivar
