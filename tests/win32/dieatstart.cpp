// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// A program that ends at once with exit code 3: put in place of lumivar.exe,
// it is the new instance that dies before its window.
int main() {
    return 3;
}
