// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
#include "accessibility.h"

#include "formlayout.h"
#include "language/languagemodule.h"
#include "lumivarwindow.h"
#include "text.h"

#include <algorithm>
#include <commctrl.h>
#include <oleacc.h>
#include <utility>

#ifndef QT_TRANSLATE_NOOP
// Puts the program's own names and state descriptions in front of the system's accessible objects
// for a window's controls, and announces results through an invisible live region. ControlProc,
// subclassed onto each control, answers WM_GETOBJECT with a NamedAccessible wrapper, which finds
// the window's Accessibility again through Registry and asks it for the texts on each query. Form
// changes take two paths: Describe raises name and description events at once, while a restarted
// timer leads to AnnounceChanges and Announce. System functions are reached through the table
// behind Com, where a null entry means that the system lacks the function.
#define QT_TRANSLATE_NOOP(context, text) text
#endif

namespace lumivar::win32 {
namespace {

// Identifies the subclass together with ControlProc, so setting and removing must both pass this
// same value.
constexpr UINT_PTR kSubclass = 0x4143; // "AC"
// May equal kSubclass because timer ids and subclass ids are separate number spaces.
constexpr UINT_PTR kPauseTimer = 0x4143;
constexpr int kLiveRegionId = 99;

// The live setting annotation of a live region, and its polite value.
constexpr GUID kLiveSettingProperty = {0xc12bcd8e, 0x2a8e, 0x4950, {0x8a, 0xe7, 0x36, 0x25, 0x11, 0x1d, 0x58, 0xeb}};
constexpr GUID kAccPropServices = {0xb5f8350b, 0x0548, 0x48b1, {0xa6, 0xee, 0x88, 0xbd, 0x00, 0xb4, 0xa5, 0xe7}};
constexpr GUID kIAccPropServices = {0x6e26e776, 0x04f0, 0x495d, {0x80, 0xe4, 0x33, 0x30, 0x35, 0x2e, 0x31, 0x69}};
constexpr GUID kIAccIdentity = {0x7852b78d, 0x1cfd, 0x41c1, {0xa6, 0x15, 0x9c, 0x0c, 0x85, 0x96, 0x0b, 0x5f}};
constexpr LONG kPolite = 1;
// The kind and processing arguments of UiaRaiseNotificationEvent. Most recent lets a newer message
// replace waiting ones of the same activity, so outdated results are not read out one after
// another.
constexpr int kNotificationActionCompleted = 2;
constexpr int kNotificationMostRecent = 3;

// The system's accessibility functions, looked up when first needed: a
// system without one of them goes without that one, silently.
struct Library {
    using CoInitializeExFn = HRESULT(WINAPI*)(void*, DWORD);
    using CoCreateInstanceFn = HRESULT(WINAPI*)(REFCLSID, IUnknown*, DWORD, REFIID, void**);
    using CreateStdAccessibleObjectFn = HRESULT(WINAPI*)(HWND, LONG, REFIID, void**);
    using LresultFromObjectFn = LRESULT(WINAPI*)(REFIID, WPARAM, IUnknown*);
    using SysAllocStringFn = BSTR(WINAPI*)(const OLECHAR*);
    using SysFreeStringFn = void(WINAPI*)(BSTR);
    using UiaHostProviderFromHwndFn = HRESULT(WINAPI*)(HWND, IUnknown**);
    using UiaRaiseNotificationEventFn = HRESULT(WINAPI*)(IUnknown*, int, int, BSTR, BSTR);

    // Each pointer stays null when its library or export is absent, so callers have to test what
    // they need before calling.
    CoInitializeExFn coInitializeEx = nullptr;
    CoCreateInstanceFn coCreateInstance = nullptr;
    CreateStdAccessibleObjectFn createStdAccessibleObject = nullptr;
    LresultFromObjectFn lresultFromObject = nullptr;
    SysAllocStringFn sysAllocString = nullptr;
    SysFreeStringFn sysFreeString = nullptr;
    UiaHostProviderFromHwndFn uiaHostProviderFromHwnd = nullptr;
    UiaRaiseNotificationEventFn uiaRaiseNotificationEvent = nullptr;

