// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
#include "moduleimage.h"
#include "moduleresource.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace lumivar {
namespace {

using namespace test;

// Shared by the tests below. Each data text has to occur only once in the built file, because the
// truncation test finds where it ends by searching for it.
const std::vector<std::pair<std::string, std::string>> kResources = {{"TLUMIVARFORM", "Berechnen\tCalculate\n"},
                                                                     {"MESSAGES", "Fehler\tError\n"}};

TEST(ModuleResource, FindsEachNamedResource) {
    const Built module = BuildModule(kResources);
    EXPECT_EQ(FindModuleResource(module.file, "TLUMIVARFORM"), "Berechnen\tCalculate\n");
    EXPECT_EQ(FindModuleResource(module.file, "MESSAGES"), "Fehler\tError\n");
    // Letter case is ignored, but the whole name has to match: one letter less or more, as in the
    // next two checks, finds nothing.
    EXPECT_EQ(FindModuleResource(module.file, "messages"), "Fehler\tError\n"); // as the loader compares
    EXPECT_EQ(FindModuleResource(module.file, "MESSAGE"), std::nullopt);
    EXPECT_EQ(FindModuleResource(module.file, "MESSAGESX"), std::nullopt);
    // The type has to match as well as the name.
    EXPECT_EQ(FindModuleResource(module.file, "MESSAGES", 6), std::nullopt); // no string table
    EXPECT_EQ(FindModuleResource(module.file, ""), std::nullopt);
}

// A module cut anywhere: nothing is read beyond the cut (the copy is exactly
// that long, so a sanitizer sees any read past it), and a resource whose
// data the cut reaches is not found.
TEST(ModuleResource, TruncatedModuleIsNeverReadPast) {
    const Built module = BuildModule(kResources);
    // cut is the length that is kept, so the loop runs from an empty file to one that lacks only
    // its last byte.
    for (std::size_t cut = 0; cut < module.file.size(); ++cut) {
        const std::string truncated = module.file.substr(0, cut);
        for (const auto& [name, data] : kResources) {
            const auto found = FindModuleResource(truncated, name);
            const std::size_t end = module.file.find(data) + data.size();
            // At cut == end the last data byte is still there. If the 13 bytes of
            // "Fehler\tError\n" began at offset 100, a cut at 112 would lose the resource and one
            // at 113 would keep it. The resource that ends first must be found while the other is
            // still cut, so a lookup may not demand the complete file.
            if (cut < end) {
                EXPECT_EQ(found, std::nullopt) << name << " cut at " << cut;
            } else {
                EXPECT_EQ(found, data) << name << " cut at " << cut;
            }
        }
    }
}

TEST(ModuleResource, TamperedDirectoryIsRefused) {
    const Built module = BuildModule(kResources);
    struct Case {
        const char* what;
        std::size_t at;
        std::uint64_t value;
        int bytes;
    };
    // Each row overwrites one field, given by file offset, new value and width in bytes. With 2
    // data directories only indexes 0 and 1 exist, and resources are index 2, at 2 * 8 = 16 bytes
    // into the table. The name row that uses the file's size points at the last two bytes, which
    // leaves room for a name's length but for none of its characters. nameEntry and dataEntry must
    // belong to TLUMIVARFORM, the one name looked up below.
    const Case cases[] = {
        {"no MZ", 0, 'X', 1},
        {"PE header beyond the end", 0x3C, 0xFFFFFFF0U, 4},
        {"no PE signature", kHeader, 'Q', 1},
        {"unknown optional header", kOptional, 0x30B, 2},
        {"too few data directories", kOptional + 108, 2, 4},
        {"no resources", kOptional + 112 + 16, 0, 4},
        {"more sections than a loader takes", kHeader + 6, 97, 2},
        {"section table beyond the end", kHeader + 6, 96, 2},
        {"section shorter than its directory", kSectionTable + 16, 8, 4},
        {"section data past the file", kSectionTable + 20, 0xFFFFFF00U, 4},
        {"data beyond the end", module.dataEntry, kSectionRva + module.file.size(), 4},
        {"data longer than the file", module.dataEntry + 4, 0xFFFFFFFFU, 4},
        {"data at an address of no section", module.dataEntry, 0x10, 4},
        {"name beyond the end", module.nameEntry, 0x8FFFFFF0U, 4},
        {"name longer than the file", module.nameEntry, 0x80000000U | (module.file.size() - kSection - 2), 4},
        {"language entry points at a directory", module.nameEntry + 4, 0x80000000U | 24, 4},
    };
    for (const Case& c : cases) {
        // A fresh copy for each row keeps the changes from adding up, so a refusal is due to that
        // row alone.
        std::string file = module.file;
        Put(file, c.at, c.value, c.bytes);
        // Keeps the length equal to the intact module's, so that only the changed bytes can cause
        // the refusal.
        file.resize(module.file.size());
        EXPECT_EQ(FindModuleResource(file, "TLUMIVARFORM"), std::nullopt) << c.what;
    }
}

} // namespace
} // namespace lumivar
