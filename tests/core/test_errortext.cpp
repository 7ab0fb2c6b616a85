// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
#include "errortext.h"

#include <gtest/gtest.h>

namespace lumivar {
namespace {

TEST(ErrorBoxText, FullStopAfterLettersDigitsAndColons) {
    const struct {
        const char* message;
        const char* shown;
    } rows[] = {
        {"Gleitkommaüberlauf", "Gleitkommaüberlauf."},
        {"Exit-Code 3", "Exit-Code 3."},
        {"Pfad:", "Pfad:."},
        {"fertig.", "fertig."},
        {"Achtung!", "Achtung!"},
        {"(ENU)", "(ENU)"},
        {"Ende ", "Ende "},
        {"Größe ∞", "Größe ∞."},
        {"", ""},
    };
    for (const auto& row : rows)
        EXPECT_EQ(ErrorBoxText(row.message), row.shown) << row.message;
}

// Both windows caption the runtime's report of the overflowing power with the
// program file's name they pass, every other fault with the program's title.
TEST(FaultBox, CaptionAndText) {
    const struct {
        FaultKind kind;
        const char* program;
        const char* message;
        const char* caption;
        const char* text;
    } rows[] = {
        {FaultKind::PowOverflow, "lumivar.exe", "pow: OVERFLOW error", "lumivar.exe", "pow: OVERFLOW error"},
        {FaultKind::PowOverflow, "lumivar", "pow: OVERFLOW error", "lumivar", "pow: OVERFLOW error"},
        {FaultKind::PowOverflow, "Lumivar 2.exe", "pow: OVERFLOW error", "Lumivar 2.exe", "pow: OVERFLOW error"},
        // A program whose file name the window could not learn.
        {FaultKind::PowOverflow, "", "pow: OVERFLOW error", "Lumivar", "pow: OVERFLOW error"},
        {FaultKind::InvalidOperation, "lumivar", "Ungültige Gleitkommaoperation", "Lumivar",
         "Ungültige Gleitkommaoperation."},
        {FaultKind::DivisionByZero, "lumivar.exe", "Gleitkommadivision durch Null", "Lumivar",
         "Gleitkommadivision durch Null."},
        {FaultKind::Overflow, "lumivar", "Floating point overflow", "Lumivar", "Floating point overflow."},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(FaultCaption(row.kind, row.program), row.caption) << row.program;
        EXPECT_EQ(FaultBoxText(row.kind, row.message), row.text) << row.message;
    }
}

} // namespace
} // namespace lumivar