    // A library that failed to load arrives here as a null module and yields null, just like a
    // missing export, so the constructor needs no checks of its own.
    template <class Function> static Function Find(HMODULE module, const char* name) {
        // The function pointer's type is the documented one of `name`.
        return module ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
    }

    // The search flag restricts loading to the system directory, so a file of the same name beside
    // the program is not picked up. The module handles are not freed, which keeps the looked-up
    // pointers valid for the life of the process.
    Library() {
        HMODULE ole32 = LoadLibraryExW(L"ole32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        HMODULE oleaut32 = LoadLibraryExW(L"oleaut32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        HMODULE oleacc = LoadLibraryExW(L"oleacc.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        HMODULE uia = LoadLibraryExW(L"uiautomationcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        coInitializeEx = Find<CoInitializeExFn>(ole32, "CoInitializeEx");
        coCreateInstance = Find<CoCreateInstanceFn>(ole32, "CoCreateInstance");
        sysAllocString = Find<SysAllocStringFn>(oleaut32, "SysAllocString");
        sysFreeString = Find<SysFreeStringFn>(oleaut32, "SysFreeString");
        createStdAccessibleObject = Find<CreateStdAccessibleObjectFn>(oleacc, "CreateStdAccessibleObject");
        lresultFromObject = Find<LresultFromObjectFn>(oleacc, "LresultFromObject");
        uiaHostProviderFromHwnd = Find<UiaHostProviderFromHwndFn>(uia, "UiaHostProviderFromHwnd");
        uiaRaiseNotificationEvent = Find<UiaRaiseNotificationEventFn>(uia, "UiaRaiseNotificationEvent");
        // The window's thread is an apartment of its own; a thread that
        // already is one keeps its kind.
        if (coInitializeEx)
            coInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    }
    // The minimum for wrapping a control: create the standard object, hand the wrapper to the
    // client, and allocate the strings it returns. NamedAccessible relies on this having been
    // checked before it is created.
    bool serves() const { return createStdAccessibleObject && lresultFromObject && sysAllocString; }
};

// The table is built on the first call, so that call loads the libraries, and its thread is the
// one CoInitializeEx runs on.
const Library& Com() {
    static const Library library;
    return library;
}

// The accessibility of each window of this process. (Not a window property:
// another program can set those.)
std::map<HWND, Accessibility*>& Registry() {
    // Holds plain pointers that it does not own: the Accessibility constructor enters itself and
    // the destructor takes itself out.
    static std::map<HWND, Accessibility*> registry;
    return registry;
}

// Yields null for a null or unregistered window, so callers can pass the result of GetAncestor
// straight in.
Accessibility* Of(HWND window) {
    const auto found = window ? Registry().find(window) : Registry().end();
    return found == Registry().end() ? nullptr : found->second;
}

// Accessibility calls name either the object itself or a numbered part of it. Only the object
// itself gets the window's texts; any other child id is left to the standard object.
bool IsSelf(const VARIANT& child) {
    return child.vt == VT_I4 && child.lVal == CHILDID_SELF;
}

// A control's standard accessible object with the window's name and
// description in place of its own; every other question goes to the
// standard object. The texts are asked anew each time, so a client that
// keeps the object hears the current state; once the window has gone the
// standard object answers alone.
class NamedAccessible final : public IAccessible {
public:
    // Takes over the caller's reference to `standard` without adding one; the last Release gives
    // it back.
    NamedAccessible(HWND control, IAccessible* standard) : control_(control), standard_(standard) {}
    NamedAccessible(const NamedAccessible&) = delete;
    NamedAccessible& operator=(const NamedAccessible&) = delete;

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (!object)
            return E_POINTER;
        // IAccessible derives from IDispatch and IUnknown, so one pointer serves all three.
        if (iid == __uuidof(IUnknown) || iid == __uuidof(IDispatch) || iid == __uuidof(IAccessible)) {
            *object = static_cast<IAccessible*>(this);
            // The caller receives a reference of its own and must release it.
            AddRef();
            return S_OK;
        }
        // The standard object's other faces: its window, its children, its
        // identity for annotations. Nothing else: how the object crosses to
        // another process is COM's own.
        if (iid == __uuidof(IOleWindow) || iid == __uuidof(IEnumVARIANT) || iid == __uuidof(IServiceProvider) ||
            iid == kIAccIdentity)
            return standard_->QueryInterface(iid, object);
        *object = nullptr;
        // COM requires the out pointer to be null on failure, hence the assignment before this.
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        // The count is copied first because `delete this` ends the life of the member, and the
        // value is still to be returned.
        const ULONG left = --references_;
        if (left == 0) {
            standard_->Release();
            delete this;
        }
        return left;
    }

    // IDispatch
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override { return standard_->GetTypeInfoCount(count); }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override {
        return standard_->GetTypeInfo(index, locale, info);
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                                            DISPID* ids) override {
        return standard_->GetIDsOfNames(iid, names, count, locale, ids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params,
                                     VARIANT* result, EXCEPINFO* exception, UINT* argument) override {
        return standard_->Invoke(id, iid, locale, flags, params, result, exception, argument);
    }

    // IAccessible: the name and description are the window's.
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
        // The Accessibility is looked up on each call rather than stored, because a client may
        // hold this object longer than the window lives. Once the control is gone, GetAncestor
        // gives null, Of gives null, and the call falls through to the standard object. The same
        // happens when NameOf has nothing to say.
        if (const Accessibility* self = IsSelf(child) ? Of(GetAncestor(control_, GA_PARENT)) : nullptr)
            if (auto text = self->NameOf(control_))
                return Give(*text, name);
        return standard_->get_accName(child, name);
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override {
        // Follows the same path as the name. An empty description still counts as an answer; only
        // a missing one falls through to the standard object.
        if (const Accessibility* self = IsSelf(child) ? Of(GetAncestor(control_, GA_PARENT)) : nullptr)
            if (auto text = self->DescriptionOf(control_))
                return Give(*text, description);
        return standard_->get_accDescription(child, description);
    }

    // From here on each call is passed on unchanged, child id included, so value, role, state,
    // focus and actions remain those of the system's object.
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override { return standard_->get_accParent(parent); }
    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override { return standard_->get_accChildCount(count); }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override {
        return standard_->get_accChild(child, object);
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
        return standard_->get_accValue(child, value);
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
        return standard_->get_accRole(child, role);
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
        return standard_->get_accState(child, state);
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override {
        return standard_->get_accHelp(child, help);
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, LONG* topic) override {
        return standard_->get_accHelpTopic(file, child, topic);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override {
        return standard_->get_accKeyboardShortcut(child, shortcut);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override { return standard_->get_accFocus(child); }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override {
        return standard_->get_accSelection(children);
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
        return standard_->get_accDefaultAction(child, action);
    }
    HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT child) override {
        return standard_->accSelect(flags, child);
    }
    HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT child) override {
        return standard_->accLocation(left, top, width, height, child);
    }
    HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override {
        return standard_->accNavigate(direction, start, end);
    }
    HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* child) override {
        return standard_->accHitTest(x, y, child);
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
        return standard_->accDoDefaultAction(child);
    }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override {
        return standard_->put_accName(child, name);
    }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override {
        return standard_->put_accValue(child, value);
    }

private:
    // Private, so the object can only end through Release; it must be created with `new`.
    ~NamedAccessible() = default;

    // Allocates a fresh BSTR that the client then owns and frees. An empty text succeeds with an
    // empty string; a null result means the allocation failed.
    static HRESULT Give(const std::wstring& text, BSTR* out) {
        if (!out)
            return E_POINTER;
        *out = Com().sysAllocString(text.c_str());
        return *out ? S_OK : E_OUTOFMEMORY;
    }

    HWND control_;
    IAccessible* standard_;
    // Starts at one for the creator, which Serve drops once the object has been handed over.
    ULONG references_ = 1;
};

// The answer to WM_GETOBJECT for a control's client object, or 0 to let the
// system answer.
LRESULT Serve(HWND control, WPARAM wParam) {
    const Library& com = Com();
    if (!com.serves())
        return 0;
    IAccessible* standard = nullptr;
    // Both the result code and the pointer are tested, since the wrapper uses `standard_` without
    // further checks.
    if (FAILED(com.createStdAccessibleObject(control, OBJID_CLIENT, __uuidof(IAccessible),
                                             reinterpret_cast<void**>(&standard))) ||
        !standard)
        return 0;
    auto* named = new NamedAccessible(control, standard);
    // On success LresultFromObject keeps the object alive for the client with its own reference,
    // so the creator's reference can be released next. On failure that Release is the last one and
    // deletes the wrapper, and with it the standard object.
    const LRESULT result = com.lresultFromObject(__uuidof(IAccessible), wParam, named);
    named->Release();
    return result > 0 ? result : 0;
}

// The window's texts for the core's words: the form's captions from the
// window catalogue, every other text from the message catalogue.
std::string Translate(std::string_view context, std::string_view german) {
    return Narrow(context == kFormName ? WindowText(german) : MessageText(german));
}

} // namespace

// `names_` stores views, not copies, so the characters behind the map's keys must outlive this
// object. The window is registered before the controls are subclassed because ControlProc serves a
// control only if its parent is found in the registry.
Accessibility::Accessibility(HWND window, TLumivarForm& form, const std::map<std::string_view, HWND>& controls)
    : window_(window), form_(form), speech_(form, Translate) {
    Registry()[window_] = this;
    for (const auto& [name, control] : controls) {
        names_[control] = name;
        SetWindowSubclass(control, ControlProc, kSubclass, reinterpret_cast<DWORD_PTR>(this));
    }
    // The live region: a control without size, so it shows nothing and
    // takes no room, yet is not hidden (a hidden object is not read).
    live_ = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_NOPREFIX | SS_LEFTNOWORDWRAP, 0, 0, 0, 0,
                            window_, reinterpret_cast<HMENU>(INT_PTR(kLiveRegionId)),
                            reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(window_, GWLP_HINSTANCE)), nullptr);
    // The live region is subclassed too, so that its name is answered by NameOf with the last
    // message.
    if (live_)
        SetWindowSubclass(live_, ControlProc, kSubclass, reinterpret_cast<DWORD_PTR>(this));
    // Records the starting texts without raising events. Otherwise the first FormChanged would
    // compare against empty strings and report boxes that had not changed.
    Describe(false);
}

// The subclasses carry a raw pointer to this object, so they must be removed from controls that
// still exist before it goes away. The IsWindow tests cover a window or control that was destroyed
// earlier.
Accessibility::~Accessibility() {
    if (IsWindow(window_))
        KillTimer(window_, kPauseTimer);
    // The entry is erased only if it is still this object's, so a later Accessibility registered
    // for the same handle keeps its place.
    if (const auto found = Registry().find(window_); found != Registry().end() && found->second == this)
        Registry().erase(found);
    for (const auto& [control, name] : names_)
        if (IsWindow(control))
            RemoveWindowSubclass(control, ControlProc, kSubclass);
    if (live_ && IsWindow(live_))
        RemoveWindowSubclass(live_, ControlProc, kSubclass);
}

// Runs ahead of the control's own procedure. A zero from Serve means it could not build an answer,
// and the message then goes on to the default handling as if it had not been looked at.
LRESULT CALLBACK Accessibility::ControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                            DWORD_PTR self) {
    // Only the low 32 bits are compared, because on 64-bit systems the object id may arrive
    // sign-extended or not. OBJID_CLIENT is -4, so both 0xFFFFFFFFFFFFFFFC and 0x00000000FFFFFFFC
    // reduce to 0xFFFFFFFC and match.
    if (message == WM_GETOBJECT && DWORD(lParam) == DWORD(OBJID_CLIENT) && Of(GetAncestor(hwnd, GA_PARENT)))
        if (const LRESULT served = Serve(hwnd, wParam))
            return served;
    // The last message a window receives. The handle is forgotten here because the system may
    // reuse its value for another window, and the destructor then no longer meets it.
    if (message == WM_NCDESTROY) {
        auto* accessibility = reinterpret_cast<Accessibility*>(self);
        accessibility->names_.erase(hwnd);
        if (hwnd == accessibility->live_)
            accessibility->live_ = nullptr;
        RemoveWindowSubclass(hwnd, ControlProc, kSubclass);
    }
    return DefSubclassProc(hwnd, message, wParam, lParam);
}

