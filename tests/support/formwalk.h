// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// Random user actions against the form, and the invariants that must hold
// after every event whatever the user does. Shared by the random-walk test
// and the form fuzzer; free of any test framework.
//
// An action is what lumivar-session calls an op: typing or pasting a text,
// deleting, a button, a preset. Every single edit, click or preset choice
// inside an action is an event, and the invariants are checked after each.
// A failing walk prints its actions as lumivar-session input.
#pragma once

#include "fault.h"
#include "form.h"
#include "formnames.h"
#include "model.h"
#include "numbertext.h"
#include "presets.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace lumivar::walk {

// The 24 preset items in menu order.
inline std::vector<std::string_view> PresetNames() {
    std::vector<std::string_view> names;
    for (const PresetFormat& format : PresetFormats())
        for (const PresetItem& item : format.items)
            names.push_back(item.name);
    return names;
}

// Plain texts use digits, the full stop and the comma only, at most
// kPlainLength characters per box: ordinary input, which must never fault.
// (A hundred digits are no ordinary input: such a magnitude may overflow.)
// Wild texts add exponents, signs, INF and NAN, at any length.
enum class Alphabet { Plain, Wild };
inline constexpr std::size_t kPlainLength = 8;

// Whole texts a user might paste; they reach the far corners quickly.
inline constexpr std::array<std::string_view, 14> kWildTexts = {
    "+INF", "-INF", "+NAN",  "-NAN",     "1e400", "1e306",  "1e-400",
    "-1",   "0",    "1e308", "4.9e-324", "1e200", "1e-200", "99999999999999999999"};

// Makes texts and actions from a source of choices: anything with
// `int Pick(int n)` giving a value in [0, n).
template <class Source> std::string MakeText(Source& source, Alphabet alphabet) {
    static constexpr std::array<std::string_view, 6> kPlainTokens = {".", ",", "0", "5", "1", "2"};
    static constexpr std::array<std::string_view, 7> kWildTokens = {"e", "+", "-", "INF", "NAN", ".", ","};
    if (alphabet == Alphabet::Wild && source.Pick(8) == 0)
        return std::string(kWildTexts[source.Pick(static_cast<int>(kWildTexts.size()))]);
    std::string text;
    const int length = source.Pick(7);
    for (int i = 0; i < length; ++i) {
        const int kind = source.Pick(10);
        if (kind < 6)
            text += static_cast<char>('0' + source.Pick(10)); // digits are most of it
        else if (alphabet == Alphabet::Wild && kind < 9)
            text += kWildTokens[source.Pick(static_cast<int>(kWildTokens.size()))];
        else
            text += kPlainTokens[source.Pick(static_cast<int>(kPlainTokens.size()))];
    }
    return text;
}

struct Action {
    enum Kind { Type, Keys, Append, Backspace, ClearBox, Click, Preset, TypeIntoResult };
    Kind kind = Type;
    std::string_view name; // box, button or preset item
    std::string text;      // Type, Keys, Append, TypeIntoResult
    int count = 1;         // Backspace
};

template <class Source> Action MakeAction(Source& source, Alphabet alphabet) {
    static const std::vector<std::string_view> presets = PresetNames();
    Action action;
    const int kind = source.Pick(100);
    const auto inputBox = [&] { return InputBoxNames()[source.Pick(static_cast<int>(InputBoxNames().size()))]; };
    if (kind < 25) {
        action.kind = Action::Keys;
        action.name = inputBox();
        action.text = MakeText(source, alphabet);
    } else if (kind < 45) {
        action.kind = Action::Type;
        action.name = inputBox();
        action.text = MakeText(source, alphabet);
    } else if (kind < 60) {
        action.kind = Action::Append;
        action.name = inputBox();
        action.text = MakeText(source, alphabet).substr(0, 2);
    } else if (kind < 72) {
        action.kind = Action::Backspace;
        action.name = inputBox();
        action.count = 1 + source.Pick(3);
    } else if (kind < 77) {
        action.kind = Action::ClearBox;
        action.name = inputBox();
    } else if (kind < 87) {
        action.kind = Action::Click;
        action.name = kButtonNames[source.Pick(static_cast<int>(std::size(kButtonNames)))].first;
    } else if (kind < 98) {
        action.kind = Action::Preset;
        action.name = presets[source.Pick(static_cast<int>(presets.size()))];
    } else {
        action.kind = Action::TypeIntoResult;
        action.name = ResultBoxNames()[source.Pick(static_cast<int>(ResultBoxNames().size()))];
        action.text = MakeText(source, alphabet);
    }
    return action;
}

