// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// The page's C interface to the core, compiled to WebAssembly. The page
// (lumivar.js) forwards the user's edits, clicks and preset choices and
// reads back what the form holds; every rule it shows comes from here.
//
// Strings cross the interface as UTF-8: a returned pointer stays valid until
// the next call that returns one.
#include "catalogue.h"
#include "fault.h"
#include "form.h"
#include "formlayout.h"
#include "language.h"
#include "model.h"
#include "presets.h"

#include <array>
#include <cstdio>
#include <emscripten/emscripten.h>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace lumivar;

// The translations of a language module, one catalogue per part: the window's
// texts, the messages, and what a screen reader hears.
enum Part { kForm, kMessages, kSpeech, kParts };

struct State {
    TLumivarForm form;
    std::vector<FaultKind> faults;
    std::array<std::optional<Catalogue>, kParts> module;
    // Per box, its text and state as the last announcement left them.
    std::array<std::string, 10> announced;
    std::string result;
};

State& S() {
    static State state;
    return state;
}

std::string Tr(Part part, std::string_view german) {
    const std::optional<Catalogue>& catalogue = S().module[part];
    return catalogue ? catalogue->Translate(german) : std::string(german);
}

const char* Return(std::string text) {
    S().result = std::move(text);
    return S().result.c_str();
}

void AppendJsonString(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                std::array<char, 8> escape{};
                std::snprintf(escape.data(), escape.size(), "\\u%04x", static_cast<unsigned>(c));
                out += escape.data();
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

// The position of a caption's access key: its first letter or digit that no
// earlier entry of the same menu has taken, in either case; -1 for none.
int AccessKey(std::string_view caption, std::string& taken) {
    for (std::size_t i = 0; i < caption.size(); ++i) {
        char key = caption[i];
        if (key >= 'A' && key <= 'Z')
            key = static_cast<char>(key - 'A' + 'a');
        const bool usable = (key >= 'a' && key <= 'z') || (key >= '0' && key <= '9');
        if (usable && taken.find(key) == std::string::npos) {
            taken += key;
            return static_cast<int>(i);
        }
    }
    return -1;
}

struct Speech {
    std::string_view name, brief, unit;
};

Speech SpeechOf(std::string_view box) {
    if (box == "EditObjektGroesse")
        return {"Objektgröße in Millimetern", "Objektgröße", "Millimeter"};
    if (box == "EditBildGroesse")
        return {"Bildgröße in Millimetern", "Bildgröße", "Millimeter"};
    if (box == "EditBildwinkel")
        return {"Bildwinkel in Grad", "Bildwinkel", "Grad"};
    if (box == "EditHyperfokaleDistanz")
        return {"Hyp. Entf. in Metern, hyperfokale Distanz", "Hyperfokale Distanz", "Meter"};
    if (box == "EditMinDistanz")
        return {"Min Entf. in Metern, Nahgrenze der Schärfentiefe", "Nahgrenze", "Meter"};
    if (box == "EditMaxDistanz")
        return {"Max. Entf. in Metern, Ferngrenze der Schärfentiefe", "Ferngrenze", "Meter"};
    if (box == "EditDistanz")
        return {"Entfernung in Metern", "Entfernung", "Meter"};
    if (box == "EditBrennweite")
        return {"Brennweite in Millimetern", "Brennweite", "Millimeter"};
    if (box == "EditVergrFaktor")
        return {"Vergrößerung 1 zu", "Vergrößerung", ""};
    if (box == "EditBlende")
        return {"Blende", "Blende", ""};
    return {box, box, ""};
}

std::string Joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& part : parts) {
        if (!text.empty())
            text += ", ";
        text += part;
    }
    return text;
}

// "berechnet", "Eingabe, folgt der Brennweite", "Ergebnis, unendlich" ...
std::string StateOf(const TEdit& edit) {
    std::vector<std::string> parts;
    switch (edit.Color()) {
    case TColor::clComputed:
        parts.push_back(Tr(kSpeech, "berechnet"));
        break;
    case TColor::clNoSolution:
        parts.push_back(Tr(kSpeech, "keine Lösung"));
        break;
    case TColor::clWhite:
    case TColor::clWindow:
        parts.push_back(Tr(kSpeech, edit.Enabled() ? "Eingabe" : "Ergebnis"));
        break;
    }
    if (!edit.Enabled() && edit.Text() == kInfinityText)
        parts.push_back(Tr(kSpeech, "unendlich"));
    State& s = S();
    if ((&edit == &s.form.EditDistanz && s.form.LabelDistanz.Bold()) ||
        (&edit == &s.form.EditVergrFaktor && s.form.LabelFaktor.Bold()))
        parts.push_back(Tr(kSpeech, "folgt der Brennweite"));
    return Joined(parts);
}

