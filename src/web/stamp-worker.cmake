# SPDX-FileCopyrightText: The Lumivar developers
# SPDX-License-Identifier: MIT
# Writes the service worker from its template with the name of its store:
#   cmake -DTEMPLATE=sw.js -DOUT=file -DVERSION=x.y.z "-DFILES=a;b;..." -P stamp-worker.cmake
# @VERSION@ becomes the version, @HASH@ the first 16 hex digits of the
# SHA-256 of the files' own SHA-256 sums, in the order given.
cmake_minimum_required(VERSION 3.25)
set(sums "")
foreach(file IN LISTS FILES)
    file(SHA256 ${file} sum)
    string(APPEND sums "${sum}\n")
endforeach()
string(SHA256 hash "${sums}")
string(SUBSTRING ${hash} 0 16 HASH)
configure_file(${TEMPLATE} ${OUT} @ONLY)
