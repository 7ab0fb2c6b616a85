// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
#include "lumivarwindow.h"

#include "accessibility.h"
#include "controls.h"
#include "errortext.h"
#include "guide.h"
#include "language.h"
#include "language/languagemodule.h"
#include "presets.h"
#include "text.h"

#include <algorithm>
#include <commctrl.h>
#include <cwchar>
#include <cwctype>
#include <optional>
#include <set>
#include <stdexcept>
#include <utility>
#include <windowsx.h>

// Marks a text for Qt Linguist, which keeps the English translations of both
// windows in one source (i18n/lumivar_en.ts); the text itself is the German.
#define QT_TRANSLATE_NOOP(context, text) text

namespace lumivar::win32 {
namespace {

constexpr int kControlBase = 100; // + the control's place in FormLayout()
constexpr int kPresetBase = 1000; // + the entry's place in the preset menu
constexpr UINT_PTR kSwitchTimer = 1;
constexpr UINT kSwitchPollMs = 50;
constexpr wchar_t kFontFace[] = L"Liberation Sans";
// Failures of GetMessageW in a row after which the loop gives up.
constexpr int kMaxMessageFailures = 10;

// A signal colour of the boxes (BoxBackground), as on a light desktop.
COLORREF ColorOf(TColor color) {
    const Rgb rgb = BoxBackground(color, false).value_or(Rgb{255, 255, 255});
    return RGB(rgb.red, rgb.green, rgb.blue);
}

int Scale(int value, UINT dpi) {
    return MulDiv(value, int(dpi), 96);
}

std::wstring TextOf(HWND control) {
    const int length = GetWindowTextLengthW(control);
    std::wstring text(std::size_t(length) + 1, L'\0');
    const int copied = GetWindowTextW(control, text.data(), length + 1);
    text.resize(std::size_t(std::max(copied, 0)));
    return text;
}

// The box's text in the core's UTF-16 (a wchar_t is one UTF-16 unit here).
std::u16string Utf16Of(HWND box) {
    const std::wstring text = TextOf(box);
    return {text.begin(), text.end()};
}

TextRange SelectionOf(HWND box) {
    DWORD start = 0, end = 0;
    SendMessageW(box, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return {start, end};
}

// The program file's name without its folder.
std::string ProgramFileName() {
    const std::wstring path = ProgramFilePath();
    const std::size_t folder = path.find_last_of(L"\\/:");
    return Narrow(folder == std::wstring::npos ? path : path.substr(folder + 1));
}

// A preset menu caption in the window's language with its access key.
std::wstring MenuCaption(AccessKeys& keys, std::string_view german) {
    return Widen(keys.Mark(Narrow(WindowText(german))));
}

// "&" doubled: the text shown as it is where "&" marks an access key.
std::wstring EscapedPrefixes(const std::wstring& text) {
    std::wstring escaped;
    for (const wchar_t c : text) {
        if (c == L'&')
            escaped += L'&';
        escaped += c;
    }
    return escaped;
}

std::wstring Hex(DWORD value) {
    wchar_t text[16] = {};
    swprintf(text, 16, L"0x%08lX", static_cast<unsigned long>(value));
    return text;
}

} // namespace

namespace {

void ShowMessageBox(HWND owner, const std::wstring& text, const std::wstring& caption) {
    // A message box shows its text as it is: paths and names are never markup.
    // One OK button, modal to the owner (MB_OK and MB_APPLMODAL, both 0).
    MessageBoxW(owner, text.c_str(), caption.c_str(), MB_ICONERROR);
}

ErrorPresenter& Presenter() {
    static ErrorPresenter presenter = ShowMessageBox;
    return presenter;
}

} // namespace

ErrorPresenter SetErrorPresenter(ErrorPresenter presenter) {
    if (!presenter)
        presenter = ShowMessageBox;
    return std::exchange(Presenter(), std::move(presenter));
}

void RunMessageLoop(LumivarWindow& window) {
    MSG message;
    int failures = 0;
    for (;;) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0)
            return;
        // -1 is the documented failure; Wine also returns the status of a
        // fault (0xC0000005) there, which is no message either.
        if (got < 0) {
            const DWORD error = GetLastError();
            const std::wstring reason = error ? SystemErrorText(error) : Hex(DWORD(got));
            if (!window.hwnd())
                return;
            if (++failures < kMaxMessageFailures) {
                ShowErrorBox(window.hwnd(),
                             Format(MessageText(QT_TRANSLATE_NOOP(
                                        "Lumivar", "Eine Nachricht an das Fenster ging verloren: GetMessageW: %1")),
                                    {reason}));
                continue;
            }
            ShowErrorBox(window.hwnd(),
                         Format(MessageText(QT_TRANSLATE_NOOP(
                                    "Lumivar", "Das Fenster erhält keine Nachrichten mehr und wird geschlossen: "
                                               "GetMessageW: %1")),
                                {reason}));
            return;
        }
        failures = 0;
        if (window.hwnd() && window.PreTranslate(message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void ShowErrorBox(HWND owner, const std::wstring& message, const std::wstring& caption) {
    Presenter()(owner, Widen(ErrorBoxText(Narrow(message))), caption);
}

LumivarWindow::LumivarWindow(HINSTANCE instance) : instance_(instance) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconW(instance, L"LUMIVAR");
    windowClass.hIconSm = windowClass.hIcon;
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kWindowClass;
    if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        throw std::runtime_error("the window class could not be registered");

    constexpr DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    const std::wstring title = WindowText(kFormCaption);
    // Created at its final size (at 96 dots per inch; Layout() scales it).
    RECT frame{0, 0, kClientWidth, kClientHeight};
    AdjustWindowRectEx(&frame, style, FALSE, 0);
    hwnd_ = CreateWindowExW(0, kWindowClass, title.c_str(), style, CW_USEDEFAULT, CW_USEDEFAULT,
                            frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, instance, this);
    if (!hwnd_)
        throw std::runtime_error("the window could not be created");
    dpi_ = GetDpiForWindow(hwnd_);
    if (dpi_ == 0)
        dpi_ = 96;
    CreateControls();
    Layout(dpi_);
    brushes_[0] = CreateSolidBrush(ColorOf(TColor::clComputed));
    brushes_[1] = CreateSolidBrush(ColorOf(TColor::clNoSolution));
    form_.SetObserver(this);
    form_.SetFaultHandler([this](FaultKind kind) { ShowFault(kind); });
    access_ = std::make_unique<Accessibility>(hwnd_, form_, controls_);
}

LumivarWindow::~LumivarWindow() {
    form_.SetObserver(nullptr);
    form_.SetFaultHandler(nullptr);
    if (hwnd_) {
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        DestroyWindow(hwnd_);
    }
    if (presetMenu_)
        DestroyMenu(presetMenu_);
    for (HGDIOBJ object : {HGDIOBJ(font_), HGDIOBJ(bold_), HGDIOBJ(brushes_[0]), HGDIOBJ(brushes_[1])})
        if (object)
            DeleteObject(object);
}

HWND LumivarWindow::control(std::string_view name) const {
    const auto found = controls_.find(name);
    return found == controls_.end() ? nullptr : found->second;
}

// --- Building the window ----------------------------------------------------------

void LumivarWindow::MakeFonts(int height) {
    for (HFONT* font : {&font_, &bold_})
        if (*font)
            DeleteObject(*font);
    const auto make = [height](int weight) {
        return CreateFontW(-height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_TT_PRECIS,
                           CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_SWISS, kFontFace);
    };
    font_ = make(FW_NORMAL);
    bold_ = make(FW_BOLD); // what a bold label says it is; drawn by DrawLabel
}

// The window font at a dots-per-inch value: its height scaled from 11
// pixels, less where a caption would not fit beside its box at that height
// (glyphs do not grow exactly with the height: at 144 dots per inch
// "Objektgröße [mm]" is 5 pixels wider than 1.5 times its width at 96).
// Leaves every label's width and the line height in that font.
void LumivarWindow::FitFonts(UINT dpi) {
    const int height = Scale(kFontHeight, dpi);
    HDC dc = CreateCompatibleDC(nullptr);
    for (int h = height; h > 0; --h) {
        MakeFonts(h);
        HGDIOBJ old = SelectObject(dc, font_);
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        lineHeight_ = metrics.tmHeight;
        bool fit = true;
        for (const ControlLayout& c : FormLayout()) {
            if (c.kind != ControlKind::Label)
                continue;
            const int width = LabelWidth(dc, control(c.name), dpi);
            labelWidths_[control(c.name)] = width;
            fit = fit && width <= LabelSpace(c, dpi);
        }
        SelectObject(dc, old);
        if (fit || h <= height * 3 / 4)
            break;
    }
    DeleteDC(dc);
}

void LumivarWindow::CreateControls() {
    const auto layout = FormLayout();
    for (std::size_t i = 0; i < layout.size(); ++i) {
        const ControlLayout& c = layout[i];
        const wchar_t* windowClass = L"STATIC";
        DWORD style = WS_CHILD | WS_VISIBLE;
        DWORD exStyle = 0;
        switch (c.kind) {
        case ControlKind::Label:
            // The labels the form makes bold are drawn by the window.
            style |= form_.FindLabel(c.name) ? SS_OWNERDRAW : SS_LEFTNOWORDWRAP | SS_NOPREFIX;
            break;
        case ControlKind::Edit:
            windowClass = L"EDIT";
            exStyle = WS_EX_CLIENTEDGE;
            style |= ES_AUTOHSCROLL | (c.enabled ? WS_TABSTOP : ES_READONLY);
            break;
        case ControlKind::Button:
            windowClass = L"BUTTON";
            style |= BS_PUSHBUTTON | WS_TABSTOP;
            break;
        }
        std::wstring caption = c.caption.empty() ? std::wstring() : WindowText(c.caption);
        // A button's text is shown as it is: "&" is no access key.
        if (c.kind == ControlKind::Button)
            caption = EscapedPrefixes(caption);
        HWND control = CreateWindowExW(exStyle, windowClass, caption.c_str(), style, Scale(c.left, dpi_),
                                       Scale(c.top, dpi_), Scale(c.width, dpi_), Scale(c.height, dpi_), hwnd_,
                                       reinterpret_cast<HMENU>(INT_PTR(kControlBase + int(i))), instance_, nullptr);
        if (!control)
            throw std::runtime_error("the control " + std::string(c.name) + " could not be created");
        controls_[c.name] = control;
        if (c.kind == ControlKind::Edit) {
            TEdit* edit = form_.FindEdit(c.name);
            if (!edit)
                throw std::runtime_error("the form has no box " + std::string(c.name));
            edits_[control] = edit;
            boxes_[edit] = control;
            SetWindowSubclass(control, BoxProc, 1, reinterpret_cast<DWORD_PTR>(this));
        }
    }
    for (TLabel* label : form_.Labels()) {
        HWND control = this->control(label->Name());
        if (!control)
            throw std::runtime_error("the window has no label " + std::string(label->Name()));
        labels_[label] = control;
    }
}

// A label's width in the window font (selected into `dc`): its text, the
// last glyph's overhang, which the measure leaves out, and for a label that
// can be bold the stroke the bold adds.
int LumivarWindow::LabelWidth(HDC dc, HWND label, UINT dpi) {
    const std::wstring text = TextOf(label);
    RECT size{};
    DrawTextW(dc, text.c_str(), int(text.size()), &size, DT_CALCRECT | DT_NOPREFIX | DT_SINGLELINE);
    ABC last{};
    const int overhang = !text.empty() && GetCharABCWidthsW(dc, text.back(), text.back(), &last) ? -last.abcC : 0;
    const bool boldable = (GetWindowLongW(label, GWL_STYLE) & SS_TYPEMASK) == SS_OWNERDRAW;
    return size.right + std::max(overhang, 0) + (boldable ? BoldStroke(dpi) : 0);
}

// The room a label has: up to the next control on its row, or the client
// area's edge.
int LumivarWindow::LabelSpace(const ControlLayout& label, UINT dpi) {
    int right = kClientWidth;
    for (const ControlLayout& c : FormLayout())
        if (c.left > label.left && c.top < label.top + label.height && label.top < c.top + c.height)
            right = std::min(right, c.left);
    return Scale(right, dpi) - Scale(label.left, dpi);
}

int LumivarWindow::BoldStroke(UINT dpi) {
    return std::max(1, int(dpi) / 144);
}

// A bold label, in any renderer: the window font's text drawn twice, the
// second time BoldStroke() pixels to the right, so every vertical stroke is
// that much wider. The bold face at the window's size is hardly heavier
// under Wine's grayscale smoothing (its gasp table asks for smoothing where
// the regular face's asks for none), and ClearType thins both alike.
void LumivarWindow::DrawLabel(const DRAWITEMSTRUCT& item) {
    const std::wstring text = TextOf(item.hwndItem);
    HDC dc = item.hDC;
    FillRect(dc, &item.rcItem, GetSysColorBrush(COLOR_BTNFACE));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    HGDIOBJ old = SelectObject(dc, font_);
    RECT at = item.rcItem;
    const UINT format = DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP;
    DrawTextW(dc, text.c_str(), int(text.size()), &at, format);
    const bool bold = reinterpret_cast<HFONT>(SendMessageW(item.hwndItem, WM_GETFONT, 0, 0)) == bold_;
    if (bold) {
        OffsetRect(&at, BoldStroke(dpi_), 0);
        DrawTextW(dc, text.c_str(), int(text.size()), &at, format);
    }
    SelectObject(dc, old);
}

// Places every control at the description's position scaled from 96 dots per
// inch, and the client area at 530 x 239 scaled the same.
// A label is as wide as its caption and a pixel more where there is room
// (it draws its text a little further right than the measure says, and must
// not lose the last glyph), as high as a line. Each control is moved only
// where it is not in place yet: the window is created at its place.
void LumivarWindow::Layout(UINT dpi) {
    dpi_ = dpi;
    FitFonts(dpi);
    for (const ControlLayout& c : FormLayout()) {
        HWND control = this->control(c.name);
        bool bold = false;
        for (const auto& [label, widget] : labels_)
            bold |= widget == control && label->Bold();
        SendMessageW(control, WM_SETFONT, WPARAM(bold ? bold_ : font_), FALSE);
        RECT wanted{Scale(c.left, dpi), Scale(c.top, dpi), 0, 0};
        wanted.right = wanted.left + Scale(c.width, dpi);
        wanted.bottom = wanted.top + Scale(c.height, dpi);
        if (c.kind == ControlKind::Label) {
            wanted.right = wanted.left + std::min(labelWidths_[control] + Scale(1, dpi), LabelSpace(c, dpi));
            wanted.bottom = wanted.top + lineHeight_;
        }
        RECT now{};
        GetWindowRect(control, &now);
        MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&now), 2);
        if (!EqualRect(&now, &wanted))
            SetWindowPos(control, nullptr, wanted.left, wanted.top, wanted.right - wanted.left,
                         wanted.bottom - wanted.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    RECT frame{0, 0, Scale(kClientWidth, dpi), Scale(kClientHeight, dpi)};
    const auto style = DWORD(GetWindowLongPtrW(hwnd_, GWL_STYLE));
    const auto exStyle = DWORD(GetWindowLongPtrW(hwnd_, GWL_EXSTYLE));
    AdjustWindowRectExForDpi(&frame, style, FALSE, exStyle, dpi);
    RECT now{};
    GetWindowRect(hwnd_, &now);
    if (now.right - now.left != frame.right - frame.left || now.bottom - now.top != frame.bottom - frame.top)
        SetWindowPos(hwnd_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// --- Messages ---------------------------------------------------------------------

LRESULT CALLBACK LumivarWindow::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* self = static_cast<LumivarWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->hwnd_ = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<LumivarWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    return self ? self->Handle(message, wParam, lParam) : DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT LumivarWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        OnCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
        return 0;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC: {
        HWND control = reinterpret_cast<HWND>(lParam);
        if (edits_.contains(control))
            return reinterpret_cast<LRESULT>(PaintBox(reinterpret_cast<HDC>(wParam), control));
        SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
        SetTextColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_BTNTEXT));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (item->CtlType != ODT_STATIC)
            break;
        DrawLabel(*item);
        return TRUE;
    }
    case WM_TIMER:
        if (wParam == kSwitchTimer)
            PollLanguageSwitch();
        return 0;
    case WM_SETCURSOR:
        if (switch_.running()) {
            SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(32650))); // IDC_APPSTARTING
            return TRUE;
        }
        break;
    case WM_DPICHANGED: {
        dpi_ = HIWORD(wParam);
        Layout(dpi_);
        const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(hwnd_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        Layout(dpi_);
        return 0;
    }
    case WM_ACTIVATE:
        // As in a dialog: the focus goes back to the control that had it, at
        // first to the first box in tab order, never to the window itself.
        if (LOWORD(wParam) == WA_INACTIVE) {
            HWND focus = GetFocus();
            if (focus && IsChild(hwnd_, focus))
                focus_ = focus;
        } else if (!HIWORD(wParam)) { // not minimized
            SetFocus(focus_ && IsWindow(focus_) ? focus_ : control("EditObjektGroesse"));
        }
        return 0;
    case kReadyMessage:
        ReportReady(readyPipe_, readyLanguage_);
        readyPipe_ = nullptr;
        return 0;
    case WM_CLOSE:
        // Closing while a switch waits ends the new instance and puts the
        // setting back: nothing is left half done.
        if (switch_.running()) {
            KillTimer(hwnd_, kSwitchTimer);
            if (auto failure = switch_.Abandon())
                ShowError(*failure);
        }
        DestroyWindow(hwnd_);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    case WM_NCDESTROY: {
        HWND hwnd = std::exchange(hwnd_, nullptr);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    default:
        break;
    }
    return DefWindowProcW(hwnd_, message, wParam, lParam);
}

void LumivarWindow::OnCommand(WORD id, WORD code, HWND from) {
    if (!from) { // a menu entry
        const int entry = int(id) - kPresetBase;
        if (entry >= 0 && std::size_t(entry) < presetItems_.size())
            form_.ChoosePreset(presetItems_[std::size_t(entry)]);
        return;
    }
    const int index = int(id) - kControlBase;
    const auto layout = FormLayout();
    if (index < 0 || std::size_t(index) >= layout.size())
        return; // Enter and Esc (IDOK, IDCANCEL) press no button
    const ControlLayout& c = layout[std::size_t(index)];
    if (c.kind == ControlKind::Edit && code == EN_CHANGE) {
        if (auto found = edits_.find(from); found != edits_.end())
            OnBoxChanged(*found->second, from);
    } else if (c.kind == ControlKind::Button && code == BN_CLICKED) {
        if (const std::optional<TButton> button = ButtonByName(c.name))
            form_.ClickButton(*button);
        else if (c.name == "ButtonLanguage")
            StartLanguageSwitch();
    }
}

// A change of a box's text that the window did not make: the user's edit of
// an input box (typing, pasting, undo, a write through accessibility), or a
// write into a result box, which takes no input and gets the form's text back.
void LumivarWindow::OnBoxChanged(TEdit& edit, HWND box) {
    if (writing_)
        return;
    if (!edit.Enabled()) {
        ShowFormText(edit, box, false);
        return;
    }
    editedBox_ = box;
    form_.UserEdit(edit, Narrow(TextOf(box)));
    editedBox_ = nullptr;
    if (access_)
        access_->UserEdited(edit);
    // The form holds UTF-8: what did not convert is not in it, and the box
    // must not show it either.
    ShowFormText(edit, box, true);
}

void LumivarWindow::ShowFormText(const TEdit& edit, HWND box, bool keepCaret) {
    const std::wstring text = Widen(edit.Text());
    if (TextOf(box) == text)
        return;
    DWORD caret = 0;
    SendMessageW(box, EM_GETSEL, reinterpret_cast<WPARAM>(&caret), 0);
    writing_ = true;
    SetWindowTextW(box, text.c_str());
    writing_ = false;
    // After the user's own edit the caret stays where it was; a program write
    // puts it at the start.
    const DWORD at = keepCaret ? std::min<DWORD>(caret, DWORD(text.size())) : 0;
    SendMessageW(box, EM_SETSEL, at, at);
}

HBRUSH LumivarWindow::PaintBox(HDC dc, HWND box) {
    const TEdit* edit = edits_.at(box);
    switch (edit->Color()) {
    case TColor::clComputed:
        SetBkColor(dc, ColorOf(TColor::clComputed));
        SetTextColor(dc, RGB(0, 0, 0));
        return brushes_[0];
    case TColor::clNoSolution:
        SetBkColor(dc, ColorOf(TColor::clNoSolution));
        SetTextColor(dc, RGB(0, 0, 0));
        return brushes_[1];
    case TColor::clWhite:
    case TColor::clWindow:
        break;
    }
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    return GetSysColorBrush(COLOR_WINDOW);
}

// --- Boxes ------------------------------------------------------------------------

LRESULT CALLBACK LumivarWindow::BoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                        DWORD_PTR self) {
    return reinterpret_cast<LumivarWindow*>(self)->HandleBox(hwnd, message, wParam, lParam);
}

