// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
#include "text.h"

#include <algorithm>
#include <climits>
#include <cwctype>
#include <windows.h>

namespace lumivar::win32 {

// The first call, without a buffer, only measures; the second fills the string. The length is
// passed explicitly, so the input needs no terminator and the result's size counts none. The API
// takes an int, hence text beyond INT_MAX comes back empty.
std::wstring Widen(std::string_view utf8) {
    if (utf8.empty() || utf8.size() > INT_MAX)
        return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring out(std::size_t(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), out.data(), size);
    return out;
}

std::string Narrow(std::wstring_view utf16) {
    if (utf16.empty() || utf16.size() > INT_MAX)
        return {};
    // For CP_UTF8 the last two arguments have to be null, or the call fails.
    const int size = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), int(utf16.size()), nullptr, 0, nullptr, nullptr);
    std::string out(std::size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16.data(), int(utf16.size()), out.data(), size, nullptr, nullptr);
    return out;
}

std::wstring Format(std::wstring_view pattern, std::initializer_list<std::wstring_view> args) {
    std::wstring out;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const wchar_t c = pattern[i];
        // One digit from 1 to 9 is read, so "%10" is the first argument followed by "0". A
        // placeholder without an argument stays: "%3" with two arguments remains "%3".
        if (c == L'%' && i + 1 < pattern.size() && pattern[i + 1] >= L'1' && pattern[i + 1] <= L'9') {
            const auto index = std::size_t(pattern[i + 1] - L'1');
            if (index < args.size()) {
                out += *(args.begin() + index);
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

std::wstring SystemErrorText(DWORD code) {
    wchar_t* text = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    // The system allocated the buffer, so it is copied first and then released with LocalFree.
    // Without a message only the number remains, as in "(5)".
    std::wstring reason = length ? std::wstring(text, length) : std::wstring();
    if (text)
        LocalFree(text);
    while (!reason.empty() && (std::iswspace(reason.back()) || reason.back() == L'.'))
        reason.pop_back();
    return (reason.empty() ? std::wstring() : reason + L" ") + L"(" + std::to_wstring(code) + L")";
}

bool PutOnClipboard(HWND owner, const std::wstring& text) {
    if (!OpenClipboard(owner))
        return false;
    bool done = false;
    EmptyClipboard();
    // CF_UNICODETEXT ends at a null character, so one more is allocated and copied.
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
        if (void* data = GlobalLock(memory)) {
            std::copy_n(text.c_str(), text.size() + 1, static_cast<wchar_t*>(data));
            GlobalUnlock(memory);
            done = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
        }
        // Once SetClipboardData succeeds the system owns the memory; it is freed here only if it
        // was not handed over.
        if (!done)
            GlobalFree(memory);
    }
    CloseClipboard();
    return done;
}

} // namespace lumivar::win32
