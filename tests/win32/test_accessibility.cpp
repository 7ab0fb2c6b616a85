// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// What a screen reader is told of the Win32 window, asked as a screen reader
// asks: each control's accessible object through WM_GETOBJECT
// (AccessibleObjectFromWindow), the announcements through a WinEvent hook,
// the all-results keys as the message loop passes them on. In German and
// English. (Another process asks the same in window_e2e's MSAA test.)
#include "accessibility.h"
#include "heldclipboard.h"
#include "language/languagemodule.h"
#include "lumivarwindow.h"

#include <gtest/gtest.h>
#include <memory>
#include <oleacc.h>
#include <string>
#include <vector>
#include <windows.h>

namespace lumivar::win32 {
namespace {

// Runs the window's messages for `ms` milliseconds.
void PumpFor(DWORD ms) {
    const ULONGLONG end = GetTickCount64() + ms;
    for (ULONGLONG now = GetTickCount64(); now < end; now = GetTickCount64()) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, DWORD(end - now), QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

std::wstring Take(BSTR text) {
    std::wstring out = text ? text : L"";
    SysFreeString(text);
    return out;
}

struct Object {
    std::wstring name, description, value;
};

// The client object of a control as another program gets it.
Object Ask(HWND control) {
    IAccessible* object = nullptr;
    if (FAILED(AccessibleObjectFromWindow(control, DWORD(OBJID_CLIENT), __uuidof(IAccessible),
                                          reinterpret_cast<void**>(&object))) ||
        !object)
        return {L"(no object)", L"", L""};
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr, description = nullptr, value = nullptr;
    object->get_accName(self, &name);
    object->get_accDescription(self, &description);
    object->get_accValue(self, &value);
    object->Release();
    return {Take(name), Take(description), Take(value)};
}

std::vector<std::wstring>* heard = nullptr; // the live region's names, as its events came

void CALLBACK Heard(HWINEVENTHOOK, DWORD, HWND hwnd, LONG object, LONG, DWORD, DWORD) {
    if (heard && object == OBJID_CLIENT)
        heard->push_back(Ask(hwnd).name);
}

class Accessible : public testing::TestWithParam<bool> { // English?
protected:
    void SetUp() override {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        // The module's own path stands for a program beside it.
        InstallLanguageResources(GetParam() ? LUMIVAR_TEST_ENU : L"", "ENU", "DEU");
        previous_ =
            SetErrorPresenter([this](HWND, const std::wstring& text, const std::wstring&) { errors_.push_back(text); });
        window_ = std::make_unique<LumivarWindow>(GetModuleHandleW(nullptr));
        ShowWindow(window_->hwnd(), SW_SHOWNORMAL);
        heard = &heard_;
        hook_ = SetWinEventHook(EVENT_OBJECT_LIVEREGIONCHANGED, EVENT_OBJECT_LIVEREGIONCHANGED, nullptr, Heard,
                                GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
        PumpFor(50);
    }
    void TearDown() override {
        UnhookWinEvent(hook_);
        heard = nullptr;
        window_.reset();
        SetErrorPresenter(previous_);
        InstallLanguageResources(L"", "", "");
        PumpFor(10);
    }

    bool English() const { return GetParam(); }
    const wchar_t* Say(const wchar_t* german, const wchar_t* english) const { return English() ? english : german; }
    HWND control(std::string_view name) const { return window_->control(name); }
    void Type(std::string_view name, const wchar_t* text) {
        SendMessageW(control(name), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
    }
    void TypicalEvent() {
        Type("EditBildGroesse", L"43.27");
        Type("EditBrennweite", L"50");
        Type("EditBlende", L"8");
        Type("EditDistanz", L"5");
    }
    // A key pressed with Ctrl and Shift held, as the message loop sees it.
    bool PressWithCtrlShift(HWND focus, WPARAM key) {
        BYTE keys[256] = {};
        GetKeyboardState(keys);
        keys[VK_CONTROL] = keys[VK_SHIFT] = 0x80;
        SetKeyboardState(keys);
        MSG message{focus, WM_KEYDOWN, key, 0, 0, {}};
        const bool taken = window_->PreTranslate(message);
        keys[VK_CONTROL] = keys[VK_SHIFT] = 0;
        SetKeyboardState(keys);
        return taken;
    }

    std::unique_ptr<LumivarWindow> window_;
    std::vector<std::wstring> heard_;
    std::vector<std::wstring> errors_;
    ErrorPresenter previous_;
    HWINEVENTHOOK hook_ = nullptr;
};

// Every box by its caption's words with the unit in words, its label named
// alike (the two the window draws itself, which can be bold, too), its state
// as its description (a result the form computed is "berechnet", as its
// colour says); the buttons that share a caption told apart; the value the
// control's own.
TEST_P(Accessible, NamesStatesAndButtons) {
    TypicalEvent();
    Type("EditDistanz", L"11"); // the far limit at infinity
    ASSERT_TRUE(window_->form().LabelFaktor.Bold());
    struct Case {
        std::string_view control;
        const wchar_t *name, *description, *value;
    };
    const Case german[] = {
        {"EditObjektGroesse", L"Objektgröße in Millimetern", L"Eingabe", L""},
        {"Label4", L"Objektgröße in Millimetern", nullptr, nullptr},
        {"EditBildGroesse", L"Bildgröße in Millimetern", L"Eingabe", L"43.27"},
        {"EditDistanz", L"Entfernung in Metern", L"Eingabe", L"11"},
        {"LabelDistanz", L"Entfernung in Metern", nullptr, nullptr},
        {"EditBrennweite", L"Brennweite in Millimetern", L"Eingabe", L"50"},
        {"EditVergrFaktor", L"Vergrößerung 1 zu", L"berechnet, folgt der Brennweite", nullptr},
        {"LabelFaktor", L"Vergrößerung 1 zu", nullptr, nullptr},
        {"EditBlende", L"Blende", L"Eingabe", L"8"},
        {"EditBildwinkel", L"Bildwinkel in Grad", L"berechnet", L"46.80"},
        {"EditHyperfokaleDistanz", L"Hyp. Entf. in Metern, hyperfokale Distanz", L"berechnet", L"10.883"},
        {"Label1", L"Hyp. Entf. in Metern, hyperfokale Distanz", nullptr, nullptr},
        {"EditMinDistanz", L"Min Entf. in Metern, Nahgrenze der Schärfentiefe", L"berechnet", L"5.483"},
        {"EditMaxDistanz", L"Max. Entf. in Metern, Ferngrenze der Schärfentiefe, unendlich", L"berechnet, unendlich",
         L"∞"},
        {"ButtonRechneDistanz", L"Berechnen", L"Berechnet die Entfernung aus Vergrößerung und Brennweite", nullptr},
        {"ButtonRechneVergr", L"Berechnen",
         L"Berechnet die Vergrößerung aus Entfernung und Brennweite, sonst aus Objekt- und Bildgröße", nullptr},
        {"ButtonNeustart", L"Neustart", L"", nullptr},
    };
    const Case english[] = {
        {"EditObjektGroesse", L"Object size in millimetres", L"input", L""},
        {"Label4", L"Object size in millimetres", nullptr, nullptr},
        {"EditBildGroesse", L"Image size in millimetres", L"input", L"43.27"},
        {"EditDistanz", L"Distance in metres", L"input", L"11"},
        {"LabelDistanz", L"Distance in metres", nullptr, nullptr},
        {"EditBrennweite", L"Focal len. in millimetres, focal length", L"input", L"50"},
        {"EditVergrFaktor", L"Repro. ratio 1 to", L"derived, follows the focal length", nullptr},
        {"LabelFaktor", L"Repro. ratio 1 to", nullptr, nullptr},
        {"EditBlende", L"Aperture", L"input", L"8"},
        {"EditBildwinkel", L"Angle of view in degrees", L"derived", L"46.80"},
        {"EditHyperfokaleDistanz", L"Hyperfocal in metres, hyperfocal distance", L"derived", L"10.883"},
        {"Label1", L"Hyperfocal in metres, hyperfocal distance", nullptr, nullptr},
        {"EditMinDistanz", L"Near limit in metres, of the depth of field", L"derived", L"5.483"},
        {"EditMaxDistanz", L"Far limit in metres, of the depth of field, infinity", L"derived, infinity", L"∞"},
        {"ButtonRechneDistanz", L"Calculate",
         L"Calculates the distance from the reproduction ratio and the focal length", nullptr},
        {"ButtonRechneVergr", L"Calculate",
         L"Calculates the reproduction ratio from the distance and the focal length, else from the object and image "
         L"size",
         nullptr},
        {"ButtonNeustart", L"Clear", L"", nullptr},
    };
    for (const Case& c : English() ? std::span<const Case>(english) : std::span<const Case>(german)) {
        const Object got = Ask(control(c.control));
        EXPECT_EQ(got.name, c.name) << c.control;
        if (c.description) {
            EXPECT_EQ(got.description, c.description) << c.control;
        }
        if (c.value) {
            EXPECT_EQ(got.value, c.value) << c.control;
        }
    }
}

// A factor without solution says so; back to input, it says that.
TEST_P(Accessible, NoSolutionIsAState) {
    Type("EditBrennweite", L"50");
    Type("EditDistanz", L"0.1");
    EXPECT_EQ(Ask(control("EditVergrFaktor")).description,
              Say(L"keine Lösung, folgt der Brennweite", L"no solution, follows the focal length"));
    Type("EditVergrFaktor", L"10");
    EXPECT_EQ(Ask(control("EditVergrFaktor")).description, Say(L"Eingabe", L"input"));
}

// Once the user pauses, the values that changed are announced once, in one
// message through the live region; what the user typed is not repeated.
TEST_P(Accessible, ChangesAnnouncedOnceAfterAPause) {
    TypicalEvent();
    PumpFor(300); // typing goes on: nothing yet
    EXPECT_TRUE(heard_.empty());
    PumpFor(2500);
    ASSERT_EQ(heard_.size(), 1u);
    EXPECT_EQ(heard_[0],
              Say(L"Bildwinkel 46,80 Grad, Hyperfokale Distanz 10,883 Meter, Nahgrenze 3,437 Meter, "
                  L"Vergrößerung 97,99, Ferngrenze 9,171 Meter",
                  L"Angle of view 46.80 degrees, Hyperfocal distance 10.883 metres, Near limit 3.437 metres, "
                  L"Reproduction ratio 97.99, Far limit 9.171 metres"));
    EXPECT_EQ(window_->accessibility().lastAnnouncement(), heard_[0]);
    // Infinity by its word; only what changed.
    Type("EditDistanz", L"11");
    PumpFor(2500);
    ASSERT_EQ(heard_.size(), 2u);
    const std::wstring said = heard_[1];
    for (const wchar_t* phrase : {Say(L"Nahgrenze 5,483 Meter", L"Near limit 5.483 metres"),
                                  Say(L"Ferngrenze unendlich", L"Far limit infinity")})
        EXPECT_NE(said.find(phrase), std::wstring::npos) << said;
    for (const wchar_t* unchanged : {Say(L"Hyperfokale", L"Hyperfocal"), Say(L"Entfernung", L"Distance"), L"∞"})
        EXPECT_EQ(said.find(unchanged), std::wstring::npos) << said;
}

// Of the box the user types in, only a new state is news.
TEST_P(Accessible, FocusedBoxByItsNewStateOnly) {
    Type("EditBrennweite", L"50");
    Type("EditDistanz", L"5");
    PumpFor(2000);
    ASSERT_EQ(heard_.size(), 1u);
    SetFocus(control("EditVergrFaktor"));
    Type("EditVergrFaktor", L"10");
    PumpFor(2000);
    ASSERT_EQ(heard_.size(), 2u);
    const std::wstring said = heard_[1];
    EXPECT_NE(said.find(Say(L"Vergrößerung Eingabe", L"Reproduction ratio input")), std::wstring::npos) << said;
    EXPECT_EQ(said.find(Say(L"Vergrößerung 10", L"Reproduction ratio 10")), std::wstring::npos) << said;
}

// Ctrl+Shift+C copies the results with their captions, Ctrl+Shift+R reads
// them out, from any control; the focus and the boxes stay.
TEST_P(Accessible, ResultsFromTheKeyboard) {
    EXPECT_TRUE(PressWithCtrlShift(control("EditObjektGroesse"), 'R'));
    EXPECT_EQ(window_->accessibility().lastAnnouncement(), Say(L"Keine Ergebnisse", L"No results"));
    EXPECT_TRUE(PressWithCtrlShift(control("ButtonNeustart"), 'C'));
    EXPECT_EQ(window_->accessibility().lastAnnouncement(), Say(L"Keine Ergebnisse", L"No results"));

    TypicalEvent();
    Type("EditDistanz", L"11");
    SetFocus(control("EditDistanz"));
    ASSERT_TRUE(PressWithCtrlShift(control("EditDistanz"), 'C'));
    EXPECT_EQ(window_->accessibility().lastAnnouncement(), Say(L"Ergebnisse kopiert", L"Results copied"));
    ASSERT_TRUE(OpenClipboard(nullptr));
    std::wstring copied;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        copied = static_cast<const wchar_t*>(GlobalLock(data));
        GlobalUnlock(data);
    }
    CloseClipboard();
    EXPECT_EQ(copied, Say(L"Bildwinkel\t46.80\nHyp. Entf. [m]\t10.883\nMin Entf. [m]\t5.483\nMax. Entf. [m]\t∞",
                          L"Angle of view\t46.80\nHyperfocal [m]\t10.883\nNear limit [m]\t5.483\nFar limit [m]\t∞"));
    ASSERT_TRUE(PressWithCtrlShift(control("EditDistanz"), 'R'));
    EXPECT_EQ(
        window_->accessibility().lastAnnouncement(),
        Say(L"Bildwinkel 46,80 Grad, Hyperfokale Distanz 10,883 Meter, Nahgrenze 5,483 Meter, Ferngrenze unendlich",
            L"Angle of view 46.80 degrees, Hyperfocal distance 10.883 metres, Near limit 5.483 metres, Far limit "
            L"infinity"));
    EXPECT_EQ(GetFocus(), control("EditDistanz"));
    // Other keys with Ctrl+Shift are the controls' own.
    BYTE keys[256] = {};
    keys[VK_CONTROL] = keys[VK_SHIFT] = 0x80;
    SetKeyboardState(keys);
    EXPECT_FALSE(window_->accessibility().PreTranslate(MSG{control("EditDistanz"), WM_KEYDOWN, 'V', 0, 0, {}}));
    keys[VK_CONTROL] = keys[VK_SHIFT] = 0;
    SetKeyboardState(keys);
    EXPECT_TRUE(errors_.empty());
}

// A clipboard another program holds open: the box says the copy failed,
// nothing claims it was done.
TEST_P(Accessible, CopyRefusedByTheClipboardIsShown) {
    TypicalEvent();
    {
        const HeldClipboard held;
        EXPECT_TRUE(PressWithCtrlShift(control("EditDistanz"), 'C'));
    }
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(errors_[0], Say(L"Die Ergebnisse konnten nicht in die Zwischenablage kopiert werden.",
                              L"The results could not be copied to the clipboard."));
    EXPECT_NE(window_->accessibility().lastAnnouncement(), Say(L"Ergebnisse kopiert", L"Results copied"));
}

INSTANTIATE_TEST_SUITE_P(Languages, Accessible, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "English" : "German"; });

} // namespace
} // namespace lumivar::win32
