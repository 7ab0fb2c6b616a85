// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// A program that starts and never says it is ready: put in place of
// lumivar.exe, it is the new instance a switch waits for in vain. It ends
// by itself after two minutes, should nobody end it.
#include <windows.h>

int main() {
    Sleep(120000);
    return 0;
}