// The action as a lumivar-session input line (TypeIntoResult, which that
// program refuses, is written as a comment-like "state" line).
inline std::string SessionLine(const Action& action) {
    const auto quoted = [](std::string_view text) {
        std::string out = "\"";
        for (char c : text) {
            if (c == '"' || c == '\\')
                out += '\\';
            out += c;
        }
        return out + "\"";
    };
    std::ostringstream line;
    switch (action.kind) {
    case Action::Type:
    case Action::Keys:
    case Action::Append:
        line << R"({"op":")"
             << (action.kind == Action::Type   ? "type"
                 : action.kind == Action::Keys ? "keys"
                                               : "append")
             << R"(","box":)" << quoted(action.name) << ",\"text\":" << quoted(action.text) << "}";
        break;
    case Action::Backspace:
        line << R"({"op":"backspace","box":)" << quoted(action.name) << ",\"count\":" << action.count << "}";
        break;
    case Action::ClearBox:
        line << R"({"op":"clear_box","box":)" << quoted(action.name) << "}";
        break;
    case Action::Click:
        line << R"({"op":"click","button":)" << quoted(action.name) << "}";
        break;
    case Action::Preset:
        line << R"({"op":"preset","item":)" << quoted(action.name) << "}";
        break;
    case Action::TypeIntoResult:
        line << R"({"op":"state"})";
        break;
    }
    return line.str();
}

// Whether FormatNumber can produce this text with that many decimals: an
// optional minus, integer digits (no leading zero, at most 40, zeros after
// the 19th), the full stop and the decimals; or d.ddd...e+XX with 39
// decimals (zeros after the 18th) for 1e40 and more; or +INF / -INF. A NaN
// text is not accepted: nothing computed from a NaN may be shown.
inline bool IsFormattedNumber(std::string_view text, int decimals) {
    if (text == "+INF" || text == "-INF")
        return true;
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    std::size_t i = 0;
    if (i < text.size() && text[i] == '-')
        ++i;
    const std::size_t intStart = i;
    while (i < text.size() && isDigit(text[i]))
        ++i;
    const std::size_t intDigits = i - intStart;
    if (intDigits == 0 || i == text.size() || text[i] != '.')
        return false;
    if (intDigits > 1 && text[intStart] == '0')
        return false;
    const std::size_t fracStart = ++i;
    while (i < text.size() && isDigit(text[i]))
        ++i;
    const std::size_t fracDigits = i - fracStart;
    if (i == text.size()) { // fixed form
        if (fracDigits != static_cast<std::size_t>(decimals) || intDigits > 40)
            return false;
        for (std::size_t k = intStart + 19; k < intStart + intDigits; ++k)
            if (text[k] != '0')
                return false;
        return true;
    }
    // exponent form
    if (intDigits != 1 || text[intStart] == '0' || fracDigits != 39)
        return false;
    for (std::size_t k = fracStart + 18; k < fracStart + 39; ++k)
        if (text[k] != '0')
            return false;
    if (text.substr(i, 2) != "e+")
        return false;
    const std::string_view exponent = text.substr(i + 2);
    if (exponent.size() < 2 || exponent.size() > 3)
        return false;
    int value = 0;
    for (char c : exponent) {
        if (!isDigit(c))
            return false;
        value = value * 10 + (c - '0');
    }
    return value >= 40 && value <= 308;
}

