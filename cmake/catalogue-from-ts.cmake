# SPDX-FileCopyrightText: The Lumivar developers
# SPDX-License-Identifier: MIT
# The English texts of the Win32 window's language module, from the one
# English source both windows share (lumivar_en.ts, which Qt's lrelease turns
# into the Linux module):
#
#   cmake -DTS=i18n/lumivar_en.ts "-DCONTEXTS=LumivarForm;PopupMenu1" -DOUT=file -P catalogue-from-ts.cmake
#
# writes each finished translation of the named contexts as a catalogue line
# (src/core/catalogue.h): the German text, a tab, the English text, a line
# feed; backslash, line feed and tab escaped. Unfinished and vanished
# translations are left out, so the module falls back to German for them.
cmake_minimum_required(VERSION 3.25)

function(xml_text in out_var)
    # The escapes Qt Linguist writes; &amp; last, so "&amp;lt;" stays "&lt;".
    string(REPLACE "&lt;" "<" in "${in}")
    string(REPLACE "&gt;" ">" in "${in}")
    string(REPLACE "&quot;" "\"" in "${in}")
    string(REPLACE "&apos;" "'" in "${in}")
    string(REPLACE "&amp;" "&" in "${in}")
    if(in MATCHES "&")
        message(FATAL_ERROR "catalogue-from-ts.cmake: an XML escape that Qt Linguist does not write: ${in}")
    endif()
    string(REPLACE "\\" "\\\\" in "${in}")
    string(REPLACE "\n" "\\n" in "${in}")
    string(REPLACE "\t" "\\t" in "${in}")
    set(${out_var} "${in}" PARENT_SCOPE)
endfunction()

# The text between <tag...> and </tag> at or after `from`, and where it ends.
function(element text tag from out_text out_end out_attributes)
    string(SUBSTRING "${text}" ${from} -1 rest)
    string(FIND "${rest}" "<${tag}" open)
    if(open EQUAL -1)
        set(${out_end} -1 PARENT_SCOPE)
        return()
    endif()
    string(SUBSTRING "${rest}" ${open} -1 rest)
    string(FIND "${rest}" ">" head_end)
    string(SUBSTRING "${rest}" 0 ${head_end} head)
    math(EXPR body_start "${head_end} + 1")
    string(SUBSTRING "${rest}" ${body_start} -1 body)
    string(FIND "${body}" "</${tag}>" close)
    string(SUBSTRING "${body}" 0 ${close} body)
    string(LENGTH "</${tag}>" close_length)
    math(EXPR end "${from} + ${open} + ${body_start} + ${close} + ${close_length}")
    set(${out_text} "${body}" PARENT_SCOPE)
    set(${out_end} ${end} PARENT_SCOPE)
    set(${out_attributes} "${head}" PARENT_SCOPE)
endfunction()

file(READ "${TS}" ts)
set(lines "")
set(count 0)
set(at 0)
while(TRUE)
    element("${ts}" "context" ${at} context context_end unused)
    if(context_end EQUAL -1)
        break()
    endif()
    set(at ${context_end})
    element("${context}" "name" 0 name unused unused)
    if(NOT name IN_LIST CONTEXTS)
        continue()
    endif()
    set(message_at 0)
    while(TRUE)
        element("${context}" "message" ${message_at} message message_end unused)
        if(message_end EQUAL -1)
            break()
        endif()
        set(message_at ${message_end})
        element("${message}" "source" 0 source unused unused)
        element("${message}" "translation" 0 translation unused attributes)
        if(attributes MATCHES "type=" OR translation STREQUAL "")
            continue()
        endif()
        xml_text("${source}" source)
        xml_text("${translation}" translation)
        # The module's reader refuses a catalogue that holds a German text twice.
        string(FIND "\n${lines}" "\n${source}\t" seen)
        if(NOT seen EQUAL -1)
            message(FATAL_ERROR "catalogue-from-ts.cmake: \"${source}\" is translated twice in ${CONTEXTS} of ${TS}")
        endif()
        string(APPEND lines "${source}\t${translation}\n")
        math(EXPR count "${count} + 1")
    endwhile()
endwhile()
if(count EQUAL 0)
    message(FATAL_ERROR "catalogue-from-ts.cmake: no translation of ${CONTEXTS} in ${TS}")
endif()
file(WRITE "${OUT}" "${lines}")