// Null for controls that are not the window's or are not boxes, including the null handle GetFocus
// returns when no window of this thread has the focus.
const TEdit* Accessibility::EditOf(HWND control) const {
    const auto found = names_.find(control);
    return found == names_.end() ? nullptr : form_.FindEdit(found->second);
}

// Tries the live region, then a box, then a label whose layout names a box as its buddy. No value
// means the control's standard name holds, as for a button or a label without a buddy.
std::optional<std::wstring> Accessibility::NameOf(HWND control) const {
    if (control == live_)
        return last_;
    const auto found = names_.find(control);
    if (found == names_.end())
        return std::nullopt;
    if (const TEdit* edit = form_.FindEdit(found->second))
        return Widen(speech_.AccessibleName(*edit));
    // A label is named like the box it names.
    const ControlLayout* layout = FindControl(found->second);
    if (layout && layout->kind == ControlKind::Label && !layout->buddy.empty())
        if (const TEdit* edit = form_.FindEdit(layout->buddy))
            return Widen(speech_.AccessibleName(*edit));
    return std::nullopt;
}

// A box is described by its state even when that text is empty; for other controls an empty button
// description counts as none, and the standard object answers.
std::optional<std::wstring> Accessibility::DescriptionOf(HWND control) const {
    const auto found = names_.find(control);
    if (found == names_.end())
        return std::nullopt;
    if (const TEdit* edit = form_.FindEdit(found->second))
        return Widen(speech_.StateOf(*edit));
    if (std::string description = speech_.ButtonDescription(found->second); !description.empty())
        return Widen(description);
    return std::nullopt;
}

