# SPDX-FileCopyrightText: The Lumivar developers
# SPDX-License-Identifier: MIT
# knowledge.json as a C++ header, testknowledge.h, written when the build is
# configured (and again whenever the file changes): the C++ tests read the
# same fixed values as the Python ones, at compile time, with no file to find
# at run time (the Windows tests run under Wine, the fuzz targets anywhere).
include_guard(GLOBAL)

set(LUMIVAR_KNOWLEDGE_JSON ${CMAKE_CURRENT_LIST_DIR}/knowledge.json)
set(LUMIVAR_KNOWLEDGE_DIR ${CMAKE_BINARY_DIR}/knowledge)
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${LUMIVAR_KNOWLEDGE_JSON})
file(READ ${LUMIVAR_KNOWLEDGE_JSON} knowledge)

# A JSON string as a C++ string literal (UTF-8 as it is).
function(lumivar_knowledge_literal out text)
    string(REPLACE "\\" "\\\\" text "${text}")
    string(REPLACE "\"" "\\\"" text "${text}")
    set(${out} "\"${text}\"" PARENT_SCOPE)
endfunction()

# The members of a JSON object, without the comments.
function(lumivar_knowledge_members out)
    string(JSON count LENGTH "${knowledge}" ${ARGN})
    set(members)
    math(EXPR last "${count} - 1")
    foreach(i RANGE ${last})
        string(JSON member MEMBER "${knowledge}" ${ARGN} ${i})
        if(NOT member STREQUAL "_comment")
            list(APPEND members ${member})
        endif()
    endforeach()
    set(${out} ${members} PARENT_SCOPE)
endfunction()

function(lumivar_knowledge_rgb out theme colour)
    set(channels)
    foreach(i 0 1 2)
        string(JSON channel GET "${knowledge}" colours ${theme} ${colour} ${i})
        list(APPEND channels ${channel})
    endforeach()
    list(JOIN channels ", " rgb)
    set(${out} "{${rgb}}" PARENT_SCOPE)
endfunction()

string(JSON caption GET "${knowledge}" window caption)
lumivar_knowledge_literal(caption "${caption}")
string(JSON width GET "${knowledge}" window width)
string(JSON height GET "${knowledge}" window height)

set(controls)
lumivar_knowledge_members(names controls)
foreach(name ${names})
    set(values)
    foreach(i 0 1 2 3)
        string(JSON value GET "${knowledge}" controls ${name} ${i})
        list(APPEND values ${value})
    endforeach()
    list(JOIN values ", " values)
    string(APPEND controls "    {\"${name}\", ${values}},\n")
endforeach()

set(themes)
foreach(theme light dark)
    set(colours)
    foreach(colour clComputed clNoSolution clWhite clWindow)
        lumivar_knowledge_rgb(rgb ${theme} ${colour})
        list(APPEND colours ${rgb})
    endforeach()
    list(JOIN colours ", " colours)
    set(${theme}_colours "{${colours}}")
endforeach()

string(JSON fault_caption GET "${knowledge}" faults caption)
lumivar_knowledge_literal(fault_caption "${fault_caption}")
set(faults)
foreach(kind InvalidOperation DivisionByZero Overflow PowOverflow)
    string(JSON message GET "${knowledge}" faults ${kind})
    lumivar_knowledge_literal(message "${message}")
    string(APPEND faults "    {FaultKind::${kind}, ${message}},\n")
endforeach()

set(steps)
set(run)
string(JSON count LENGTH "${knowledge}" typicalEvent steps)
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
    foreach(key preset format entry box text)
        string(JSON ${key} ERROR_VARIABLE missing GET "${knowledge}" typicalEvent steps ${i} ${key})
        if(missing)
            set(${key} "")
        endif()
        lumivar_knowledge_literal(${key}_literal "${${key}}")
    endforeach()
    string(APPEND steps "    {${box_literal}, ${text_literal}, ${preset_literal}, ${format_literal}, ${entry_literal}},\n")
    if(preset)
        list(APPEND run "@${preset}")
    else()
        list(APPEND run "${box}=${text}")
    endif()
endforeach()
list(JOIN run "; " run)
lumivar_knowledge_literal(run "${run}")
set(shows)
lumivar_knowledge_members(names typicalEvent shows)
foreach(name ${names})
    string(JSON text GET "${knowledge}" typicalEvent shows ${name} 0)
    string(JSON colour GET "${knowledge}" typicalEvent shows ${name} 1)
    lumivar_knowledge_literal(text "${text}")
    string(APPEND shows "    {\"${name}\", ${text}, TColor::${colour}},\n")
endforeach()
string(JSON bold GET "${knowledge}" typicalEvent bold)

file(CONFIGURE OUTPUT ${LUMIVAR_KNOWLEDGE_DIR}/testknowledge.h @ONLY CONTENT [=[
// Generated from tests/knowledge/knowledge.json by tests/knowledge/knowledge.cmake:
// change the values there.
#pragma once

#include "fault.h"
#include "model.h"

#include <string_view>

namespace lumivar::known {

inline constexpr std::string_view kCaption = @caption@;
inline constexpr int kWidth = @width@;
inline constexpr int kHeight = @height@;

// Client pixels at 96 dots per inch; a label has only its corner (0 x 0).
struct Control {
    std::string_view name;
    int left, top, width, height;
};
inline constexpr Control kControls[] = {
@controls@};

struct Rgb {
    int red, green, blue;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};
// A box's background for each colour of the form, in the order clComputed,
// clNoSolution, clWhite, clWindow: on a light desktop and on the tests' dark one.
struct ThemeColours {
    Rgb computed, noSolution, white, window;
    constexpr Rgb of(TColor colour) const {
        switch (colour) {
        case TColor::clComputed:
            return computed;
        case TColor::clNoSolution:
            return noSolution;
        case TColor::clWhite:
            return white;
        case TColor::clWindow:
            break;
        }
        return window;
    }
};
inline constexpr ThemeColours kLight = @light_colours@;
inline constexpr ThemeColours kDark = @dark_colours@;

// The German message of each fault; the error box's caption.
struct Fault {
    FaultKind kind;
    std::string_view message;
};
inline constexpr Fault kFaults[] = {
@faults@};
inline constexpr std::string_view kFaultCaption = @fault_caption@;
constexpr std::string_view FaultMessage(FaultKind kind) {
    for (const Fault& fault : kFaults)
        if (fault.kind == kind)
            return fault.message;
    return {};
}

// The standard scenario: its steps (a preset names its menu item, format and
// entry; box and text are what the step puts where), the same steps in the
// window tests' notation, what every box then shows and the bold label.
struct Step {
    std::string_view box, text, preset, format, entry;
};
inline constexpr Step kTypicalEvent[] = {
@steps@};
inline constexpr const char* kTypicalEventRun = @run@;
struct Shown {
    std::string_view box, text;
    TColor colour;
};
inline constexpr Shown kTypicalEventShows[] = {
@shows@};
inline constexpr std::string_view kTypicalEventBold = "@bold@";

} // namespace lumivar::known
]=])