// "Hyperfokale Distanz 10,883 Meter", "Ferngrenze unendlich".
std::string SpokenValue(const TEdit& edit) {
    const Speech speech = SpeechOf(edit.Name());
    std::string phrase = Tr(kSpeech, speech.brief) + ' ';
    if (edit.Color() == TColor::clNoSolution)
        return phrase + Tr(kSpeech, "keine Lösung");
    if (edit.Text() == kInfinityText)
        return phrase + Tr(kSpeech, "unendlich");
    const std::string mark = Tr(kSpeech, ",");
    for (const char c : edit.Text()) {
        if (c == '.')
            phrase += mark;
        else
            phrase += c;
    }
    if (!speech.unit.empty())
        phrase += ' ' + Tr(kSpeech, speech.unit);
    return phrase;
}

std::string Shown(const TEdit& edit) {
    return edit.Text() + '\x1f' + StateOf(edit);
}

// The three-letter abbreviation of a browser language: its language in
// upper case and the first letter of its country ("en-US" ENU, "en-GB"
// ENG), or the language alone ("en" EN); "" for anything else.
std::string BrowserAbbreviation(std::string_view tag) {
    const auto upper = [](std::string_view part, std::size_t least, std::size_t most) {
        std::string letters;
        if (part.size() < least || part.size() > most)
            return letters;
        for (const char c : part) {
            if (c >= 'a' && c <= 'z')
                letters += static_cast<char>(c - 'a' + 'A');
            else if (c >= 'A' && c <= 'Z')
                letters += c;
            else
                return std::string();
        }
        return letters;
    };
    const std::size_t dash = tag.find('-');
    const std::string language = upper(tag.substr(0, dash), 2, 3);
    if (language.empty())
        return language;
    const std::string country = dash == std::string_view::npos ? std::string() : upper(tag.substr(dash + 1), 2, 2);
    return language.substr(0, 2) + (country.empty() ? std::string() : country.substr(0, 1));
}

TEdit* Edit(const char* name) {
    return name ? S().form.FindEdit(name) : nullptr;
}

} // namespace

