# SPDX-FileCopyrightText: The Lumivar developers
# SPDX-License-Identifier: MIT
# The page's language module from three catalogues (src/core/catalogue.h):
#   cmake -DDIR=<folder of form/messages/speech.catalogue> "-DOUT=file;..." -P module-json.cmake
# writes {"form": "...", "messages": "...", "speech": "..."} to each OUT file,
# every catalogue as one JSON string.
cmake_minimum_required(VERSION 3.25)
set(json "{}")
foreach(part form messages speech)
    file(READ ${DIR}/${part}.catalogue text)
    string(JSON json SET "${json}" ${part} "\"\"")
    # A JSON string of the text: backslash, quote and control characters escaped.
    string(REPLACE "\\" "\\\\" text "${text}")
    string(REPLACE "\"" "\\\"" text "${text}")
    string(REPLACE "\n" "\\n" text "${text}")
    string(REPLACE "\t" "\\t" text "${text}")
    string(JSON json SET "${json}" ${part} "\"${text}\"")
endforeach()
foreach(out IN LISTS OUT)
    file(WRITE ${out} "${json}\n")
endforeach()
