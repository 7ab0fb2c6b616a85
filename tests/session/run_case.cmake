# SPDX-FileCopyrightText: The Lumivar developers
# SPDX-License-Identifier: MIT
# Runs one session case: cmake -DSESSION=<program> -DCASE=<dir>/NAME -DOUT=<dir>/NAME -P run_case.cmake
# Compares standard output with NAME.expected; if NAME.stderr exists, the run
# must end with exit code 2 and exactly that text on standard error, otherwise
# with exit code 0 and nothing on standard error. The actual output is kept
# in OUT.out / OUT.err for a diff.
execute_process(COMMAND ${SESSION}
                INPUT_FILE ${CASE}.jsonl
                OUTPUT_VARIABLE actual_out
                ERROR_VARIABLE actual_err
                RESULT_VARIABLE actual_code)
file(WRITE ${OUT}.out "${actual_out}")
file(WRITE ${OUT}.err "${actual_err}")

file(READ ${CASE}.expected expected_out)
set(expected_err "")
set(expected_code 0)
if(EXISTS ${CASE}.stderr)
    file(READ ${CASE}.stderr expected_err)
    set(expected_code 2)
endif()

set(failed FALSE)
if(NOT actual_out STREQUAL expected_out)
    message("standard output differs from ${CASE}.expected:")
    execute_process(COMMAND diff -u ${CASE}.expected ${OUT}.out)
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
