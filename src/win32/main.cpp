// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// Lumivar on Windows: start-up and shutdown.
//
// The program takes no command-line arguments. It chooses its language once,
// opens its one window, shows any failure in the error box and always ends
// with exit code 0.
#include "language/languagemodule.h"
#include "language/languageswitch.h"
#include "language/localeoverride.h"
#include "languagechoice.h"
#include "lumivarwindow.h"
#include "text.h"

#include <exception>
#include <memory>
#include <utility>
#include <windows.h>

namespace {

// The window's font, Liberation Sans, travels inside the program file: the
// layout holds wherever the system lacks it. Its regular face is enough: the
// window draws its bold labels from it (LumivarWindow::DrawLabel), which
// keeps the program file, and its start, small.
void LoadWindowFont(HINSTANCE instance) {
    HRSRC found = FindResourceW(instance, L"FONT_REGULAR", MAKEINTRESOURCEW(10)); // RT_RCDATA
    HGLOBAL loaded = found ? LoadResource(instance, found) : nullptr;
    void* data = loaded ? LockResource(loaded) : nullptr;
    DWORD fonts = 0;
    if (data)
        AddFontMemResourceEx(data, SizeofResource(instance, found), nullptr, &fonts);
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
    using namespace lumivar::win32;
    // Whoever started this instance for a language switch waits for its word.
    HANDLE ready = TakeReadyPipe();
    try {
        const std::wstring program = ProgramFilePath();
        const std::wstring module =
            InstallLanguageResources(program, ReadLocaleOverride(program).value_or(""), UserLanguageAbbreviation());
        LoadWindowFont(instance);
        LumivarWindow window(instance);
        ShowWindow(window.hwnd(), show);
        UpdateWindow(window.hwnd());
        window.ReportReadyWhenRunning(std::exchange(ready, nullptr),
                                      std::string(lumivar::ModuleLanguage(Narrow(module))));
        PostMessageW(window.hwnd(), kReadyMessage, 0, 0);
        RunMessageLoop(window);
    } catch (const std::exception& exception) {
        ShowErrorBox(nullptr, lumivar::win32::Widen(exception.what()));
    }
    if (ready)
        CloseHandle(ready);
    return 0;
}