// Decimals of a box's results, 0 for boxes the logic never writes a number to.
inline int ResultDecimals(std::string_view box) {
    if (box == "EditVergrFaktor" || box == "EditBildGroesse" || box == "EditBildwinkel")
        return 2;
    if (box == "EditDistanz" || box == "EditHyperfokaleDistanz" || box == "EditMinDistanz" || box == "EditMaxDistanz")
        return 3;
    return 0;
}

// Runs actions against one form and checks the invariants after every event.
class Walker : private FormObserver {
public:
    explicit Walker(Alphabet alphabet) : alphabet_(alphabet) {
        form.SetFaultHandler([this](FaultKind kind) { faults_.push_back(kind); });
        form.SetObserver(this);
        // Keep a stack of the boxes whose change handlers are running.
        for (TEdit* edit : form.Edits()) {
            if (!edit->OnChange)
                continue;
            edit->OnChange = [this, edit, inner = std::move(edit->OnChange)](TObject* sender) {
                running_.push_back(edit);
                struct Pop {
                    std::vector<const TEdit*>& stack;
                    ~Pop() { stack.pop_back(); }
                } pop{running_};
                inner(sender);
            };
        }
    }
    Walker(const Walker&) = delete;
    Walker& operator=(const Walker&) = delete;

    // Runs the action; false after the first broken invariant (see Failure()).
    // An append of ordinary input stops when the box is full.
    bool Run(Action action) {
        if (action.kind == Action::Append && alphabet_ == Alphabet::Plain) {
            const std::size_t length = Box(action.name).Text().size();
            action.text.resize(std::min(action.text.size(), kPlainLength - std::min(length, kPlainLength)));
        }
        log_.push_back(SessionLine(action));
        switch (action.kind) {
        case Action::Type:
            return Edit(Box(action.name), action.text);
        case Action::Keys: {
            std::string typed;
            for (char c : action.text) {
                typed += c;
                if (!Edit(Box(action.name), typed))
                    return false;
            }
            return true;
        }
        case Action::Append:
            for (char c : action.text)
                if (!Edit(Box(action.name), Box(action.name).Text() + c))
                    return false;
            return true;
        case Action::Backspace:
            for (int i = 0; i < action.count && !Box(action.name).Text().empty(); ++i) {
                const std::string& text = Box(action.name).Text();
                if (!Edit(Box(action.name), text.substr(0, text.size() - 1)))
                    return false;
            }
            return true;
        case Action::ClearBox:
            return Edit(Box(action.name), "");
        case Action::Click:
            return Click(action.name);
        case Action::Preset:
            return Preset(action.name);
        case Action::TypeIntoResult:
            return IntoResult(Box(action.name), action.text);
        }
        return Fail("unknown action");
    }

    // What broke, with the walk so far as lumivar-session input.
    std::string Failure() const {
        std::string out = failure_ + "\nactions (lumivar-session input):\n";
        for (const std::string& line : log_)
            out += line + "\n";
        return out;
    }

    // Forgets the actions logged so far (keeps failure reports short).
    void ClearLog() { log_.clear(); }

    std::uint64_t Events() const { return events_; }
    std::uint64_t FaultEvents() const { return faultEvents_; }

    TLumivarForm form;

private:
    enum class EventKind { UserEdit, Preset, Compute, Clear };

    struct Write {
        const TEdit* box;
        std::string text;
        std::size_t depth; // handlers running when it was written
        bool selfWrite;    // the box's own change handler was running
    };

    TEdit& Box(std::string_view name) const { return *form.FindEdit(name); }

    void TextChanged(const TEdit& edit) override {
        const bool self = std::find(running_.begin(), running_.end(), &edit) != running_.end();
        writes_.push_back({&edit, edit.Text(), running_.size(), self});
    }
    void ColorChanged(const TEdit&) override {}
    void BoldChanged(const TLabel&) override {}

    void Begin() {
        writes_.clear();
        faults_.clear();
        ++events_;
    }

    bool Escaped(const char* what) { return Fail(std::string("an exception escaped ") + what); }

