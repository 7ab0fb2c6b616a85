// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// What another program sees of Lumivar's windows, for the end-to-end tests:
//
//   wintext.exe TITLE
//   wintext.exe --settext TITLE NAME LENGTH
//
// prints, for each visible top-level window titled TITLE, a line
// "window<TAB>class<TAB>process id" and then one line per child control:
// "<TAB>name<TAB>class<TAB>text<TAB>left,top,right,bottom" (the name from the
// window's description by the control's id, else the id; the rectangle on
// the screen). Texts are read with WM_GETTEXT and written as UTF-8, with
// line breaks as "\n". With --settext it sends the control NAME of the first
// such window a WM_SETTEXT of LENGTH characters ("8" and then "0"s) and
// prints what the call returned.
#include "formlayout.h"

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>
#include <windows.h>

namespace {

std::string Utf8(const std::wstring& text) {
    std::string out;
    for (const wchar_t c : text) {
        if (c == L'\n') {
            out += "\\n";
            continue;
        }
        if (c == L'\r')
            continue;
        if (c == L'\t') {
            out += "\\t";
            continue;
        }
        char bytes[8];
        const int n = WideCharToMultiByte(CP_UTF8, 0, &c, 1, bytes, 8, nullptr, nullptr);
        out.append(bytes, bytes + (n > 0 ? n : 0));
    }
    return out;
}

std::wstring Text(HWND hwnd) {
    wchar_t text[1024] = {};
    SendMessageTimeoutW(hwnd, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000, nullptr);
    return text;
}

std::string ClassOf(HWND hwnd) {
    wchar_t name[128] = {};
    GetClassNameW(hwnd, name, 128);
    return Utf8(name);
}

struct Search {
    std::wstring title;
    std::vector<HWND> found;
};

std::string out;

BOOL CALLBACK Child(HWND child, LPARAM) {
    const int id = GetDlgCtrlID(child);
    const auto layout = lumivar::FormLayout();
    std::string name = std::to_string(id);
    if (id >= 100 && std::size_t(id - 100) < layout.size())
        name = std::string(layout[std::size_t(id - 100)].name);
    RECT rect{};
    GetWindowRect(child, &rect);
    out += "\t" + name + "\t" + ClassOf(child) + "\t" + Utf8(Text(child)) + "\t" + std::to_string(rect.left) + "," +
           std::to_string(rect.top) + "," + std::to_string(rect.right) + "," + std::to_string(rect.bottom) + "\n";
    return TRUE;
}

BOOL CALLBACK TopLevel(HWND hwnd, LPARAM search) {
    auto* s = reinterpret_cast<Search*>(search);
    if (IsWindowVisible(hwnd) && Text(hwnd) == s->title)
        s->found.push_back(hwnd);
    return TRUE;
}

} // namespace

struct Named {
    std::string name;
    HWND found = nullptr;
};

BOOL CALLBACK FindNamed(HWND child, LPARAM named) {
    auto* n = reinterpret_cast<Named*>(named);
    const int id = GetDlgCtrlID(child);
    const auto layout = lumivar::FormLayout();
    if (id >= 100 && std::size_t(id - 100) < layout.size() && layout[std::size_t(id - 100)].name == n->name)
        n->found = child;
    return TRUE;
}

int SetText(const wchar_t* title, const wchar_t* name, const wchar_t* length) {
    Search search{title, {}};
    EnumWindows(TopLevel, reinterpret_cast<LPARAM>(&search));
    Named named{Utf8(name)};
    if (!search.found.empty())
        EnumChildWindows(search.found.front(), FindNamed, reinterpret_cast<LPARAM>(&named));
    if (!named.found) {
        std::fputs("wintext.exe: no such control\n", stderr);
        return 1;
    }
    std::wstring text(std::wcstoul(length, nullptr, 10), L'0');
    if (!text.empty())
        text[0] = L'8';
    DWORD_PTR result = 0;
    const LRESULT sent = SendMessageTimeoutW(named.found, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()),
                                             SMTO_ABORTIFHUNG, 30000, &result);
    std::printf("sent %d result %d\n", int(sent != 0), int(result));
    return 0;
}

int wmain(int argc, wchar_t** argv) {
    if (argc == 5 && std::wstring(argv[1]) == L"--settext")
        return SetText(argv[2], argv[3], argv[4]);
    if (argc != 2) {
        std::fputs("usage: wintext.exe TITLE | --settext TITLE NAME LENGTH\n", stderr);
        return 2;
    }
    Search search{argv[1], {}};
    EnumWindows(TopLevel, reinterpret_cast<LPARAM>(&search));
    for (HWND window : search.found) {
        DWORD pid = 0;
        GetWindowThreadProcessId(window, &pid);
        out += "window\t" + ClassOf(window) + "\t" + std::to_string(pid) + "\n";
        EnumChildWindows(window, Child, 0);
    }
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), out.data(), DWORD(out.size()), &written, nullptr);
    return 0;
}
