// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// The main window on Windows: the ten linked boxes of the calculator, built
// from the window's description (formlayout.h) as standard EDIT, STATIC and
// BUTTON controls, the sensor preset menu of the image-size box, and the
// language button.
//
// The window holds no logic of its own. It forwards what the user types,
// clicks and picks to the calculator's form (TLumivarForm) and mirrors every
// change the form reports (texts, background colours, bold labels) on the
// controls. One window procedure serves the window; the boxes are subclassed
// for what an EDIT control does not do by itself (select all, the preset
// menu from the keyboard, a double click that takes the whole number).
#pragma once

#include "errortext.h"
#include "form.h"
#include "formlayout.h"
#include "language/languageswitch.h"
#include "text.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include <windows.h>

namespace lumivar::win32 {

class Accessibility;

inline constexpr wchar_t kWindowClass[] = L"TLumivarForm";
// Posted to the window once its message loop runs.
inline constexpr UINT kReadyMessage = WM_APP + 1;

class LumivarWindow : private FormObserver {
public:
    // Creates the window (hidden); throws std::runtime_error when the system
    // refuses a window or control.
    explicit LumivarWindow(HINSTANCE instance);
    ~LumivarWindow() override;
    LumivarWindow(const LumivarWindow&) = delete;
    LumivarWindow& operator=(const LumivarWindow&) = delete;

    HWND hwnd() const { return hwnd_; }
    TLumivarForm& form() { return form_; }
    // The control of a component name, or null.
    HWND control(std::string_view name) const;

    // What the message loop asks before it dispatches: true when the window
    // took the message (dialog keys, the copy keys).
    bool PreTranslate(MSG& message);

    // The sensor preset menu of the image-size box, PopupMenu1, built the
    // first time it is needed; every entry has an access key.
    HMENU presetMenu();

    // The language button's switch (the tests point it at a program of
    // their own).
    LanguageSwitch& languageSwitch() { return switch_; }

    // The new instance that this one waits for tells it here when ready.
    void ReportReadyWhenRunning(HANDLE readyPipe, std::string language) {
        readyPipe_ = readyPipe;
        readyLanguage_ = std::move(language);
    }

    // What screen readers are told (accessibility.h).
    Accessibility& accessibility() { return *access_; }

private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK BoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR self);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT HandleBox(HWND box, UINT message, WPARAM wParam, LPARAM lParam);

    void CreateControls();
    void Layout(UINT dpi);
    void MakeFonts(int height);
    void FitFonts(UINT dpi);
    static int LabelWidth(HDC dc, HWND label, UINT dpi);
    static int LabelSpace(const ControlLayout& label, UINT dpi);
    static int BoldStroke(UINT dpi);
    void DrawLabel(const DRAWITEMSTRUCT& item);

    // FormObserver
    void TextChanged(const TEdit& edit) override;
    void ColorChanged(const TEdit& edit) override;
    void BoldChanged(const TLabel& label) override;

    void OnCommand(WORD id, WORD code, HWND from);
    void OnBoxChanged(TEdit& edit, HWND box);
    void ShowFormText(const TEdit& edit, HWND box, bool keepCaret);
    HBRUSH PaintBox(HDC dc, HWND box);
    void ShowPresetMenu(HWND box, POINT at);
    bool CopySelectedResult();
    void SelectWholeNumber(HWND box, int position);
    void StartLanguageSwitch();
    void PollLanguageSwitch();
    void ShowError(const std::wstring& message, const std::wstring& caption = Widen(kAppTitle));
    void ShowFault(FaultKind kind);

    HINSTANCE instance_;
    HWND hwnd_ = nullptr;
    TLumivarForm form_;
    std::map<std::string_view, HWND> controls_; // by component name
    std::map<HWND, TEdit*> edits_;
    std::map<const TEdit*, HWND> boxes_;
    std::map<const TLabel*, HWND> labels_;
    HFONT font_ = nullptr;
    HFONT bold_ = nullptr;
    std::map<HWND, int> labelWidths_; // in font_, from FitFonts
    int lineHeight_ = 0;
    HBRUSH brushes_[2] = {}; // computed, no solution (the window colour is the system's brush)
    HMENU presetMenu_ = nullptr;
    std::vector<std::string_view> presetItems_; // menu command id - kPresetBase
    HWND editedBox_ = nullptr;                  // the box whose user edit the form is taking
    HWND focus_ = nullptr;                      // the control that had the focus when the window was left
    bool writing_ = false;                      // the window itself is setting a box's text
    LanguageSwitch switch_;
    HANDLE readyPipe_ = nullptr;
    std::string readyLanguage_;
    UINT dpi_ = 96;
    std::unique_ptr<Accessibility> access_;
};

// Runs the thread's message loop until the window has gone. A message the
// system fails to hand over (GetMessageW returning -1 or, under Wine, the
// status of a fault, as for a text of megabytes sent from another process)
// is reported in the error box and the loop goes on; only when the system
// keeps failing does the loop give up, and says so.
void RunMessageLoop(LumivarWindow& window);

// The error box: the text with the full-stop rule, captioned kAppTitle unless
// told otherwise, the error icon and one OK button, modal to the window.
void ShowErrorBox(HWND owner, const std::wstring& message, const std::wstring& caption = Widen(kAppTitle));

// What shows an error box's text under its caption (the text is final: the
// full-stop rule has been applied). The tests put their own in place;
// passing an empty one puts the message box back. Returns the one before.
using ErrorPresenter = std::function<void(HWND owner, const std::wstring& text, const std::wstring& caption)>;
ErrorPresenter SetErrorPresenter(ErrorPresenter presenter);

} // namespace lumivar::win32