    bool Edit(TEdit& box, const std::string& text) {
        // A new focal length re-derives the derived box of the pair and never
        // touches the other one while that holds text.
        const TEdit* given = nullptr;
        if (&box == &form.EditBrennweite && form.Computed() == TComputed::Factor && !form.EditDistanz.Text().empty())
            given = &form.EditDistanz;
        if (&box == &form.EditBrennweite && form.Computed() == TComputed::Distance &&
            !form.EditVergrFaktor.Text().empty())
            given = &form.EditVergrFaktor;
        Begin();
        try {
            if (!form.UserEdit(box, text))
                return Fail("an input box refused a user edit");
        } catch (const std::exception& error) {
            return Escaped(error.what());
        } catch (...) {
            return Escaped("UserEdit");
        }
        if (!Check(EventKind::UserEdit, &box, text))
            return false;
        // A user edit runs the box's handler even when it leaves the text as
        // it was, so the checks below hold for every edit.
        for (const Write& write : writes_)
            if (write.box == given)
                return Fail("a new focal length rewrote the given " + std::string(given->Name()));
        if (&box == &form.EditDistanz && faults_.empty() &&
            (form.Computed() != TComputed::Factor || box.Color() != clWhite))
            return Fail("a new distance did not mark the factor derived and paint itself white");
        if (&box == &form.EditVergrFaktor && faults_.empty() &&
            (form.Computed() != TComputed::Distance || box.Color() != clWhite))
            return Fail("a new factor did not mark the distance derived and paint itself white");
        if (&box == &form.EditBildGroesse && (form.ImageSizeDerived() || box.Color() != clWhite))
            return Fail("a new image size still counts as derived or is not white");
        if (&box == &form.EditDistanz && std::isnan(ReadNumber(text)) &&
            (faults_.empty() || faults_.front() != FaultKind::InvalidOperation))
            return Fail("a NaN distance was not reported as an invalid operation");
        return true;
    }

    bool Click(std::string_view button) {
        const bool imageHadText = !form.EditBildGroesse.Text().empty();
        Begin();
        try {
            const std::optional<TButton> known = ButtonByName(button);
            if (!known)
                return Fail("an unknown button");
            form.ClickButton(*known);
        } catch (const std::exception& error) {
            return Escaped(error.what());
        } catch (...) {
            return Escaped("ClickButton");
        }
        if (button == "ButtonNeustart")
            return Check(EventKind::Clear, nullptr, "") && CheckCleared(imageHadText);
        if (!Check(EventKind::Compute, nullptr, ""))
            return false;
        const TComputed marked = button == "ButtonRechneVergr" ? TComputed::Factor : TComputed::Distance;
        return !faults_.empty() || form.Computed() == marked || Fail("a Berechnen button did not mark its box derived");
    }

    bool Preset(std::string_view item) {
        const std::string_view text = FindPreset(item)->text;
        const bool changes = form.EditBildGroesse.Text() != text;
        Begin();
        try {
            if (!form.ChoosePreset(item))
                return Fail("a preset was refused");
        } catch (const std::exception& error) {
            return Escaped(error.what());
        } catch (...) {
            return Escaped("ChoosePreset");
        }
        if (!Check(EventKind::Preset, &form.EditBildGroesse, text))
            return false;
        if (!changes)
            return writes_.empty() || Fail("a preset already shown raised writes");
        return (!form.ImageSizeDerived() && form.EditBildGroesse.Color() == clWhite) ||
               Fail("a preset image size still counts as derived or is not white");
    }

    bool IntoResult(TEdit& box, const std::string& text) {
        const std::string before = box.Text();
        Begin();
        bool taken = true;
        try {
            taken = form.UserEdit(box, text);
        } catch (...) {
            return Escaped("UserEdit of a result box");
        }
        if (taken || box.Text() != before || !writes_.empty())
            return Fail("a result box took user input");
        return Check(EventKind::UserEdit, &box, text);
    }

