// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
#include "guide.h"

#include "language/languagemodule.h"
#include "lumivarwindow.h"
#include "text.h"

#include <algorithm>
#include <shellapi.h>
#include <utility>

// Marks a text for Qt Linguist, which keeps the English translations of both
// windows in one source (i18n/lumivar_en.ts); the text itself is the German.
#define QT_TRANSLATE_NOOP(context, text) text

namespace lumivar::win32 {
namespace {

constexpr wchar_t kGermanGuide[] = L"guide.de.html";

INT_PTR ShellOpen(HWND owner, const std::wstring& file) {
    return reinterpret_cast<INT_PTR>(ShellExecuteW(owner, L"open", file.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
}

ShellOpener& Opener() {
    static ShellOpener opener = ShellOpen;
    return opener;
}

// A file name of letters, digits, dots, hyphens and underscores ending in
// ".html": nothing that leads out of the program's folder or runs.
bool PlainHtmlName(const std::wstring& name) {
    constexpr std::wstring_view extension = L".html";
    const bool plain = std::all_of(name.begin(), name.end(), [](wchar_t c) {
        return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'.' ||
               c == L'-' || c == L'_';
    });
    return plain && name.size() > extension.size() && name.size() <= 64 && name.front() != L'.' &&
           name.ends_with(extension);
}

// Why the shell did not open the guide, in the current language.
std::wstring ShellReason(INT_PTR code) {
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return MessageText(QT_TRANSLATE_NOOP("Lumivar", "nicht vorhanden"));
    case ERROR_ACCESS_DENIED:
        return MessageText(QT_TRANSLATE_NOOP("Lumivar", "keine Berechtigung"));
    case ERROR_FILENAME_EXCED_RANGE:
        return MessageText(QT_TRANSLATE_NOOP("Lumivar", "der Pfad ist zu lang"));
    case SE_ERR_NOASSOC:
    case SE_ERR_ASSOCINCOMPLETE:
        return MessageText(QT_TRANSLATE_NOOP("Lumivar", "kein Programm ist zum Öffnen von HTML-Dateien eingerichtet"));
    default:
        return Format(MessageText(QT_TRANSLATE_NOOP("Lumivar", "ShellExecuteW meldet den Fehler %1")),
                      {std::to_wstring(code)});
    }
}

} // namespace

ShellOpener SetShellOpener(ShellOpener opener) {
    if (!opener)
        opener = ShellOpen;
    return std::exchange(Opener(), std::move(opener));
}

std::wstring GuidePath(const std::wstring& programFile) {
    std::wstring name = MessageText(QT_TRANSLATE_NOOP("Lumivar", "guide.de.html"));
    if (!PlainHtmlName(name))
        name = kGermanGuide;
    const std::size_t folder = programFile.find_last_of(L"\\/");
    return (folder == std::wstring::npos ? std::wstring() : programFile.substr(0, folder + 1)) + name;
}

bool OpenGuide(HWND owner) {
    return OpenGuide(owner, ProgramFilePath());
}

bool OpenGuide(HWND owner, const std::wstring& program) {
    const std::wstring guide = GuidePath(program);
    const auto fail = [&](const std::wstring& reason) {
        ShowErrorBox(
            owner, Format(MessageText(QT_TRANSLATE_NOOP("Lumivar", "Die Anleitung kann nicht geöffnet werden: %1: %2")),
                          {guide, reason}));
        return false;
    };
    if (program.empty())
        return fail(MessageText(QT_TRANSLATE_NOOP("Lumivar", "der Pfad der Programmdatei ist unbekannt")));
    // The shell's answer for a missing file is not always "not found": the
    // file is looked at first.
    const DWORD attributes = GetFileAttributesW(guide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        return fail(ShellReason(error == ERROR_ACCESS_DENIED || error == ERROR_FILENAME_EXCED_RANGE
                                    ? INT_PTR(error)
                                    : INT_PTR(ERROR_FILE_NOT_FOUND)));
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return fail(ShellReason(ERROR_FILE_NOT_FOUND));
    const INT_PTR result = Opener()(owner, guide);
    if (result <= 32)
        return fail(ShellReason(result));
    return true;
}

} // namespace lumivar::win32