LRESULT LumivarWindow::HandleBox(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool imageSize = box == control("EditBildGroesse");
    const bool menuKey = wParam == VK_APPS || (wParam == VK_F10 && shift);
    switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (ctrl && wParam == 'A') {
            SendMessageW(box, EM_SETSEL, 0, -1);
            return 0;
        }
        // The keyboard's context-menu command: the preset menu at the box's
        // top-left corner.
        if (imageSize && menuKey) {
            RECT rect{};
            GetWindowRect(box, &rect);
            ShowPresetMenu(box, POINT{rect.left, rect.top});
            return 0;
        }
        // Without a selection of its own, the box copies the result the user
        // selected.
        if (ctrl && wParam == 'C' && SelectionOf(box).empty() && CopySelectedResult())
            return 0;
        break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        if (imageSize && menuKey)
            return 0;
        break;
    case WM_CHAR:
        if (wParam == 0x01) // Ctrl+A, taken on key down
            return 0;
        break;
    case WM_SETTEXT:
        // A text from outside (another program, accessibility) longer than
        // the box takes from the keyboard is refused; the box keeps its text.
        if (!writing_ && lParam) {
            const auto limit = std::size_t(SendMessageW(box, EM_GETLIMITTEXT, 0, 0));
            if (wcsnlen(reinterpret_cast<const wchar_t*>(lParam), limit + 1) > limit)
                return FALSE;
        }
        break;
    case WM_CONTEXTMENU:
        if (imageSize) {
            POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            if (lParam == -1) {
                RECT rect{};
                GetWindowRect(box, &rect);
                at = POINT{rect.left, rect.top};
            }
            ShowPresetMenu(box, at);
            return 0;
        }
        break;
    case WM_LBUTTONDBLCLK: {
        const LRESULT result = DefSubclassProc(box, message, wParam, lParam);
        const LRESULT position = SendMessageW(box, EM_CHARFROMPOS, 0, lParam);
        SelectWholeNumber(box, int(LOWORD(position)));
        return result;
    }
    case WM_NCDESTROY:
        RemoveWindowSubclass(box, BoxProc, 1);
        break;
    default:
        break;
    }
    return DefSubclassProc(box, message, wParam, lParam);
}

