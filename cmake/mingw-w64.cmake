# SPDX-FileCopyrightText: The Lumivar developers
# SPDX-License-Identifier: MIT
# Cross-building the Windows program on Debian: MinGW-w64's GCC with POSIX
# threads (g++-mingw-w64-x86-64-posix), 64-bit, the runtime linked in
# statically, so that lumivar.exe needs no DLL beside it. Test programs run
# under Wine through cmake/wine-run.sh.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(LUMIVAR_MINGW_PREFIX x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${LUMIVAR_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LUMIVAR_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${LUMIVAR_MINGW_PREFIX}-windres)

# Libraries and headers of the target come from MinGW-w64's own root; the
# header-only nlohmann-json of the build machine serves as it is.
set(CMAKE_FIND_ROOT_PATH /usr/${LUMIVAR_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
