// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// Language modules made by the tests: the bytes of a resource-only Windows
// module with the given RCDATA resources, laid out as a linker lays it out,
// and the places in it that a test tampers with.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace lumivar::test {

// A resource-only module as the resource compiler and linker lay it out: a
// DOS stub header, the PE headers of a 64-bit image with one section, .rsrc
// at 0x1000 in memory and 0x200 in the file, holding the directory of type
// RCDATA, one named entry per resource, one language each.
struct Built {
    std::string file;
    std::size_t dataEntry = 0; // in the file: the first resource's data entry
    std::size_t nameEntry = 0; // the first name entry of the type directory
    std::size_t dataEnd = 0;   // the end of the last resource's data
};

constexpr std::size_t kHeader = 0x40;         // "PE\0\0"
constexpr std::size_t kOptional = 0x58;       // the optional header
constexpr std::size_t kSectionTable = 0x148;  // after 240 bytes of optional header
constexpr std::size_t kSection = 0x200;       // .rsrc in the file
constexpr std::uint32_t kSectionRva = 0x1000; // .rsrc in memory

inline void Put(std::string& to, std::size_t at, std::uint64_t value, int bytes) {
    if (to.size() < at + std::size_t(bytes))
        to.resize(at + std::size_t(bytes), '\0');
    for (int i = 0; i < bytes; ++i)
        to[at + std::size_t(i)] = char((value >> (8 * i)) & 0xFF);
}

inline Built BuildModule(const std::vector<std::pair<std::string, std::string>>& resources) {
    const std::size_t n = resources.size();
    std::string rsrc;
    // Root: one id entry, RCDATA, to the type directory at 24.
    Put(rsrc, 14, 1, 2);
    Put(rsrc, 16, 10, 4);
    Put(rsrc, 20, 0x80000000U | 24, 4);
    const std::size_t names = 24, languages = names + 16 + 8 * n, entries = languages + 24 * n,
                      strings = entries + 16 * n;
    Put(rsrc, names + 12, n, 2);
    std::size_t at = strings;
    std::vector<std::size_t> nameAt;
    for (const auto& [name, data] : resources) {
        nameAt.push_back(at);
        Put(rsrc, at, name.size(), 2);
        for (std::size_t i = 0; i < name.size(); ++i)
            Put(rsrc, at + 2 + 2 * i, std::uint8_t(name[i]), 2);
        at += 2 + 2 * name.size();
    }
    for (std::size_t i = 0; i < n; ++i) {
        at = (at + 3) & ~std::size_t(3);
        Put(rsrc, names + 16 + 8 * i, 0x80000000U | nameAt[i], 4);
        Put(rsrc, names + 20 + 8 * i, 0x80000000U | (languages + 24 * i), 4);
        Put(rsrc, languages + 24 * i + 14, 1, 2);
        Put(rsrc, languages + 24 * i + 16, 0x409, 4);
        Put(rsrc, languages + 24 * i + 20, entries + 16 * i, 4);
        Put(rsrc, entries + 16 * i, kSectionRva + at, 4);
        Put(rsrc, entries + 16 * i + 4, resources[i].second.size(), 4);
        rsrc.resize(at);
        rsrc += resources[i].second;
        at = rsrc.size();
    }
    std::string file = "MZ";
    Put(file, 0x3C, kHeader, 4);
    file.resize(kHeader);
    file += std::string("PE\0\0", 4);
    Put(file, kHeader + 4, 0x8664, 2);
    Put(file, kHeader + 6, 1, 2);
    Put(file, kHeader + 20, kSectionTable - kOptional, 2);
    Put(file, kOptional, 0x20B, 2);
    Put(file, kOptional + 108, 16, 4);
    Put(file, kOptional + 112 + 16, kSectionRva, 4);
    Put(file, kOptional + 112 + 20, rsrc.size(), 4);
    file.resize(kSectionTable);
    file += ".rsrc";
    Put(file, kSectionTable + 8, rsrc.size(), 4);
    Put(file, kSectionTable + 12, kSectionRva, 4);
    Put(file, kSectionTable + 16, rsrc.size(), 4);
    Put(file, kSectionTable + 20, kSection, 4);
    file.resize(kSection);
    file += rsrc;
    return {file, kSection + entries, kSection + names + 16, file.size()};
}

} // namespace lumivar::test