// An EDIT control's double click selects a word, which ends at the point or
// the sign; the whole number is meant.
void LumivarWindow::SelectWholeNumber(HWND box, int position) {
    const TextRange number = WholeNumberAt(Utf16Of(box), std::size_t(std::max(position, 0)));
    if (!number.empty())
        SendMessageW(box, EM_SETSEL, WPARAM(number.start), LPARAM(number.end));
}

bool LumivarWindow::CopySelectedResult() {
    const TEdit* edit = SelectedResult(form_, [this](const TEdit& result) { return SelectionOf(boxes_.at(&result)); });
    if (!edit)
        return false;
    HWND box = boxes_.at(edit);
    const std::u16string text = CopiedText(Utf16Of(box), SelectionOf(box));
    if (!PutOnClipboard(hwnd_, std::wstring(text.begin(), text.end())))
        ShowErrorBox(hwnd_, MessageText(QT_TRANSLATE_NOOP("Lumivar", "Das Ergebnis konnte nicht in die "
                                                                     "Zwischenablage kopiert werden")));
    return true;
}

bool LumivarWindow::PreTranslate(MSG& message) {
    if (access_ && access_->PreTranslate(message))
        return true;
    // F1 opens the guide in the window's language, once per press (not again
    // while the key repeats).
    if (message.message == WM_KEYDOWN && message.wParam == VK_F1) {
        if (!(message.lParam & (LPARAM(1) << 30)))
            OpenGuide(hwnd_);
        return true;
    }
    // The copy keys on a button copy the result the user selected.
    if (message.message == WM_KEYDOWN && message.wParam == 'C' && GetKeyState(VK_CONTROL) < 0 &&
        !edits_.contains(message.hwnd) && CopySelectedResult())
        return true;
    return IsDialogMessageW(hwnd_, &message) != FALSE;
}

