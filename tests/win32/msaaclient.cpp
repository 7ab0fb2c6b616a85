// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// What a screen reader gets of Lumivar's window through MSAA, asked from
// another process as screen readers ask standard controls:
//
//   msaaclient.exe read        one line per control of the (one) Lumivar
//                              window: "name<TAB>accName<TAB>accDescription
//                              <TAB>accValue<TAB>role<TAB>state" (the name
//                              from the window's description by the
//                              control's id, else the id; role and state as
//                              numbers; "-" where the object gives nothing;
//                              where there is no object, "-" for all and the
//                              failure's HRESULT after them)
//   msaaclient.exe listen S    for S seconds, the events of the window's
//                              process that screen readers follow: "ready"
//                              once listening, then "EVENT<TAB>name<TAB>
//                              accName" per event (live, namechange,
//                              descriptionchange), as they come
//   msaaclient.exe clipboard   the clipboard's text
//
// Texts are written as UTF-8 with tabs and line breaks as "\t" and "\n".
#include "formlayout.h"

#include <cstdio>
#include <cwchar>
#include <oleacc.h>
#include <string>
#include <windows.h>

namespace {

// Turns accessible objects, WinEvents or clipboard text into lines on standard output. The entry
// point initialises COM and runs one command. Reading enumerates the window's child windows and
// queries an object for each; listening installs a hook and pumps messages, and the hook's
// callback runs from that pump. Both callbacks work from the window handle they are given and
// share no variables with their callers, so each line is complete when written. Object texts pass
// through the same escaping and fallback helpers, which keeps tabs and newlines free to act as
// separators.
std::string Utf8(const std::wstring& text) {
    std::string out;
    for (const wchar_t c : text) {
        if (c == L'\n' || c == L'\t') {
            out += c == L'\n' ? "\\n" : "\\t";
            continue;
        }
        // Dropping the carriage return makes a CR LF pair come out as a single "\n" escape.
        if (c == L'\r')
            continue;
        // One UTF-16 unit needs at most three bytes in UTF-8, as "∞" does (E2 88 9E), so eight are
        // ample.
        char bytes[8];
        const int n = WideCharToMultiByte(CP_UTF8, 0, &c, 1, bytes, 8, nullptr, nullptr);
        out.append(bytes, bytes + (n > 0 ? n : 0));
    }
    return out;
}

// Goes straight to the handle with no stdio buffer between, so a reader on a pipe gets each line
// as it comes and the "\n" is not widened to CR LF.
void Write(const std::string& line) {
    const std::string text = line + "\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), DWORD(text.size()), &written, nullptr);
}

std::string NameOfControl(HWND control) {
    const int id = GetDlgCtrlID(control);
    const auto layout = lumivar::FormLayout();
    // Control ids count from 100 in layout order: id 103 is layout[3]. The lower bound is tested
    // first because a negative difference cast to size_t would become huge. Ids outside the layout
    // are printed as numbers.
    if (id >= 100 && std::size_t(id - 100) < layout.size())
        return std::string(layout[std::size_t(id - 100)].name);
    return std::to_string(id);
}

// Takes ownership of the BSTR and frees it even when the call failed. A null string gives "-"
// despite a success code such as S_FALSE, while an empty but non-null one gives an empty field.
std::string Text(HRESULT result, BSTR text) {
    std::string out = SUCCEEDED(result) && text ? Utf8(text) : "-";
    if (text)
        SysFreeString(text);
    return out;
}

// Only a VT_I4 value counts; a role or state delivered in another type, such as a string, prints
// as "-".
std::string Number(HRESULT result, const VARIANT& value) {
    return SUCCEEDED(result) && value.vt == VT_I4 ? std::to_string(value.lVal) : "-";
}

// CHILDID_SELF asks for the object's own properties, not those of one of its child elements.
VARIANT Self() {
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    return self;
}

HWND LumivarWindow() {
    return FindWindowW(L"TLumivarForm", nullptr);
}

// Returns TRUE even after a failure, since FALSE would end the enumeration and leave out the
// remaining controls.
BOOL CALLBACK ReadControl(HWND control, LPARAM) {
    IAccessible* object = nullptr;
    std::string line = NameOfControl(control);
    const HRESULT found = AccessibleObjectFromWindow(control, DWORD(OBJID_CLIENT), __uuidof(IAccessible),
                                                     reinterpret_cast<void**>(&object));
    if (FAILED(found) || !object) {
        char code[16];
        std::snprintf(code, sizeof code, "%08lx", static_cast<unsigned long>(found));
        // This line has seven fields instead of six: the name, five dashes, then the code, for
        // example 80004005 for E_FAIL.
        Write(line + "\t-\t-\t-\t-\t-\t" + code);
        return TRUE;
    }
    const auto text = [object](HRESULT (STDMETHODCALLTYPE IAccessible::*get)(VARIANT, BSTR*)) {
        BSTR value = nullptr;
        const HRESULT result = (object->*get)(Self(), &value);
        return Text(result, value);
    };
    const auto number = [object](HRESULT (STDMETHODCALLTYPE IAccessible::*get)(VARIANT, VARIANT*)) {
        // Zero-initialised means VT_EMPTY, so a getter that stores nothing ends up as "-".
        VARIANT value{};
        const HRESULT result = (object->*get)(Self(), &value);
        return Number(result, value);
    };
    line += "\t" + text(&IAccessible::get_accName) + "\t" + text(&IAccessible::get_accDescription) + "\t" +
            text(&IAccessible::get_accValue) + "\t" + number(&IAccessible::get_accRole) + "\t" +
            number(&IAccessible::get_accState);
    object->Release();
    Write(line);
    return TRUE;
}

void CALLBACK Heard(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG object, LONG child, DWORD, DWORD) {
    // The hook covers a range of event ids, so others lying between the name change and the live
    // region change arrive here too; they get no kind and are dropped.
    const char* kind = event == EVENT_OBJECT_LIVEREGIONCHANGED   ? "live"
                       : event == EVENT_OBJECT_NAMECHANGE        ? "namechange"
                       : event == EVENT_OBJECT_DESCRIPTIONCHANGE ? "descriptionchange"
                                                                 : nullptr;
    if (!kind || object != OBJID_CLIENT || !hwnd)
        return;
    IAccessible* accessible = nullptr;
    VARIANT which{};
    std::string name = "-";
    if (SUCCEEDED(AccessibleObjectFromEvent(hwnd, DWORD(object), DWORD(child), &accessible, &which)) && accessible) {
        BSTR text = nullptr;
        // The object and the child id in "which" belong together: the event may concern an element
        // inside the object. The name is the one held at this moment, not a copy taken when the
        // event was raised.
        const HRESULT result = accessible->get_accName(which, &text);
        name = Text(result, text);
        accessible->Release();
    }
    Write(std::string(kind) + "\t" + NameOfControl(hwnd) + "\t" + name);
}

int Listen(double seconds) {
    HWND window = LumivarWindow();
    if (!window) {
        std::fputs("msaaclient: no Lumivar window\n", stderr);
        return 1;
    }
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    // Out of context, the callback runs in this thread and needs no DLL, hence the null module; it
    // is called only while this thread retrieves messages. Thread 0 takes in all threads of the
    // process.
    HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_LIVEREGIONCHANGED, nullptr, Heard,
                                         process, 0, WINEVENT_OUTOFCONTEXT);
    if (!hook) {
        std::fputs("msaaclient: SetWinEventHook failed\n", stderr);
        return 1;
    }
    // Written only after the hook is in place, so whoever waits for this word can trigger events
    // knowing they will be heard.
    Write("ready");
    const ULONGLONG end = GetTickCount64() + ULONGLONG(seconds * 1000);
    for (ULONGLONG now = GetTickCount64(); now < end; now = GetTickCount64()) {
        // The timeout is what remains of the period: with 2 seconds asked and a message at 500 ms,
        // the next wait is at most 1500 ms. The loop condition keeps the difference above zero.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, DWORD(end - now), QS_ALLINPUT);
        MSG message;
        // Empties the queue before waiting again, because the wait does not wake for messages that
        // were already there when the queue was last checked.
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    UnhookWinEvent(hook);
    return 0;
}

int Clipboard() {
    if (!OpenClipboard(nullptr)) {
        std::fputs("msaaclient: the clipboard cannot be opened\n", stderr);
        return 1;
    }
    std::wstring text;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT))
        if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
            // The handle stays the clipboard's, so the text is copied before closing and the
            // handle is not freed. Without Unicode text the output is an empty line and the exit
            // code still 0.
            text = chars;
            GlobalUnlock(data);
        }
    CloseClipboard();
    Write(Utf8(text));
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring command = argc >= 2 ? argv[1] : L"";
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (command == L"read" && argc == 2) {
        HWND window = LumivarWindow();
        if (!window) {
            std::fputs("msaaclient: no Lumivar window\n", stderr);
            return 1;
        }
        EnumChildWindows(window, ReadControl, 0);
        return 0;
    }
    // Text that is no number converts to 0: "ready" is printed and the program ends at once with
    // 0.
    if (command == L"listen" && argc == 3)
        return Listen(std::wcstod(argv[2], nullptr));
    if (command == L"clipboard" && argc == 2)
        return Clipboard();
    std::fputs("usage: msaaclient.exe read | listen SECONDS | clipboard\n", stderr);
    return 2;
}
