// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// A library the end-to-end test preloads into the program: once the file
// named by LUMIVAR_E2E_DIE exists, a program that loads it ends at once with
// exit code 3, before it opens a window. Arming it after the first window is
// up makes the new instance of a language switch die at start. Likewise,
// once the file named by LUMIVAR_E2E_STOP exists, it stops itself (SIGSTOP)
// before its window: a new instance that hangs. And once the file named by
// LUMIVAR_E2E_HIDE exists, it renames the module LUMIVAR_E2E_MODULE to
// *.hidden first: the module gone between the switch's check and the new
// instance's start.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

__attribute__((constructor)) void DieWhenArmed() {
    const char* armed = std::getenv("LUMIVAR_E2E_DIE");
    if (armed != nullptr && ::access(armed, F_OK) == 0)
        ::_exit(3);
    const char* stop = std::getenv("LUMIVAR_E2E_STOP");
    if (stop != nullptr && ::access(stop, F_OK) == 0)
        ::raise(SIGSTOP);
    const char* hide = std::getenv("LUMIVAR_E2E_HIDE");
    const char* module = std::getenv("LUMIVAR_E2E_MODULE");
    if (hide != nullptr && module != nullptr && ::access(hide, F_OK) == 0)
        std::rename(module, (std::string(module) + ".hidden").c_str());
}

} // namespace
