// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
#include "language.h"

#include <algorithm>

namespace lumivar {

// Builds the ordered list of module codes to try, most specific first: an empty override with
// "DEA" gives "DEA", then "DE".
std::vector<std::string> LanguageCodes(std::string_view override, std::string_view abbreviation) {
    std::vector<std::string> codes;
    if (override == kGermanCode)
        return codes;
    const auto add = [&codes](std::string_view code) {
        // The explicit length 4 keeps the NUL in the set; a plain literal would end before it.
        if (code.empty() || code.find_first_of(std::string_view("/\\:\0", 4)) != std::string_view::npos)
            return;
        if (std::find(codes.begin(), codes.end(), code) == codes.end())
            codes.emplace_back(code);
    };
    add(override);
    add(abbreviation);
    add(abbreviation.substr(0, 2));
    return codes;
}

} // namespace lumivar