extern "C" {

// Creates the form; call once before anything else.
EMSCRIPTEN_KEEPALIVE void lv_start() {
    State& s = S();
    s.form.SetFaultHandler([](FaultKind kind) { S().faults.push_back(kind); });
    for (std::size_t i = 0; i < s.form.Edits().size(); ++i)
        s.announced[i] = Shown(*s.form.Edits()[i]);
}

// A language module's part (0 form, 1 messages, 2 speech) from its text;
// 0 when the text is not a valid catalogue (nothing changes then).
EMSCRIPTEN_KEEPALIVE int lv_check_catalogue(const char* text, int length) {
    return Catalogue::Parse(std::string_view(text, static_cast<std::size_t>(length))) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int lv_load_catalogue(int part, const char* text, int length) {
    if (part < 0 || part >= kParts)
        return 0;
    std::optional<Catalogue> catalogue = Catalogue::Parse(std::string_view(text, static_cast<std::size_t>(length)));
    if (!catalogue)
        return 0;
    S().module[static_cast<std::size_t>(part)] = std::move(catalogue);
    return 1;
}

// A German text of a part in the page's language.
EMSCRIPTEN_KEEPALIVE const char* lv_tr(int part, const char* german) {
    if (part < 0 || part >= kParts)
        return Return(german);
    return Return(Tr(static_cast<Part>(part), german));
}

// The user edited a box's text; 0 for a result box or an unknown name.
EMSCRIPTEN_KEEPALIVE int lv_edit(const char* box, const char* text) {
    TEdit* edit = Edit(box);
    return edit && S().form.UserEdit(*edit, text) ? 1 : 0;
}

// A click on ButtonRechneVergr, ButtonRechneDistanz or ButtonNeustart.
EMSCRIPTEN_KEEPALIVE int lv_click(const char* button) {
    const std::string_view name = button ? button : "";
    TLumivarForm& form = S().form;
    if (name == "ButtonRechneVergr")
        form.ClickButton(TButton::ButtonRechneVergr);
    else if (name == "ButtonRechneDistanz")
        form.ClickButton(TButton::ButtonRechneDistanz);
    else if (name == "ButtonNeustart")
        form.ClickButton(TButton::ButtonNeustart);
    else
        return 0;
    return 1;
}

EMSCRIPTEN_KEEPALIVE int lv_preset(const char* item) {
    return item && S().form.ChoosePreset(item) ? 1 : 0;
}

// What the form holds, as JSON: each box's text, colour name and spoken
// state, and the bold state of the two labels.
EMSCRIPTEN_KEEPALIVE const char* lv_state() {
    State& s = S();
    std::string out = "{\"boxes\":{";
    bool first = true;
    for (const TEdit* edit : s.form.Edits()) {
        if (!first)
            out += ',';
        first = false;
        AppendJsonString(out, edit->Name());
        out += ":{\"text\":";
        AppendJsonString(out, edit->Text());
        out += ",\"color\":";
        AppendJsonString(out, ColorName(edit->Color()));
        out += ",\"state\":";
        AppendJsonString(out, StateOf(*edit));
        out += ",\"name\":";
        std::string name = Tr(kSpeech, SpeechOf(edit->Name()).name);
        if (!edit->Enabled() && edit->Text() == kInfinityText)
            name += ", " + Tr(kSpeech, "unendlich");
        AppendJsonString(out, name);
        out += '}';
    }
    out += "},\"bold\":{\"LabelDistanz\":";
    out += s.form.LabelDistanz.Bold() ? "true" : "false";
    out += ",\"LabelFaktor\":";
    out += s.form.LabelFaktor.Bold() ? "true" : "false";
    out += "}}";
    return Return(std::move(out));
}

// The error boxes the last actions raised, as a JSON list of caption and
// text, and forgets them. A fault's message is translated and gets the
// error box's full stop; the overflowing power is the runtime's report,
// shown as it is under the program file's name.
EMSCRIPTEN_KEEPALIVE const char* lv_take_errors(const char* programFile) {
    State& s = S();
    std::string out = "[";
    for (const FaultKind kind : s.faults) {
        if (out.size() > 1)
            out += ',';
        const std::string message = Tr(kMessages, FaultMessage(kind));
        const bool report = kind == FaultKind::PowOverflow;
        out += "{\"caption\":";
        AppendJsonString(out, report ? std::string(programFile ? programFile : "") : Tr(kForm, kFormCaption));
        out += ",\"text\":";
        AppendJsonString(out, report ? message : ErrorBoxText(message));
        out += '}';
    }
    out += ']';
    s.faults.clear();
    return Return(std::move(out));
}

// The error box's text for a message of the page (already translated).
EMSCRIPTEN_KEEPALIVE const char* lv_error_text(const char* message) {
    return Return(ErrorBoxText(message ? message : ""));
}

// What a screen reader is told after the user pauses: every box whose text
// or state changed since the last call; of the focused box only a new state.
EMSCRIPTEN_KEEPALIVE const char* lv_announcement(const char* focused) {
    State& s = S();
    std::vector<std::string> phrases;
    const std::string_view focus = focused ? focused : "";
    for (std::size_t i = 0; i < s.form.Edits().size(); ++i) {
        const TEdit& edit = *s.form.Edits()[i];
        const std::string now = Shown(edit);
        const std::string before = s.announced[i];
        s.announced[i] = now;
        if (now == before)
            continue;
        const std::string state = StateOf(edit);
        if (edit.Name() == focus) {
            if (before.substr(before.find('\x1f') + 1) != state)
                phrases.push_back(Tr(kSpeech, SpeechOf(edit.Name()).brief) + ' ' + state);
        } else if (!edit.Text().empty() || edit.Color() == TColor::clNoSolution) {
            phrases.push_back(SpokenValue(edit));
        }
    }
    return Return(Joined(phrases));
}

// All results as the clipboard takes them: "caption<TAB>text" a line; "" for none.
EMSCRIPTEN_KEEPALIVE const char* lv_results_text() {
    std::string out;
    for (const TEdit* edit : S().form.Edits()) {
        if (edit->Enabled() || edit->Text().empty())
            continue;
        std::string caption;
        for (const ControlLayout& control : FormLayout())
            if (control.buddy == edit->Name())
                caption = Tr(kForm, control.caption);
        if (!out.empty())
            out += '\n';
        out += caption + '\t' + edit->Text();
    }
    return Return(std::move(out));
}

// All results as speech: "Bildwinkel 46,80 Grad, ..."; "" for none.
EMSCRIPTEN_KEEPALIVE const char* lv_results_spoken() {
    std::vector<std::string> phrases;
    for (const TEdit* edit : S().form.Edits())
        if (!edit->Enabled() && !edit->Text().empty())
            phrases.push_back(SpokenValue(*edit));
    return Return(Joined(phrases));
}

// The window's description in the page's language, as JSON: the controls
// in creation order with kind, position, size, caption, tab order, enabled
// state and the box a label names; the window's size and caption.
EMSCRIPTEN_KEEPALIVE const char* lv_layout() {
    std::string out =
        "{\"width\":" + std::to_string(kClientWidth) + ",\"height\":" + std::to_string(kClientHeight) + ",\"caption\":";
    AppendJsonString(out, Tr(kForm, kFormCaption));
    out += ",\"controls\":[";
    bool first = true;
    for (const ControlLayout& c : FormLayout()) {
        if (!first)
            out += ',';
        first = false;
        out += "{\"name\":";
        AppendJsonString(out, c.name);
        out += ",\"kind\":";
        AppendJsonString(out, c.kind == ControlKind::Label ? "label" : c.kind == ControlKind::Edit ? "edit" : "button");
        out += ",\"left\":" + std::to_string(c.left) + ",\"top\":" + std::to_string(c.top) +
               ",\"width\":" + std::to_string(c.width) + ",\"height\":" + std::to_string(c.height);
        out += ",\"caption\":";
        AppendJsonString(out, c.caption.empty() ? std::string() : Tr(kForm, c.caption));
        out += ",\"tabOrder\":" + std::to_string(c.tabOrder);
        out += ",\"enabled\":";
        out += c.enabled ? "true" : "false";
        out += ",\"buddy\":";
        AppendJsonString(out, c.buddy);
        if (c.kind == ControlKind::Edit) {
            out += ",\"speech\":";
            AppendJsonString(out, Tr(kSpeech, SpeechOf(c.name).name));
        }
        out += '}';
    }
    out += "]}";
    return Return(std::move(out));
}

// The preset menu in the page's language, as JSON: each format with its
// caption, the position of its access key (-1 for none) and its three items.
EMSCRIPTEN_KEEPALIVE const char* lv_presets() {
    std::string out = "[";
    std::string formatKeys;
    bool firstFormat = true;
    for (const PresetFormat& format : PresetFormats()) {
        if (!firstFormat)
            out += ',';
        firstFormat = false;
        const std::string caption = Tr(kForm, format.caption);
        out += "{\"name\":";
        AppendJsonString(out, format.name);
        out += ",\"caption\":";
        AppendJsonString(out, caption);
        out += ",\"key\":" + std::to_string(AccessKey(caption, formatKeys)) + ",\"items\":[";
        std::string itemKeys;
        bool firstItem = true;
        for (const PresetItem& item : format.items) {
            if (!firstItem)
                out += ',';
            firstItem = false;
            const std::string itemCaption = Tr(kForm, item.caption);
            out += "{\"name\":";
            AppendJsonString(out, item.name);
            out += ",\"caption\":";
            AppendJsonString(out, itemCaption);
            out += ",\"key\":" + std::to_string(AccessKey(itemCaption, itemKeys)) + '}';
        }
        out += "]}";
    }
    out += ']';
    return Return(std::move(out));
}

// The module codes to try, in order, as JSON: from the stored choice and
// the browser's first language (a BCP 47 tag such as "en-US").
EMSCRIPTEN_KEEPALIVE const char* lv_language_codes(const char* stored, const char* browserLanguage) {
    std::string out = "[";
    const std::string abbreviation = BrowserAbbreviation(browserLanguage ? browserLanguage : "");
    for (const std::string& code : LanguageCodes(stored ? stored : "", abbreviation)) {
        if (out.size() > 1)
            out += ',';
        AppendJsonString(out, code);
    }
    out += ']';
    return Return(std::move(out));
}

} // extern "C"
