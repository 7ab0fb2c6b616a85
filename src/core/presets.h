// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// The sensor formats of the image-size box's context menu: eight formats,
// each with its width, height and diagonal. The captions are the German ones
// the menu shows; the texts are what choosing an entry writes into the box.
#pragma once

#include <array>
#include <span>
#include <string_view>

namespace lumivar {

struct PresetItem {
    std::string_view name;    // component name, e.g. "Breite36mm"
    std::string_view caption; // e.g. "Breite (36mm)"
    std::string_view text;    // e.g. "36"
};

struct PresetFormat {
    std::string_view name;           // component name, e.g. "Kleinbild1"
    std::string_view caption;        // e.g. "Kleinbild"
    std::array<PresetItem, 3> items; // width, height, diagonal
};

// The eight formats in menu order, top to bottom.
std::span<const PresetFormat> PresetFormats();

// The entry of that component name, or nullptr.
const PresetItem* FindPreset(std::string_view itemName);

} // namespace lumivar
