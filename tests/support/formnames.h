// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// The calculator's boxes by their component names (the buttons' are in
// controls.h), and its colours by theirs, for the tests and the programs whose
// input or output names them (the session program, the random walk, the
// window's tests).
#pragma once

#include "controls.h"
#include "form.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumivar {

// "clComputed", "clNoSolution", "clWhite" or "clWindow".
inline std::string ColorName(TColor color) {
    switch (color) {
    case TColor::clComputed:
        return "clComputed";
    case TColor::clNoSolution:
        return "clNoSolution";
    case TColor::clWhite:
        return "clWhite";
    case TColor::clWindow:
        return "clWindow";
    }
    return "?";
}

// The names of the form's boxes in its order, those that take user input or
// the result boxes (the names are string literals: they outlive the form).
inline std::vector<std::string_view> BoxNames(bool takesInput) {
    const TLumivarForm form;
    std::vector<std::string_view> names;
    for (const TEdit* edit : form.Edits())
        if (edit->Enabled() == takesInput)
            names.push_back(edit->Name());
    return names;
}

// The six boxes that take user input, and the four result boxes.
inline const std::vector<std::string_view>& InputBoxNames() {
    static const std::vector<std::string_view> names = BoxNames(true);
    return names;
}
inline const std::vector<std::string_view>& ResultBoxNames() {
    static const std::vector<std::string_view> names = BoxNames(false);
    return names;
}

} // namespace lumivar