// --- Preset menu --------------------------------------------------------------------

HMENU LumivarWindow::presetMenu() {
    if (presetMenu_)
        return presetMenu_;
    presetMenu_ = CreatePopupMenu();
    AccessKeys formatKeys;
    for (const PresetFormat& format : PresetFormats()) {
        HMENU submenu = CreatePopupMenu();
        AccessKeys itemKeys;
        for (const PresetItem& item : format.items) {
            const UINT id = UINT(kPresetBase + int(presetItems_.size()));
            presetItems_.push_back(item.name);
            AppendMenuW(submenu, MF_STRING, id, MenuCaption(itemKeys, item.caption).c_str());
        }
        AppendMenuW(presetMenu_, MF_POPUP, reinterpret_cast<UINT_PTR>(submenu),
                    MenuCaption(formatKeys, format.caption).c_str());
    }
    return presetMenu_;
}

void LumivarWindow::ShowPresetMenu(HWND box, POINT at) {
    SetFocus(box);
    TrackPopupMenu(presetMenu(), TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON, at.x, at.y, 0, hwnd_, nullptr);
}

// --- Mirroring the form -------------------------------------------------------------

void LumivarWindow::TextChanged(const TEdit& edit) {
    const auto found = boxes_.find(&edit);
    // The box being edited follows once the form has taken the edit.
    if (found != boxes_.end() && found->second != editedBox_)
        ShowFormText(edit, found->second, false);
    if (access_)
        access_->FormChanged();
}