    // The invariants after every event.
    bool Check(EventKind kind, const TEdit* started, std::string_view startText) {
        if (!faults_.empty())
            ++faultEvents_;
        if (alphabet_ == Alphabet::Plain && !faults_.empty())
            return Fail(std::string("ordinary input faulted: ") + FaultMessage(faults_.front()));
        if (!running_.empty())
            return Fail("the handler stack is not empty after the event");

        for (const TEdit* edit : form.Edits())
            if (edit->Tag != 0)
                return Fail(std::string("Tag left at ") + std::to_string(edit->Tag) + " on " +
                            std::string(edit->Name()));

        const int computed = static_cast<int>(form.Computed());
        if (computed < 0 || computed > 2)
            return Fail("FComputed out of range");
        if (form.LabelFaktor.Bold() != (computed == 1) || form.LabelDistanz.Bold() != (computed == 2))
            return Fail("the bold labels do not follow FComputed");

        for (const TEdit* edit : form.Edits()) {
            const TColor color = edit->Color();
            const std::string_view name = edit->Name();
            bool allowed = color == clWindow;
            if (name != "EditObjektGroesse" && name != "EditBrennweite" && name != "EditBlende")
                allowed = allowed || color == clWhite || color == clComputed ||
                          (name == "EditVergrFaktor" && color == clNoSolution);
            if (!allowed)
                return Fail("colour " + ColorName(color) + " on " + std::string(name));
        }
        const TEdit& far = form.EditMaxDistanz;
        if (!far.Text().empty() && (far.Text() == kInfinityText) != (far.FontName() == kSymbolFontName))
            return Fail("the far limit's font does not match its text");

        for (std::size_t i = 0; i < writes_.size(); ++i) {
            const Write& write = writes_[i];
            const std::string name(write.box->Name());
            if (write.selfWrite)
                return Fail(name + " was rewritten by the chain its own change started");
            // The event's own write comes first: the user's text, a preset or an emptied box.
            const bool own = write.depth == 0 && kind != EventKind::Compute;
            if (own) {
                if (kind == EventKind::Clear ? !write.text.empty()
                                             : i != 0 || write.box != started || write.text != startText)
                    return Fail("unexpected direct write of \"" + write.text + "\" into " + name);
                continue;
            }
            const int decimals = ResultDecimals(name);
            if (decimals == 0)
                return Fail("the logic wrote \"" + write.text + "\" into " + name);
            if (!IsFormattedNumber(write.text, decimals) && !(name == "EditMaxDistanz" && write.text == kInfinityText))
                return Fail("the logic wrote \"" + write.text + "\" into " + name + ", which is no formatted number");
        }
        return true;
    }

    // The end state of the clear button, whatever the form held.
    bool CheckCleared(bool imageHadText) {
        for (const TEdit* edit : form.Edits()) {
            const std::string_view name = edit->Name();
            if (!edit->Text().empty())
                return Fail("the clear button left text in " + std::string(name));
            const bool keepsWindow = name == "EditObjektGroesse" || name == "EditBrennweite" || name == "EditBlende";
            if (edit->Color() != (keepsWindow ? clWindow : clWhite))
                return Fail("the clear button left " + ColorName(edit->Color()) + " on " + std::string(name));
        }
        if (form.Computed() != TComputed::Neither || form.LabelFaktor.Bold() || form.LabelDistanz.Bold())
            return Fail("the clear button left a box marked derived");
        if (form.ImageSizeDerived() == imageHadText)
            return Fail("FImageSizeDerived after the clear button does not follow the image size");
        return true;
    }

    bool Fail(std::string what) {
        failure_ = std::move(what);
        return false;
    }

    Alphabet alphabet_;
    std::vector<const TEdit*> running_;
    std::vector<Write> writes_;
    std::vector<FaultKind> faults_;
    std::vector<std::string> log_;
    std::string failure_;
    std::uint64_t events_ = 0;
    std::uint64_t faultEvents_ = 0;
};

} // namespace lumivar::walk
