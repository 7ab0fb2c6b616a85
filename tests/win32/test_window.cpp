// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// The Win32 window as its controls show it: the form's effects read back
// from the real EDIT, STATIC and BUTTON controls with the messages another
// program would send (WM_GETTEXT, WM_CTLCOLOREDIT, WM_GETFONT), the preset
// menu, the error box, copying, and the choice of the language module.
#include "formlayout.h"
#include "heldclipboard.h"
#include "language/languagemodule.h"
#include "language/languageswitch.h"
#include "language/localeoverride.h"
#include "lumivarwindow.h"
#include "moduleimage.h"
#include "testknowledge.h"
#include "text.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <psapi.h>
#include <sddl.h>
#include <string>
#include <vector>
#include <windows.h>

namespace lumivar::win32 {
namespace {

std::wstring TextOf(HWND control) {
    wchar_t text[256] = {};
    SendMessageW(control, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(text));
    return text;
}

// Runs the window's pending messages.
void Pump() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

class Window : public testing::Test {
protected:
    void SetUp() override {
        InstallLanguageResources(L"", "", ""); // German
        previous_ = SetErrorPresenter([this](HWND, const std::wstring& text, const std::wstring& caption) {
            errors_.push_back(caption + L": " + text);
        });
        window_ = std::make_unique<LumivarWindow>(GetModuleHandleW(nullptr));
        ShowWindow(window_->hwnd(), SW_SHOWNORMAL);
        Pump();
    }
    void TearDown() override {
        window_.reset();
        SetErrorPresenter(previous_);
        Pump();
    }