void LumivarWindow::ColorChanged(const TEdit& edit) {
    if (const auto found = boxes_.find(&edit); found != boxes_.end())
        InvalidateRect(found->second, nullptr, TRUE);
    if (access_)
        access_->FormChanged();
}

void LumivarWindow::BoldChanged(const TLabel& label) {
    const auto found = labels_.find(&label);
    if (found == labels_.end())
        return;
    // Its width holds the bold already.
    SendMessageW(found->second, WM_SETFONT, WPARAM(label.Bold() ? bold_ : font_), TRUE);
    InvalidateRect(found->second, nullptr, TRUE);
    if (access_)
        access_->FormChanged();
}

// --- Failures and the language switch --------------------------------------------

void LumivarWindow::ShowError(const std::wstring& message, const std::wstring& caption) {
    ShowErrorBox(hwnd_, message, caption);
}

void LumivarWindow::ShowFault(FaultKind kind) {
    const std::string text = Narrow(MessageText(FaultMessage(kind)));
    Presenter()(hwnd_, Widen(FaultBoxText(kind, text)), Widen(FaultCaption(kind, ProgramFileName())));
}

void LumivarWindow::StartLanguageSwitch() {
    HWND button = control("ButtonLanguage");
    if (switch_.running())
        return;
    if (auto failure = switch_.Start(TextOf(button))) {
        ShowError(*failure);
        return;
    }
    // The window stays responsive while the new instance starts; the button
    // waits.
    EnableWindow(button, FALSE);
    SetTimer(hwnd_, kSwitchTimer, kSwitchPollMs, nullptr);
}

void LumivarWindow::PollLanguageSwitch() {
    switch (switch_.Poll()) {
    case LanguageSwitch::State::Waiting:
        return;
    case LanguageSwitch::State::Ready:
        KillTimer(hwnd_, kSwitchTimer);
        DestroyWindow(hwnd_); // the new instance is up: this one ends with 0
        return;
    case LanguageSwitch::State::Failed:
    case LanguageSwitch::State::Idle:
        KillTimer(hwnd_, kSwitchTimer);
        EnableWindow(control("ButtonLanguage"), TRUE);
        if (!switch_.message().empty())
            ShowError(switch_.message());
        return;
    }
}

} // namespace lumivar::win32
