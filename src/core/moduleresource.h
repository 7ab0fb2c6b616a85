// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// Reads a resource out of the bytes of a Windows module file (a PE file, as
// the language modules are), without the system's loader: nothing of the
// file is mapped or run, and every read is checked against the file's own
// size, so a truncated or tampered module is refused, never read past.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace lumivar {

inline constexpr std::uint16_t kResourceTypeRcData = 10; // RT_RCDATA

// The data of the resource of `type` named `name` (letters compared without
// case, as the system's loader compares them; its first language), or
// nothing when the file is no module, has no such resource, or any part of
// the way to the data or the data itself lies outside the file.
std::optional<std::string_view> FindModuleResource(std::string_view file, std::string_view name,
                                                   std::uint16_t type = kResourceTypeRcData);

} // namespace lumivar
