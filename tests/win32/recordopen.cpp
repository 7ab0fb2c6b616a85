// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// Stands in for the browser: registered to open HTML files, it writes the
// file it was asked to open (its second argument) into the file named by its
// first, in UTF-8, and ends. A GUI program: it opens no console window that
// could take the focus from the window under test.
#include <windows.h>
// After windows.h, which it needs.
#include <cstdio>
#include <shellapi.h>
#include <string>

namespace {

int Record(int argc, wchar_t** argv) {
    if (argc != 3)
        return 2;
    const int size = WideCharToMultiByte(CP_UTF8, 0, argv[2], -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return 3;
    std::string text(std::size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, argv[2], -1, text.data(), size, nullptr, nullptr);
    text.pop_back(); // the terminating NUL
    FILE* file = _wfopen(argv[1], L"wb");
    if (!file)
        return 4;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && written ? 0 : 5;
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv)
        return 1;
    const int result = Record(argc, argv);
    LocalFree(argv);
    return result;
}