    HWND box(std::string_view name) const { return window_->control(name); }
    // A user's edit: the text replaced as a paste or typing would.
    void Type(std::string_view name, const wchar_t* text) {
        SendMessageW(box(name), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
        Pump();
    }
    // The background colour the window paints a box with.
    COLORREF Background(std::string_view name) const {
        HDC dc = CreateCompatibleDC(nullptr);
        const bool result = !(GetWindowLongW(box(name), GWL_STYLE) & ES_READONLY);
        SendMessageW(window_->hwnd(), result ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                     reinterpret_cast<LPARAM>(box(name)));
        const COLORREF color = GetBkColor(dc);
        DeleteDC(dc);
        return color;
    }
    LONG Weight(std::string_view name) const {
        LOGFONTW font{};
        GetObjectW(reinterpret_cast<HFONT>(SendMessageW(box(name), WM_GETFONT, 0, 0)), sizeof(font), &font);
        return font.lfWeight;
    }
    RECT ClientRect(std::string_view name) const {
        RECT rect{};
        GetWindowRect(box(name), &rect);
        MapWindowPoints(nullptr, window_->hwnd(), reinterpret_cast<POINT*>(&rect), 2);
        return rect;
    }

    std::unique_ptr<LumivarWindow> window_;
    std::vector<std::wstring> errors_;
    ErrorPresenter previous_;
};

constexpr COLORREF Rgb(known::Rgb rgb) {
    return RGB(rgb.red, rgb.green, rgb.blue);
}
constexpr COLORREF kRed = Rgb(known::kLight.noSolution);

TEST_F(Window, ControlsSitWhereDescribedAt96Dpi) {
    RECT client{};
    GetClientRect(window_->hwnd(), &client);
    EXPECT_EQ(client.right, known::kWidth);
    EXPECT_EQ(client.bottom, known::kHeight);
    const LONG style = GetWindowLongW(window_->hwnd(), GWL_STYLE);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_FALSE(style & WS_THICKFRAME);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_EQ(TextOf(window_->hwnd()), Widen(known::kCaption));
    // Labels size themselves: only their corner is fixed.
    for (const known::Control& control : known::kControls) {
        const std::string name(control.name);
        const RECT at = ClientRect(name);
        EXPECT_EQ(at.left, control.left) << name;
        EXPECT_EQ(at.top, control.top) << name;
        if (control.width != 0) {
            EXPECT_EQ(at.right - at.left, control.width) << name;
            EXPECT_EQ(at.bottom - at.top, control.height) << name;
        }
    }
    EXPECT_EQ(TextOf(box("Label6")),
              L"KB: 24mm * 36mm,   APS: 15,8mm * 23,6mm,   1/1,7\": 5,7mm * 7,6mm,   1/1,8\": 5,32mm * 7,18mm");
    EXPECT_EQ(TextOf(box("LabelFaktor")), L"Vergrößerung");
    EXPECT_EQ(TextOf(box("ButtonLanguage")), L"English");
}

int Scaled(int value, UINT dpi) {
    return MulDiv(value, int(dpi), 96);
}

// The ink of a control as it shows on the screen: how much darker than the
// window's face colour its pixels are, summed.
double Ink(HWND control) {
    RedrawWindow(control, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    RECT client{};
    GetClientRect(control, &client);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), client.right, -client.bottom, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HDC screen = GetDC(control);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, client.right, client.bottom, screen, 0, 0, SRCCOPY);
    GdiFlush();
    const auto luminance = [](unsigned r, unsigned g, unsigned b) { return (299 * r + 587 * g + 114 * b) / 1000.0; };
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const double background = luminance(GetRValue(face), GetGValue(face), GetBValue(face));
    double ink = 0;
    const auto* pixel = static_cast<const std::uint8_t*>(bits);
    for (LONG i = 0; i < client.right * client.bottom; ++i, pixel += 4)
        ink += std::max(0.0, background - luminance(pixel[2], pixel[1], pixel[0])) / 255.0;
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(control, screen);
    return ink;
}

// The window at other dots-per-inch values, as a move to another monitor
// tells it: every control inside the scaled client area, no two
// overlapping, in both languages.
TEST_F(Window, LayoutHoldsAtEveryDpi) {
    for (const bool english : {false, true}) {
        if (english) {
            window_.reset();
            const std::wstring program = std::filesystem::path(LUMIVAR_TEST_ENU).replace_extension(".exe").wstring();
            ASSERT_FALSE(InstallLanguageResources(program, "ENU", "DEU").empty());
            window_ = std::make_unique<LumivarWindow>(GetModuleHandleW(nullptr));
            ShowWindow(window_->hwnd(), SW_SHOWNORMAL);
            Pump();
        }
        for (const UINT dpi : {120u, 144u, 168u, 192u, 240u, 96u}) {
            RECT suggested{0, 0, Scaled(600, dpi), Scaled(300, dpi)};
            SendMessageW(window_->hwnd(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
            Pump();
            const std::string at = (english ? "English at " : "German at ") + std::to_string(dpi);
            // The client area the window asks for (the frame around it is the
            // system's, here still the one of the real monitor).
            const RECT client{0, 0, Scaled(known::kWidth, dpi), Scaled(known::kHeight, dpi)};
            const auto layout = FormLayout();
            for (std::size_t i = 0; i < layout.size(); ++i) {
                const RECT a = ClientRect(layout[i].name);
                EXPECT_TRUE(a.left >= 0 && a.top >= 0 && a.right <= client.right && a.bottom <= client.bottom)
                    << layout[i].name << " " << at;
                if (layout[i].kind != ControlKind::Label) {
                    EXPECT_EQ(a.right - a.left, Scaled(layout[i].width, dpi)) << layout[i].name << " " << at;
                } else {
                    // Room for the whole caption in the label's font.
                    const std::wstring text = TextOf(box(layout[i].name));
                    HDC dc = GetDC(box(layout[i].name));
                    HGDIOBJ old =
                        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(box(layout[i].name), WM_GETFONT, 0, 0)));
                    SIZE extent{};
                    GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &extent);
                    SelectObject(dc, old);
                    ReleaseDC(box(layout[i].name), dc);
                    EXPECT_GE(a.right - a.left, extent.cx) << layout[i].name << " " << at;
                }
                for (std::size_t j = i + 1; j < layout.size(); ++j) {
                    const RECT b = ClientRect(layout[j].name);
                    RECT both{};
                    EXPECT_FALSE(IntersectRect(&both, &a, &b))
                        << layout[i].name << " and " << layout[j].name << " " << at;
                }
            }
        }
    }
}

// The label of the one of distance and factor derived last is bold, and
// visibly so: at least 1.3 times the ink of the same caption plain (where a
// bold starts to read as bold), at 96 and 144 dots per inch, in German and
// English.
TEST_F(Window, BoldLabelIsVisiblyHeavier) {
    for (const bool english : {false, true}) {
        for (const UINT dpi : {96u, 144u}) {
            window_.reset();
            const std::wstring program = std::filesystem::path(LUMIVAR_TEST_ENU).replace_extension(".exe").wstring();
            InstallLanguageResources(english ? program : L"", "ENU", "DEU");
            window_ = std::make_unique<LumivarWindow>(GetModuleHandleW(nullptr));
            ShowWindow(window_->hwnd(), SW_SHOWNORMAL);
            RECT suggested{0, 0, Scaled(600, dpi), Scaled(300, dpi)};
            SendMessageW(window_->hwnd(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
            Pump();
            const std::string at = (english ? "English at " : "German at ") + std::to_string(dpi);
            const double plainFactor = Ink(box("LabelFaktor"));
            const double plainDistance = Ink(box("LabelDistanz"));
            ASSERT_GT(plainFactor, 10) << at; // the caption is there
            Type("EditBrennweite", L"50");
            Type("EditBildGroesse", L"36");
            Type("EditDistanz", L"5"); // the factor is derived
            ASSERT_EQ(Weight("LabelFaktor"), FW_BOLD) << at;
            EXPECT_GE(Ink(box("LabelFaktor")) / plainFactor, 1.3) << at;
            EXPECT_NEAR(Ink(box("LabelDistanz")) / plainDistance, 1.0, 0.01) << at;
            Type("EditVergrFaktor", L"10"); // now the distance
            ASSERT_EQ(Weight("LabelDistanz"), FW_BOLD) << at;
            EXPECT_GE(Ink(box("LabelDistanz")) / plainDistance, 1.3) << at;
            EXPECT_NEAR(Ink(box("LabelFaktor")) / plainFactor, 1.0, 0.01) << at;
        }
    }
}

TEST_F(Window, TabVisitsInputsAndButtonsOnly) {
    // The window starts with the focus in the first box.
    EXPECT_EQ(GetFocus(), box("EditObjektGroesse"));
    const char* expected[] = {"EditBildGroesse", "EditDistanz",         "EditBrennweite",    "EditVergrFaktor",
                              "EditBlende",      "ButtonRechneDistanz", "ButtonRechneVergr", "ButtonLanguage",
                              "ButtonNeustart",  "EditObjektGroesse"};
    HWND at = box("EditObjektGroesse");
    for (const char* name : expected) {
        at = GetNextDlgTabItem(window_->hwnd(), at, FALSE);
        EXPECT_EQ(at, box(name)) << name;
    }
    // Results are read-only and no tab stop, but their text can be selected.
    for (const char* name : {"EditBildwinkel", "EditHyperfokaleDistanz", "EditMinDistanz", "EditMaxDistanz"}) {
        const LONG style = GetWindowLongW(box(name), GWL_STYLE);
        EXPECT_TRUE(style & ES_READONLY) << name;
        EXPECT_FALSE(style & WS_TABSTOP) << name;
    }
}

// The typical event (the image size typed, not chosen), read back from the
// controls: every box's text and background, and the bold label.
TEST_F(Window, TypicalEventShowsResultsColoursAndBoldLabel) {
    for (const known::Step& step : known::kTypicalEvent)
        Type(step.box, Widen(step.text).c_str());
    for (const known::Shown& shown : known::kTypicalEventShows) {
        const std::string name(shown.box);
        EXPECT_EQ(TextOf(box(name)), Widen(shown.text)) << name;
        // The form's white is the system's window colour, like the window colour.
        const bool signal = shown.colour == clComputed || shown.colour == clNoSolution;
        EXPECT_EQ(Background(name), signal ? Rgb(known::kLight.of(shown.colour)) : GetSysColor(COLOR_WINDOW)) << name;
    }
    EXPECT_EQ(Weight("LabelFaktor"), known::kTypicalEventBold == "LabelFaktor" ? FW_BOLD : FW_NORMAL);
    EXPECT_EQ(Weight("LabelDistanz"), known::kTypicalEventBold == "LabelDistanz" ? FW_BOLD : FW_NORMAL);

    // Past the hyperfocal point the far limit is infinite.
    Type("EditDistanz", L"11");
    EXPECT_EQ(TextOf(box("EditMaxDistanz")), L"\u221E");
    // Too close: no factor, the box turns red and keeps its text.
    const std::wstring factor = TextOf(box("EditVergrFaktor"));
    Type("EditDistanz", L"0.1");
    EXPECT_EQ(Background("EditVergrFaktor"), kRed);
    EXPECT_EQ(TextOf(box("EditVergrFaktor")), factor);

    // The clear button empties every box and makes both labels plain.
    SendMessageW(box("ButtonNeustart"), BM_CLICK, 0, 0);
    Pump();
    for (const ControlLayout& control : FormLayout()) {
        if (control.kind == ControlKind::Edit) {
            EXPECT_EQ(TextOf(box(control.name)), L"") << control.name;
        }
    }
    EXPECT_EQ(Weight("LabelFaktor"), FW_NORMAL);
    EXPECT_TRUE(errors_.empty());
}

TEST_F(Window, BoxesShowWhatTheFormHolds) {
    // A write into a result box is taken back.
    Type("EditBrennweite", L"50");
    Type("EditBildGroesse", L"36");
    const std::wstring angle = TextOf(box("EditBildwinkel"));
    SendMessageW(box("EditBildwinkel"), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"12"));
    Pump();
    EXPECT_EQ(TextOf(box("EditBildwinkel")), angle);
    // A lone surrogate does not survive the way into the form, nor the box.
    Type("EditBlende", L"8\xD800");
    EXPECT_EQ(TextOf(box("EditBlende")), L"8\xFFFD");
    EXPECT_EQ(window_->form().EditBlende.Text(), "8\xEF\xBF\xBD");
}

// Another program's text of a megabyte is refused, the box and its results
// kept; a text as long as the box takes from the keyboard is taken.
TEST_F(Window, OverlongTextFromOutsideIsRefused) {
    Type("EditBrennweite", L"50");
    Type("EditBildGroesse", L"36");
    const std::wstring angle = TextOf(box("EditBildwinkel"));
    const std::wstring megabyte(std::size_t(1) << 20, L'9');
    EXPECT_FALSE(SendMessageW(box("EditBrennweite"), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(megabyte.c_str())));
    Pump();
    EXPECT_EQ(TextOf(box("EditBrennweite")), L"50");
    EXPECT_EQ(TextOf(box("EditBildwinkel")), angle);
    const auto limit = std::size_t(SendMessageW(box("EditBlende"), EM_GETLIMITTEXT, 0, 0));
    const std::wstring longest(limit, L'1');
    EXPECT_TRUE(SendMessageW(box("EditBlende"), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(longest.c_str())));
    Pump();
    EXPECT_EQ(std::size_t(GetWindowTextLengthW(box("EditBlende"))), limit);
    EXPECT_EQ(window_->form().EditBlende.Text().size(), limit);
}

TEST_F(Window, PresetMenuWritesTheSensorSize) {
    HMENU menu = window_->presetMenu();
    ASSERT_EQ(GetMenuItemCount(menu), 8);
    wchar_t caption[64] = {};
    GetMenuStringW(menu, 7, caption, 64, MF_BYPOSITION);
    EXPECT_EQ(std::wstring(caption), L"&Kleinbild");
    HMENU fullFrame = GetSubMenu(menu, 7);
    GetMenuStringW(fullFrame, 2, caption, 64, MF_BYPOSITION);
    EXPECT_EQ(std::wstring(caption), L"&Diagonale (43,27mm)");
    SendMessageW(window_->hwnd(), WM_COMMAND, MAKEWPARAM(GetMenuItemID(fullFrame, 2), 0), 0);
    Pump();
    EXPECT_EQ(TextOf(box("EditBildGroesse")), L"43.27");
    EXPECT_EQ(Background("EditBildGroesse"), GetSysColor(COLOR_WINDOW));
    EXPECT_FALSE(window_->form().ImageSizeDerived());
}

TEST_F(Window, FaultShowsTheErrorBoxAndTheWindowGoesOn) {
    Type("EditBrennweite", L"50");
    Type("EditDistanz", L"+NAN");
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(errors_[0],
              Widen(known::kFaultCaption) + L": " + Widen(known::FaultMessage(FaultKind::InvalidOperation)) + L".");
    Type("EditDistanz", L"5");
    EXPECT_EQ(TextOf(box("EditVergrFaktor")), L"97.99");
}

// The runtime's report of the overflowing power, under the program file's
// name (this test program's), as it is; the computation goes on.
TEST_F(Window, PowOverflowIsCaptionedWithTheProgramFile) {
    Type("EditBrennweite", L"50");
    Type("EditDistanz", L"1e160");
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(errors_[0], L"test_win32_window.exe: " + Widen(known::FaultMessage(FaultKind::PowOverflow)));
}

TEST_F(Window, KeyboardSelectsAndCopies) {
    Type("EditBrennweite", L"50");
    Type("EditBildGroesse", L"36");
    BYTE keys[256] = {};
    keys[VK_CONTROL] = 0x80;
    SetKeyboardState(keys);
    // Ctrl+A selects a whole box.
    HWND focal = box("EditBrennweite");
    SetFocus(focal);
    SendMessageW(focal, WM_KEYDOWN, 'A', 0);
    DWORD start = 1, end = 0;
    SendMessageW(focal, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 2u);
    // Ctrl+C in a box with no selection of its own copies the selected result.
    HWND angle = box("EditBildwinkel");
    SendMessageW(angle, EM_SETSEL, 0, -1);
    SendMessageW(focal, EM_SETSEL, 0, 0);
    SendMessageW(focal, WM_KEYDOWN, 'C', 0);
    keys[VK_CONTROL] = 0;
    SetKeyboardState(keys);
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE data = GetClipboardData(CF_UNICODETEXT);
    const std::wstring copied = data ? static_cast<const wchar_t*>(GlobalLock(data)) : L"";
    if (data)
        GlobalUnlock(data);
    CloseClipboard();
    EXPECT_EQ(copied, TextOf(angle));
    EXPECT_EQ(copied, L"39.60");
}

// A clipboard another program holds open: the copy of a selected result says
// that it failed, in the error box, rather than seeming done.
TEST_F(Window, CopyRefusedByTheClipboardIsShown) {
    Type("EditBrennweite", L"50");
    Type("EditBildGroesse", L"36");
    HWND angle = box("EditBildwinkel");
    SendMessageW(angle, EM_SETSEL, 0, -1);
    {
        const HeldClipboard held;
        BYTE keys[256] = {};
        keys[VK_CONTROL] = 0x80;
        SetKeyboardState(keys);
        HWND focal = box("EditBrennweite");
        SetFocus(focal);
        SendMessageW(focal, EM_SETSEL, 0, 0);
        SendMessageW(focal, WM_KEYDOWN, 'C', 0);
        keys[VK_CONTROL] = 0;
        SetKeyboardState(keys);
    }
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(errors_[0], L"Lumivar: Das Ergebnis konnte nicht in die Zwischenablage kopiert werden.");
}

// --- The language button's switch, from the window -------------------------------

// Runs the window's messages until `done` or the deadline.
template <class Done> bool PumpUntil(Done done, int seconds) {
    const ULONGLONG deadline = GetTickCount64() + ULONGLONG(seconds) * 1000;
    while (!done()) {
        if (GetTickCount64() > deadline)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        Pump();
    }
    return true;
}

// Whether a process runs from that program file.
bool Running(const std::wstring& programFile) {
    DWORD ids[4096] = {};
    DWORD bytes = 0;
    if (!EnumProcesses(ids, sizeof(ids), &bytes))
        return false;
    for (DWORD i = 0; i < bytes / sizeof(DWORD); ++i) {
        HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, ids[i]);
        if (!process)
            continue;
        wchar_t image[MAX_PATH * 2] = {};
        DWORD size = MAX_PATH * 2;
        const bool same = QueryFullProcessImageNameW(process, 0, image, &size) &&
                          CompareStringOrdinal(image, -1, programFile.c_str(), -1, TRUE) == CSTR_EQUAL &&
                          WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
        CloseHandle(process);
        if (same)
            return true;
    }
    return false;
}

// The window's switch pointed at a folder of the test's: lumivar.exe there
// is a program that never gets ready, lumivar.ENU beside it.
class SwitchingWindow : public Window {
protected:
    void SetUp() override {
        Window::SetUp();
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        folder_ = std::filesystem::path(temp) / ("lumivar-switch-" + std::to_string(GetCurrentProcessId()));
        std::filesystem::create_directories(folder_);
        program_ = (folder_ / "lumivar.exe").wstring();
        std::filesystem::copy_file(LUMIVAR_TEST_NEVER_READY, program_,
                                   std::filesystem::copy_options::overwrite_existing);
        std::filesystem::copy_file(LUMIVAR_TEST_ENU, folder_ / "lumivar.ENU",
                                   std::filesystem::copy_options::overwrite_existing);
        LanguageSwitch& languageSwitch = window_->languageSwitch();
        languageSwitch.programFile = program_;
        languageSwitch.abbreviation = "DEU";
        (void)WriteLocaleOverride(program_, std::nullopt);
    }
    void TearDown() override {
        Window::TearDown();
        (void)WriteLocaleOverride(program_, std::nullopt);
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    void PressLanguageButton() {
        SendMessageW(box("ButtonLanguage"), BM_CLICK, 0, 0);
        Pump();
    }

    std::filesystem::path folder_;
    std::wstring program_;
};

// The new instance does not get ready in time: it is ended, the setting put
// back, the error box says how long it waited, the window keeps its values.
TEST_F(SwitchingWindow, ReadyLimitEndsTheNewInstanceAndPutsTheSettingBack) {
    window_->languageSwitch().readyTimeout = std::chrono::seconds(1);
    Type("EditBrennweite", L"50");
    PressLanguageButton();
    ASSERT_TRUE(window_->languageSwitch().running());
    EXPECT_EQ(ReadLocaleOverride(program_), "ENU");
    EXPECT_FALSE(IsWindowEnabled(box("ButtonLanguage")));
    ASSERT_TRUE(PumpUntil([this] { return !errors_.empty(); }, 60));
    EXPECT_EQ(errors_,
              std::vector<std::wstring>{L"Lumivar: Das Programm konnte nicht neu gestartet werden: " + program_ +
                                        L": die neue Instanz zeigte nach 1 Sekunden noch kein Fenster und "
                                        L"wurde beendet."});
    EXPECT_FALSE(Running(program_));
    EXPECT_EQ(ReadLocaleOverride(program_), std::nullopt);
    EXPECT_TRUE(IsWindowEnabled(box("ButtonLanguage")));
    EXPECT_EQ(TextOf(box("EditBrennweite")), L"50");
}

// Closing the window while the switch waits ends the new instance and puts
// the setting back, without a box.
TEST_F(SwitchingWindow, ClosingWhileTheSwitchWaitsEndsTheNewInstance) {
    PressLanguageButton();
    ASSERT_TRUE(window_->languageSwitch().running());
    ASSERT_TRUE(PumpUntil([this] { return Running(program_); }, 60));
    EXPECT_EQ(ReadLocaleOverride(program_), "ENU");
    SendMessageW(window_->hwnd(), WM_CLOSE, 0, 0);
    Pump();
    EXPECT_EQ(window_->hwnd(), nullptr);
    EXPECT_FALSE(Running(program_));
    EXPECT_EQ(ReadLocaleOverride(program_), std::nullopt);
    EXPECT_TRUE(errors_.empty()) << Narrow(errors_.front());
}

// A truncated English module met on the button: the error box names it, the
// window and its values stay, nothing is stored or started.
TEST_F(SwitchingWindow, TruncatedModuleOnEnglishKeepsTheWindow) {
    const std::wstring module = (folder_ / "lumivar.ENU").wstring();
    std::filesystem::resize_file(module, 3000);
    Type("EditBrennweite", L"50");
    Type("EditBildGroesse", L"36");
    PressLanguageButton();
    EXPECT_EQ(errors_, std::vector<std::wstring>{L"Lumivar: Das englische Sprachmodul fehlt oder ist beschädigt: " +
                                                 module + L"."});
    EXPECT_FALSE(window_->languageSwitch().running());
    EXPECT_EQ(ReadLocaleOverride(program_), std::nullopt);
    EXPECT_EQ(TextOf(box("EditBildwinkel")), L"39.60");
    EXPECT_TRUE(IsWindowEnabled(box("ButtonLanguage")));
}

// --- The language module ---------------------------------------------------------

class LanguageModules : public testing::Test {
protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        folder_ = std::filesystem::path(temp) / ("lumivar-test-" + std::to_string(GetCurrentProcessId()));
        std::filesystem::create_directories(folder_);
        program_ = (folder_ / "lumivar.exe").wstring();
    }
    void TearDown() override {
        InstallLanguageResources(L"", "", "");
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    void Put(const char* name, const std::filesystem::path& from) {
        std::filesystem::copy_file(from, folder_ / name, std::filesystem::copy_options::overwrite_existing);
    }
    void PutBytes(const char* name, const std::string& bytes) {
        std::ofstream(folder_ / name, std::ios::binary) << bytes;
    }
    std::wstring Chosen(const std::string& override, const std::string& abbreviation) {
        const std::wstring path = InstallLanguageResources(program_, override, abbreviation);
        return path.empty() ? L"" : std::filesystem::path(path).filename().wstring();
    }

    std::filesystem::path folder_;
    std::wstring program_;
};

TEST_F(LanguageModules, OverrideThenUserLanguage) {
    Put("lumivar.ENU", LUMIVAR_TEST_ENU);
    EXPECT_EQ(Chosen("ENU", "DEU"), L"lumivar.ENU");
    EXPECT_EQ(WindowText("Berechnen"), L"Calculate");
    EXPECT_EQ(MessageText("Gleitkommaüberlauf"), L"Floating point overflow");
    EXPECT_EQ(Chosen("", "ENG"), L"lumivar.ENU"); // every English locale
    EXPECT_EQ(Chosen("", "DEU"), L"");
    EXPECT_EQ(WindowText("Berechnen"), L"Berechnen");
    EXPECT_EQ(Chosen("DEU", "ENU"), L""); // German by choice
    // A module for the user's own abbreviation comes before the two letters.
    Put("lumivar.ENG", LUMIVAR_TEST_ENU);
    EXPECT_EQ(Chosen("", "ENG"), L"lumivar.ENG");
}

TEST_F(LanguageModules, DamagedModulesAreSkipped) {
    PutBytes("lumivar.ENU", "MZ not a module at all");
    EXPECT_EQ(Chosen("ENU", "DEU"), L"");
    // Window texts without the message texts: incomplete.
    Put("lumivar.ENU", LUMIVAR_TEST_INCOMPLETE);
    EXPECT_EQ(Chosen("ENU", "DEU"), L"");
    // A folder of the module's name is no module.
    std::filesystem::remove(folder_ / "lumivar.ENU");
    std::filesystem::create_directory(folder_ / "lumivar.ENU");
    EXPECT_EQ(Chosen("ENU", "ENU"), L"");
    // The next code still finds its module.
    Put("lumivar.EN", LUMIVAR_TEST_ENU);
    EXPECT_EQ(Chosen("ENU", "ENU"), L"lumivar.EN");
}

std::string FileBytes(const wchar_t* path) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Replaced(std::string text, std::string_view from, std::string_view to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// A module cut anywhere in its texts, as at the places where the resource
// directory survives and the texts do not, is refused: German, no crash. Cut
// after them (in its version), it still has all it needs.
TEST_F(LanguageModules, TruncatedModuleIsRefused) {
    const std::string module = FileBytes(LUMIVAR_TEST_ENU);
    ASSERT_GT(module.size(), 4096u);
    std::size_t textsEnd = 0;
    for (const wchar_t* catalogue : {LUMIVAR_TEST_FORM_CATALOGUE, LUMIVAR_TEST_MESSAGE_CATALOGUE}) {
        const std::string texts = FileBytes(catalogue);
        const std::size_t at = module.find(texts);
        ASSERT_NE(at, std::string::npos);
        textsEnd = std::max(textsEnd, at + texts.size());
    }
    std::vector<std::size_t> cuts = {0, 2, 64, 1024, 2816, 2817, 3000, 4095, 4096, module.size() - 1};
    for (std::size_t cut = 0; cut < module.size(); cut += 509)
        cuts.push_back(cut);
    for (const std::size_t cut : cuts) {
        PutBytes("lumivar.ENU", module.substr(0, cut));
        const bool whole = cut >= textsEnd;
        EXPECT_EQ(Chosen("ENU", "ENU"), whole ? L"lumivar.ENU" : L"") << "cut at " << cut;
        EXPECT_EQ(WindowText("Berechnen"), whole ? L"Calculate" : L"Berechnen") << "cut at " << cut;
    }
    PutBytes("lumivar.ENU", module);
    EXPECT_EQ(Chosen("ENU", "ENU"), L"lumivar.ENU");
}

// A module with the real texts, one of them tampered with: refused unless
// every caption shows something and the language button leads back.
TEST_F(LanguageModules, TamperedTextsAreRefused) {
    const std::string form = FileBytes(LUMIVAR_TEST_FORM_CATALOGUE);
    const std::string messages = FileBytes(LUMIVAR_TEST_MESSAGE_CATALOGUE);
    std::string emptied; // every translation empty
    for (std::size_t start = 0; start < form.size();) {
        const std::size_t end = form.find('\n', start);
        emptied += form.substr(start, form.find('\t', start) - start) + "\t\n";
        start = end == std::string::npos ? form.size() : end + 1;
    }
    struct Case {
        const char* what;
        std::string form, messages;
        bool taken;
    };
    const Case cases[] = {
        {"as built", form, messages, true},
        {"a long message", form,
         Replaced(messages, "\tFloating point overflow", "\tFloating point overflow" + std::string(1500, '!')), true},
        {"the language button reads English", Replaced(form, "English\tDeutsch", "English\tEnglish"), messages, false},
        {"an empty caption", Replaced(form, "Berechnen\tCalculate", "Berechnen\t"), messages, false},
        {"a blank caption", Replaced(form, "Berechnen\tCalculate", "Berechnen\t  "), messages, false},
        {"an empty preset", Replaced(form, "Breite (6,16mm)\tWidth (6.16mm)", "Breite (6,16mm)\t"), messages, false},
        {"every caption empty", emptied, messages, false},
        {"a fault text of 950 KB", form,
         Replaced(messages, "\tFloating point overflow", "\t" + std::string(950 * 1024, 'x')), false},
    };
    for (const Case& c : cases) {
        PutBytes("lumivar.ENU", test::BuildModule({{"TLUMIVARFORM", c.form}, {"MESSAGES", c.messages}}).file);
        EXPECT_EQ(Chosen("ENU", "DEU"), c.taken ? L"lumivar.ENU" : L"") << c.what;
    }
}

// A module's "&" on a button is shown, not taken as an access key, as on
// the labels.
TEST_F(LanguageModules, ButtonsShowAnAmpersandAsItIs) {
    const std::string form = Replaced(FileBytes(LUMIVAR_TEST_FORM_CATALOGUE), "Neustart\tClear", "Neustart\tC&lear");
    PutBytes("lumivar.ENU",
             test::BuildModule({{"TLUMIVARFORM", form}, {"MESSAGES", FileBytes(LUMIVAR_TEST_MESSAGE_CATALOGUE)}}).file);
    ASSERT_EQ(Chosen("ENU", "DEU"), L"lumivar.ENU");
    const LumivarWindow window(GetModuleHandleW(nullptr));
    EXPECT_EQ(TextOf(window.control("ButtonNeustart")), L"C&&lear");
    EXPECT_EQ(TextOf(window.control("Label4")), L"Object size [mm]");
}

// Past MAX_PATH the module is found, and a switch starts the program file
// or, where the system cannot start it from there, says the path is too
// long (never that the module is missing, nor that the program is).
TEST_F(LanguageModules, ModuleOnAPathPastMaxPathIsFound) {
    std::wstring folder = L"\\\\?\\" + folder_.wstring();
    std::vector<std::wstring> made;
    for (const wchar_t part : {L'a', L'b', L'c'}) {
        folder += L"\\" + std::wstring(90, part);
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
        made.push_back(folder);
    }
    const std::wstring module = folder + L"\\lumivar.ENU";
    ASSERT_TRUE(CopyFileW(LUMIVAR_TEST_ENU, module.c_str(), FALSE));
    const std::wstring program = folder.substr(4) + L"\\lumivar.exe";
    ASSERT_TRUE(CopyFileW(LUMIVAR_TEST_NEVER_READY, (folder + L"\\lumivar.exe").c_str(), FALSE));
    ASSERT_GT(program.size(), std::size_t(MAX_PATH));
    EXPECT_EQ(InstallLanguageResources(program, "ENU", "DEU"), module.substr(4));
    EXPECT_EQ(WindowText("Berechnen"), L"Calculate");

    InstallLanguageResources(L"", "", "");
    LanguageSwitch languageSwitch;
    languageSwitch.programFile = program;
    languageSwitch.abbreviation = "DEU";
    if (const auto failure = languageSwitch.Start(L"English")) {
        EXPECT_EQ(*failure, L"Das Programm konnte nicht neu gestartet werden: " + program + L": der Pfad ist zu lang");
    } else {
        EXPECT_TRUE(languageSwitch.running());
        EXPECT_EQ(languageSwitch.Abandon(), std::nullopt);
    }
    EXPECT_EQ(ReadLocaleOverride(program), std::nullopt);

    DeleteFileW(module.c_str());
    DeleteFileW((folder + L"\\lumivar.exe").c_str());
    for (; !made.empty(); made.pop_back()) // the deepest folder first
        RemoveDirectoryW(made.back().c_str());
}

// The setting cannot be stored: the error box says what and where, and
// nothing was started or changed.
TEST_F(LanguageModules, RefusedRegistryWriteIsShownAndChangesNothing) {
    Put("lumivar.ENU", LUMIVAR_TEST_ENU);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kLocalesKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // Writing values is denied to everyone.
    PSECURITY_DESCRIPTOR denied = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:(D;;0x2;;;WD)(A;;KA;;;WD)", SDDL_REVISION_1,
                                                                     &denied, nullptr));
    ASSERT_EQ(RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, denied), ERROR_SUCCESS);
    HKEY probe = nullptr;
    const bool enforced =
        RegOpenKeyExW(HKEY_CURRENT_USER, kLocalesKey, 0, KEY_SET_VALUE, &probe) == ERROR_ACCESS_DENIED;
    if (probe)
        RegCloseKey(probe);
    LanguageSwitch languageSwitch;
    languageSwitch.programFile = program_;
    languageSwitch.abbreviation = "DEU";
    const auto failure = enforced ? languageSwitch.Start(L"English") : std::nullopt;
    PSECURITY_DESCRIPTOR open = nullptr;
    ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:(A;;KA;;;WD)", SDDL_REVISION_1, &open, nullptr);
    RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, open);
    LocalFree(open);
    LocalFree(denied);
    RegCloseKey(key);
    if (!enforced)
        GTEST_SKIP() << "this system does not enforce registry permissions";
    ASSERT_TRUE(failure);
    EXPECT_EQ(*failure, L"Die Spracheinstellung konnte nicht gespeichert werden: "
                        L"HKEY_CURRENT_USER\\Software\\Borland\\Locales\\" +
                            program_ + L": keine Berechtigung");
    EXPECT_FALSE(languageSwitch.running());
    EXPECT_EQ(ReadLocaleOverride(program_), std::nullopt);
}