// SetTimer with the same window and id replaces the running timer, so each change starts the pause
// again. Three changes in quick succession raise their events separately but lead to one
// PauseEnded.
void Accessibility::FormChanged() {
    Describe(true);
    // Changed values are announced once the user pauses, not at every key.
    SetTimer(window_, kPauseTimer, UINT(kAnnouncePauseMs), PauseEnded);
}

// Compares each box with what was last told and then stores the new texts, whether or not events
// were raised. Controls that are not boxes are skipped.
void Accessibility::Describe(bool raise) {
    for (const auto& [control, name] : names_) {
        const TEdit* edit = form_.FindEdit(name);
        if (!edit)
            continue;
        std::pair<std::wstring, std::wstring> now{Widen(speech_.AccessibleName(*edit)), Widen(speech_.StateOf(*edit))};
        auto& before = told_[control];
        // Name and description are compared separately, so a box whose state alone changed raises
        // only the description event.
        if (raise && now.first != before.first)
            NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, control, OBJID_CLIENT, CHILDID_SELF);
        if (raise && now.second != before.second)
            NotifyWinEvent(EVENT_OBJECT_DESCRIPTIONCHANGE, control, OBJID_CLIENT, CHILDID_SELF);
        before = std::move(now);
    }
}

void Accessibility::UserEdited(const TEdit& edit) {
    speech_.TookUserEdit(edit);
}

