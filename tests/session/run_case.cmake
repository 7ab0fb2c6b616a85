# SPDX-FileCopyrightText: The Lumivar developers
# SPDX-License-Identifier: MIT
# Runs one session case: cmake -DSESSION=<program> -DCASE=<dir>/NAME -DOUT=<dir>/NAME -P run_case.cmake
# Compares standard output with NAME.expected; if NAME.stderr exists, the run
# must end with exit code 2 and exactly that text on standard error, otherwise
# with exit code 0 and nothing on standard error.
#
# The goldens keep every state line spread over several lines, one box per
# line, so that a change of one box is a one-line diff. The program's output
# is spread the same way before the comparison: a line break and two blanks
# before each box, a line break and one blank before "labels", "FComputed"
# and "errors". Only line breaks and blanks are added, so joining the lines
# of a state again gives the program's line back. The spread output is kept
# in OUT.out (ready to become NAME.expected), standard error in OUT.err.

# A line break can come only from the spreading: the program escapes any in
# its texts. `,"` stands only where JSON puts a member or an element (inside
# a string a quote is always escaped, and a closing quote is followed by a
# comma, a colon or a bracket, never by a name), so no text is touched.
function(spread_states text out_var)
    string(REPLACE "{\"boxes\":{\"" "{\"boxes\":{\n  \"" text "${text}")
    string(REGEX REPLACE ",(\"Edit[A-Za-z]+\":[{])" ",\n  \\1" text "${text}")
    foreach(key labels FComputed errors)
        string(REPLACE ",\"${key}\":" ",\n \"${key}\":" text "${text}")
    endforeach()
    set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

execute_process(COMMAND ${SESSION}
                INPUT_FILE ${CASE}.jsonl
                OUTPUT_VARIABLE actual_out
                ERROR_VARIABLE actual_err
                RESULT_VARIABLE actual_code)
spread_states("${actual_out}" actual_out)
file(WRITE ${OUT}.out "${actual_out}")
file(WRITE ${OUT}.err "${actual_err}")

if(NOT EXISTS ${CASE}.expected)
    message(FATAL_ERROR "no ${CASE}.expected yet: check ${OUT}.out line by line "
                        "and copy it there")
endif()
file(READ ${CASE}.expected expected_out)
set(expected_err "")
set(expected_code 0)
if(EXISTS ${CASE}.stderr)
    file(READ ${CASE}.stderr expected_err)
    set(expected_code 2)
endif()

set(failed FALSE)
if(NOT actual_out STREQUAL expected_out)
    message("standard output differs from ${CASE}.expected (- expected, + actual):")
    find_program(DIFF diff)
    if(DIFF)
        execute_process(COMMAND ${DIFF} -u ${CASE}.expected ${OUT}.out)
    else()
        message("--- expected\n${expected_out}--- actual\n${actual_out}")
    endif()
    set(failed TRUE)
endif()
if(NOT actual_err STREQUAL expected_err)
    message("standard error differs (expected/actual):\n${expected_err}---\n${actual_err}")
    set(failed TRUE)
endif()
if(NOT actual_code STREQUAL expected_code)
    message("exit code ${actual_code}, expected ${expected_code}")
    set(failed TRUE)
endif()
if(failed)
    message(FATAL_ERROR "session case ${CASE} failed")
endif()
