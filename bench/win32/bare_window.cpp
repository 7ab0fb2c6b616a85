// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// The yardstick for the Windows program's start-up: a bare Win32 window of
// the same shape as Lumivar's (the same 25 controls at the same places, in
// the same order, the same manifest), with no logic, no language module, no
// font of its own and no icon.
#include "formlayout.h"

#include <string>
#include <windows.h>

namespace {

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

std::wstring Widen(std::string_view text) {
    std::wstring out(text.size(), L'\0');
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), out.data(), int(out.size()));
    out.resize(std::size_t(n > 0 ? n : 0));
    return out;
}

} // namespace

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): the system header names them its way
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = L"BareWindow";
    RegisterClassW(&windowClass);
    constexpr DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    RECT frame{0, 0, lumivar::kClientWidth, lumivar::kClientHeight};
    AdjustWindowRect(&frame, style, FALSE);
    HWND window =
        CreateWindowW(L"BareWindow", L"Lumivar", style, CW_USEDEFAULT, CW_USEDEFAULT, frame.right - frame.left,
                      frame.bottom - frame.top, nullptr, nullptr, instance, nullptr);
    auto font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    int id = 100;
    for (const lumivar::ControlLayout& c : lumivar::FormLayout()) {
        const wchar_t* windowClassName = c.kind == lumivar::ControlKind::Label  ? L"STATIC"
                                         : c.kind == lumivar::ControlKind::Edit ? L"EDIT"
                                                                                : L"BUTTON";
        HWND control = CreateWindowExW(
            c.kind == lumivar::ControlKind::Edit ? WS_EX_CLIENTEDGE : 0, windowClassName, Widen(c.caption).c_str(),
            WS_CHILD | WS_VISIBLE | (c.tabOrder >= 0 ? WS_TABSTOP : 0), c.left, c.top, c.width, c.height, window,
            reinterpret_cast<HMENU>(INT_PTR(id++)), instance, nullptr);
        SendMessageW(control, WM_SETFONT, WPARAM(font), FALSE);
    }
    ShowWindow(window, show);
    UpdateWindow(window);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (IsDialogMessageW(window, &message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