// Windows timers repeat, so the timer is killed first to make it fire once per pause. The callback
// receives no object pointer; the registry leads from the window back to its Accessibility, or to
// null if that has gone.
void CALLBACK Accessibility::PauseEnded(HWND hwnd, UINT, UINT_PTR id, DWORD) {
    KillTimer(hwnd, id);
    if (Accessibility* self = Of(hwnd))
        self->AnnounceChanges();
}

// The box with the focus is handed to the speech core along with the request for changes. An empty
// message leaves the last announcement as it was.
void Accessibility::AnnounceChanges() {
    const std::wstring message = Widen(speech_.Changes(EditOf(GetFocus())));
    if (!message.empty())
        Announce(message);
}

// `last_` is set first: clients that react to the events below ask for the live region's name, and
// NameOf answers from it. It also records the message when the live region does not exist.
void Accessibility::Announce(const std::wstring& message) {
    last_ = message;
    if (!live_)
        return;
    SetWindowTextW(live_, message.c_str());
    const Library& com = Com();
    // The annotation belongs to the window handle and lasts beyond one message, so it is attempted
    // once, at the first announcement that finds the function available. The flag is set before
    // the attempt, so a failure is not repeated with each message.
    if (!annotated_ && com.coCreateInstance) {
        annotated_ = true;
        IAccPropServices* services = nullptr;
        if (SUCCEEDED(com.coCreateInstance(kAccPropServices, nullptr, CLSCTX_INPROC_SERVER, kIAccPropServices,
                                           reinterpret_cast<void**>(&services))) &&
            services) {
            VARIANT polite{};
            polite.vt = VT_I4;
            polite.lVal = kPolite;
            services->SetHwndProp(live_, DWORD(OBJID_CLIENT), CHILDID_SELF, kLiveSettingProperty, polite);
            services->Release();
        }
    }
    // Raised only after the name and the live setting are in place, since a listener may query
    // both as soon as an event reaches it.
    NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, live_, OBJID_CLIENT, CHILDID_SELF);
    NotifyWinEvent(EVENT_OBJECT_LIVEREGIONCHANGED, live_, OBJID_CLIENT, CHILDID_SELF);
    // An additional route for UI Automation clients; without these functions the events above are
    // the whole announcement.
    if (com.uiaHostProviderFromHwnd && com.uiaRaiseNotificationEvent && com.sysFreeString) {
        IUnknown* provider = nullptr;
        if (SUCCEEDED(com.uiaHostProviderFromHwnd(live_, &provider)) && provider) {
            // The strings belong to this code and are freed after the call whether or not it was
            // made; SysFreeString accepts null, so a failed allocation needs no separate branch.
            BSTR text = com.sysAllocString(message.c_str());
            BSTR activity = com.sysAllocString(L"LumivarResults");
            if (text && activity)
                com.uiaRaiseNotificationEvent(provider, kNotificationActionCompleted, kNotificationMostRecent, text,
                                              activity);
            com.sysFreeString(text);
            com.sysFreeString(activity);
            provider->Release();
        }
    }
}

