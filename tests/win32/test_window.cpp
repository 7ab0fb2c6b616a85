// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// The Win32 window as its controls show it: the form's effects read back
// from the real EDIT, STATIC and BUTTON controls with the messages another
// program would send (WM_GETTEXT, WM_CTLCOLOREDIT, WM_GETFONT), the preset
// menu, the error box, copying, and the choice of the language module.
#include "formlayout.h"
#include "language/languagemodule.h"
#include "language/languageswitch.h"
#include "language/localeoverride.h"
#include "lumivarwindow.h"
#include "testknowledge.h"
#include "text.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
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
constexpr COLORREF kGreen = Rgb(known::kLight.computed);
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