// The program's value, raw: for a type the program does not read itself.
void SetRawValue(const std::wstring& name, DWORD type, const std::string& bytes) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kLocalesKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(
        RegSetValueExW(key, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(bytes.data()), DWORD(bytes.size())),
        ERROR_SUCCESS);
    RegCloseKey(key);
}

std::string Utf16Bytes(const std::wstring& text) {
    return {reinterpret_cast<const char*>(text.c_str()), (text.size() + 1) * sizeof(wchar_t)};
}

// Runs the switch until it is no longer waiting.
LanguageSwitch::State Settle(LanguageSwitch& languageSwitch) {
    LanguageSwitch::State state = LanguageSwitch::State::Waiting;
    for (int i = 0; i < 1000 && state == LanguageSwitch::State::Waiting; ++i) {
        Sleep(20);
        state = languageSwitch.Poll();
    }
    return state;
}

// A switch through a new instance that says it came up German: confirmed
// where German was chosen; for English undone, the value from before put
// back as it was (also one the program cannot read), and the box says why.
TEST_F(LanguageModules, SwitchIsConfirmedOnlyInTheChosenLanguage) {
    Put("lumivar.exe", LUMIVAR_TEST_READYWORD);
    Put("lumivar.ENU", LUMIVAR_TEST_ENU);
    const std::string multi = Utf16Bytes(std::wstring(L"ENU\0DEU\0", 8));
    const std::string large = Utf16Bytes(std::wstring(512 * 1024 - 1, L'E'));
    const struct {
        const char* what;
        const wchar_t* caption;
        const char* abbreviation;
        DWORD type; // of the value before; 0: none
        std::string before;
        LanguageSwitch::State state;
        StoreSnapshot after;
    } rows[] = {
        {"English, a REG_MULTI_SZ before", L"English", "DEU", REG_MULTI_SZ, multi, LanguageSwitch::State::Failed,
         StoredValue{multi, REG_MULTI_SZ}},
        {"English, a 1 MB REG_SZ before", L"English", "DEU", REG_SZ, large, LanguageSwitch::State::Failed,
         StoredValue{large, REG_SZ}},
        {"English, nothing before", L"English", "DEU", 0, "", LanguageSwitch::State::Failed, std::nullopt},
        {"German for a German user", L"Deutsch", "DEU", REG_SZ, Utf16Bytes(L"ENU"), LanguageSwitch::State::Ready,
         std::nullopt},
        {"German for an English user", L"Deutsch", "ENU", REG_SZ, Utf16Bytes(L"ENU"), LanguageSwitch::State::Ready,
         StoredValue{Utf16Bytes(L"DEU"), REG_SZ}},
    };
    for (const auto& row : rows) {
        ASSERT_EQ(WriteLocaleOverride(program_, std::nullopt), ERROR_SUCCESS);
        if (row.type != 0)
            SetRawValue(program_, row.type, row.before);
        LanguageSwitch languageSwitch;
        languageSwitch.programFile = program_;
        languageSwitch.abbreviation = row.abbreviation;
        EXPECT_EQ(languageSwitch.Start(row.caption), std::nullopt) << row.what;
        EXPECT_EQ(Settle(languageSwitch), row.state) << row.what;
        if (row.state == LanguageSwitch::State::Failed) {
            EXPECT_EQ(languageSwitch.message(), L"Das Programm konnte nicht neu gestartet werden: " + program_ +
                                                    L": die neue Instanz kam nicht in der gewählten Sprache (ENU) "
                                                    L"hoch und wurde beendet")
                << row.what;
        }
        EXPECT_EQ(ReadLocaleValue(program_), row.after) << row.what;
    }
    ASSERT_EQ(WriteLocaleOverride(program_, std::nullopt), ERROR_SUCCESS);
    Sleep(3500); // the confirmed stand-ins end by themselves
}