// Meant for the message loop, before the key is dispatched: true means the message has been dealt
// with. Keys for windows other than this one and its descendants are left alone.
bool Accessibility::PreTranslate(const MSG& message) {
    if (message.message != WM_KEYDOWN || (message.hwnd != window_ && !IsChild(window_, message.hwnd)))
        return false;
    // GetKeyState returns a negative value while a key is down, so `>= 0` means not pressed. Ctrl
    // and Shift must be down and Alt up; AltGr counts as Ctrl plus Alt, so characters typed with
    // it are not taken for a shortcut.
    if (GetKeyState(VK_CONTROL) >= 0 || GetKeyState(VK_SHIFT) >= 0 || GetKeyState(VK_MENU) < 0)
        return false;
    // The virtual key code of a letter is its capital's character code, so 'C' matches whatever
    // the Shift or Caps Lock state.
    if (message.wParam == 'C') {
        CopyResults();
        return true;
    }
    if (message.wParam == 'R') {
        Announce(Widen(speech_.ReadResults()));
        return true;
    }
    return false;
}

// With nothing to copy the clipboard is left untouched and only the accompanying words are
// announced. If writing fails, the error box takes the place of the announcement, so success is
// not reported by mistake.
void Accessibility::CopyResults() {
    const Speech::Copy copy = speech_.CopyResults();
    if (!copy.clipboard.empty() && !PutOnClipboard(window_, Widen(copy.clipboard))) {
        ShowErrorBox(window_, MessageText(QT_TRANSLATE_NOOP(
                                  "Lumivar", "Die Ergebnisse konnten nicht in die Zwischenablage kopiert werden")));
        return;
    }
    Announce(Widen(copy.said));
}

} // namespace lumivar::win32
