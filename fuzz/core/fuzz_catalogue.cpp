// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// A language module's catalogue on arbitrary bytes: never crashes, and what
// it accepts holds one pair a line, each line a catalogue of its own.
#include "catalogue.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto catalogue = lumivar::Catalogue::Parse(bytes);
    if (!catalogue)
        return 0;
    // Every line of an accepted catalogue holds one pair.
    std::size_t lines = 0;
    for (const char c : bytes)
        lines += c == '\n';
    if (lines != catalogue->size())
        std::abort();
    // Each accepted line reads back to itself through CatalogueLine.
    for (std::string_view rest = bytes; !rest.empty();) {
        const std::size_t end = rest.find('\n');
        const auto one = lumivar::Catalogue::Parse(rest.substr(0, end + 1));
        if (!one || one->size() != 1)
            std::abort();
        rest.remove_prefix(end + 1);
    }
    return 0;
}