// Two windows switch to English at once; the first one's new instance ends
// unready after the second's has come up: the first one's undo leaves the
// choice the second has confirmed.
TEST_F(LanguageModules, UndoLeavesTheSameChoiceOfAnotherWindow) {
    Put("lumivar.exe", LUMIVAR_TEST_READYWORD);
    Put("lumivar.ENU", LUMIVAR_TEST_ENU);
    ASSERT_EQ(WriteLocaleOverride(program_, std::nullopt), ERROR_SUCCESS);
    const std::filesystem::path started = folder_ / "lumivar.exe.started";
    LanguageSwitch first, second;
    for (LanguageSwitch* languageSwitch : {&first, &second}) {
        languageSwitch->programFile = program_;
        languageSwitch->abbreviation = "DEU";
    }
    PutBytes("lumivar.exe.word", "none");
    EXPECT_EQ(first.Start(L"English"), std::nullopt);
    for (int i = 0; i < 500 && !std::filesystem::exists(started); ++i)
        Sleep(20);
    ASSERT_TRUE(std::filesystem::exists(started));
    PutBytes("lumivar.exe.word", "ready ENU\n");
    EXPECT_EQ(second.Start(L"English"), std::nullopt);
    EXPECT_EQ(Settle(second), LanguageSwitch::State::Ready);
    EXPECT_EQ(Settle(first), LanguageSwitch::State::Failed);
    EXPECT_NE(first.message().find(L"Exit-Code 0"), std::wstring::npos);
    EXPECT_EQ(ReadLocaleOverride(program_), "ENU");
    ASSERT_EQ(WriteLocaleOverride(program_, std::nullopt), ERROR_SUCCESS);
    Sleep(3500); // the confirmed stand-in ends by itself
}

