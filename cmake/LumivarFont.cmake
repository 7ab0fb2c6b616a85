# SPDX-FileCopyrightText: The Lumivar developers
# SPDX-License-Identifier: MIT
# The windows' font, Liberation Sans 2 (regular and bold), which both
# windows carry so that their layout and their bold labels hold on systems
# without it. The faces are taken from Debian's fonts at build time, not kept
# in the repository; their licence is src/qt/fonts/OFL.txt. Debian 12 has
# Liberation 2 in fonts-liberation2 (its fonts-liberation is the older 1.07),
# Debian 13 on in fonts-liberation.
#
# Sets LUMIVAR_FONT_Regular and LUMIVAR_FONT_Bold to the two files.
include_guard(GLOBAL)
set(lumivar_font_dirs /usr/share/fonts/truetype/liberation2 /usr/share/fonts/truetype/liberation
    /usr/share/fonts/liberation2 /usr/share/fonts/liberation-sans)

# A find_file validator that takes only Liberation 2: the major version of the
# font's revision, the 16.16 fixed-point number 4 bytes into its 'head' table.
function(lumivar_is_liberation2 result file)
    file(READ "${file}" header LIMIT 6 HEX)
    string(SUBSTRING "${header}" 8 4 tables)
    math(EXPR tables "0x0${tables}")
    math(EXPR last "${tables} - 1")
    foreach(table RANGE ${last})
        math(EXPR at "12 + 16 * ${table}")
        file(READ "${file}" record OFFSET ${at} LIMIT 12 HEX)
        string(SUBSTRING "${record}" 0 8 tag)
        if(tag STREQUAL "68656164") # 'head'
            string(SUBSTRING "${record}" 16 8 offset)
            math(EXPR offset "0x${offset} + 4")
            file(READ "${file}" major OFFSET ${offset} LIMIT 2 HEX)
            math(EXPR major "0x0${major}")
            if(major LESS 2)
                message(STATUS "Not Liberation Sans 2 (version ${major}.x): ${file}")
                set(${result} FALSE PARENT_SCOPE)
            endif()
            return()
        endif()
    endforeach()
    set(${result} FALSE PARENT_SCOPE)
endfunction()

foreach(face Regular Bold)
    find_file(LUMIVAR_FONT_${face} LiberationSans-${face}.ttf
              PATHS ${lumivar_font_dirs} NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH
              VALIDATOR lumivar_is_liberation2
              DOC "LiberationSans-${face}.ttf (Liberation Sans 2) to build into the program")
    if(NOT LUMIVAR_FONT_${face})
        message(FATAL_ERROR
            "Liberation Sans 2 (LiberationSans-${face}.ttf) not found in ${lumivar_font_dirs}.\n"
            "The program carries the font Liberation Sans 2: install it (bash scripts/deps.sh: "
            "the Debian package fonts-liberation2 on Debian 12, fonts-liberation from Debian 13 on), "
            "or give the file with -DLUMIVAR_FONT_${face}=/path/to/LiberationSans-${face}.ttf")
    endif()
endforeach()