// The value is named by the long form of the path, also when the program
// was started through its short 8.3 form: the start reads it there.
TEST_F(LanguageModules, ValueIsNamedByTheLongPath) {
    const std::filesystem::path folder = folder_ / "Lumivar with a long folder name";
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "lumivar program.exe";
    std::ofstream(file, std::ios::binary) << "MZ";
    const std::wstring program = file.wstring();
    wchar_t shortPath[MAX_PATH] = {};
    const DWORD length = GetShortPathNameW(program.c_str(), shortPath, MAX_PATH);
    if (length == 0 || length >= MAX_PATH || program == shortPath)
        GTEST_SKIP() << "this system gives no short names";
    ASSERT_EQ(WriteLocaleOverride(shortPath, std::string("ENU")), ERROR_SUCCESS);
    EXPECT_EQ(OverrideValueName(shortPath), program);
    EXPECT_EQ(ReadLocaleValue(program), LocaleValueOf(std::string("ENU")));
    EXPECT_EQ(ReadLocaleOverride(shortPath), "ENU");
    ASSERT_EQ(WriteLocaleOverride(shortPath, std::nullopt), ERROR_SUCCESS);
    EXPECT_EQ(ReadLocaleValue(program), std::nullopt);
}

TEST(LanguageModulePath, ReplacesTheFileNamesExtension) {
    EXPECT_EQ(LanguageModulePath(L"C:\\Program Files\\Lumivar\\lumivar.exe", "ENU"),
              L"C:\\Program Files\\Lumivar\\lumivar.ENU");
    EXPECT_EQ(LanguageModulePath(L"C:\\a.b\\lumivar", "ENU"), L"C:\\a.b\\lumivar.ENU");
    EXPECT_EQ(LanguageModulePath(L"C:\\tools\\.lumivar", "EN"), L"C:\\tools\\.lumivar.EN");
}

TEST(LocaleOverride, WrittenReadAndRemovedUnderTheProgramPath) {
    const std::wstring program = L"C:\\Lumivar test " + std::to_wstring(GetCurrentProcessId()) + L"\\lumivar.exe";
    ASSERT_EQ(WriteLocaleOverride(program, std::string("ENU")), ERROR_SUCCESS);
    EXPECT_EQ(ReadLocaleOverride(program), "ENU");
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kLocalesKey, 0, KEY_QUERY_VALUE, &key), ERROR_SUCCESS);
    DWORD type = 0, size = 0;
    EXPECT_EQ(RegQueryValueExW(key, program.c_str(), nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(type, DWORD(REG_SZ));
    EXPECT_EQ(size, 4 * sizeof(wchar_t)); // "ENU" and its zero
    ASSERT_EQ(WriteLocaleOverride(program, std::nullopt), ERROR_SUCCESS);
    EXPECT_EQ(ReadLocaleOverride(program), std::nullopt);
    EXPECT_EQ(WriteLocaleOverride(program, std::nullopt), ERROR_SUCCESS); // nothing to remove
}

} // namespace
} // namespace lumivar::win32
