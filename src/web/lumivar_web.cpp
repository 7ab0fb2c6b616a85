// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// The page's C interface to the core, compiled to WebAssembly. The page
// (lumivar.js) forwards the user's edits, clicks and preset choices and
// reads back what the form holds; every rule it shows comes from here.
//
// Strings cross the interface as UTF-8: a returned pointer stays valid until
// the next call that returns one.
#include "catalogue.h"
#include "controls.h"
#include "errortext.h"
#include "fault.h"
#include "form.h"
#include "formlayout.h"
#include "languagechoice.h"
#include "model.h"
#include "presets.h"
#include "speech.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <emscripten/emscripten.h>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace lumivar;

// The translations of a language module, one catalogue per part: the
// window's captions and menu, the messages, and what a screen reader hears.
enum Part { kForm, kMessages, kSpeech, kParts };

std::string Tr(Part part, std::string_view german);

// The translation context of each part, as the core names them.
std::string Translate(std::string_view context, std::string_view german) {
    if (context == kSpeechContext)
        return Tr(kSpeech, german);
    if (context == kAppTitle)
        return Tr(kMessages, german);
    return Tr(kForm, german); // the form's captions and its preset menu
}

// The language module's catalogues; none, German.
std::array<std::optional<Catalogue>, kParts>& Module() {
    static std::array<std::optional<Catalogue>, kParts> module;
    return module;
}

std::string Tr(Part part, std::string_view german) {
    const std::optional<Catalogue>& catalogue = Module()[part];
    return catalogue ? catalogue->Translate(german) : std::string(german);
}

struct State {
    TLumivarForm form;
    Speech speech{form, Translate}; // after the module: it speaks the module's language
    std::vector<FaultKind> faults;
};

State& S() {
    static State state;
    return state;
}

// The form and its speech come into being with the first call that needs
// them, after the language module has been taken (lv_start).
const char* Return(std::string text) {
    static std::string result;
    result = std::move(text);
    return result.c_str();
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

// A browser language tag ("en-US", "de", "zh-Hant-TW") as the POSIX locale
// name the core reads ("en_US", "de", "zh"): the language and a two-letter
// country.
std::string LocaleName(std::string_view tag) {
    const std::size_t dash = tag.find('-');
    std::string name(tag.substr(0, dash));
    if (dash != std::string_view::npos) {
        const std::string_view rest = tag.substr(dash + 1);
        const std::string_view country = rest.substr(0, rest.find('-'));
        if (country.size() == 2)
            name += '_' + std::string(country);
    }
    return name;
}

// Splits "EN,ENU" into its codes.
std::vector<std::string> Codes(std::string_view list) {
    std::vector<std::string> codes;
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        if (comma != 0)
            codes.emplace_back(list.substr(0, comma));
        if (comma == std::string_view::npos)
            break;
        list.remove_prefix(comma + 1);
    }
    return codes;
}

std::u16string Utf16(const char16_t* text, int length) {
    return text && length > 0 ? std::u16string(text, static_cast<std::size_t>(length)) : std::u16string();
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
    s.speech.Remember();
}

// Whether a text is a valid catalogue, 1 or 0.
EMSCRIPTEN_KEEPALIVE int lv_check_catalogue(const char* text, int length) {
    return Catalogue::Parse(std::string_view(text, static_cast<std::size_t>(length))) ? 1 : 0;
}

// Takes a language module's part (0 form, 1 messages, 2 speech)
// from its text; 0 when the text is not a valid catalogue, or a form part
// that leaves a caption untranslated (nothing changes).
EMSCRIPTEN_KEEPALIVE int lv_load_catalogue(int part, const char* text, int length) {
    if (part < 0 || part >= kParts)
        return 0;
    std::optional<Catalogue> catalogue = Catalogue::Parse(std::string_view(text, static_cast<std::size_t>(length)));
    if (!catalogue || (part == 0 && !TranslatesTheWindow(*catalogue)))
        return 0;
    Module()[static_cast<std::size_t>(part)] = std::move(catalogue);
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
    if (!edit || !S().form.UserEdit(*edit, text))
        return 0;
    S().speech.TookUserEdit(*edit);
    return 1;
}

// A click on ButtonRechneVergr, ButtonRechneDistanz or ButtonNeustart.
EMSCRIPTEN_KEEPALIVE int lv_click(const char* button) {
    const std::optional<TButton> which = ButtonByName(button ? button : "");
    if (!which)
        return 0;
    S().form.ClickButton(*which);
    return 1;
}

EMSCRIPTEN_KEEPALIVE int lv_preset(const char* item) {
    return item && S().form.ChoosePreset(item) ? 1 : 0;
}

// What the form holds, as JSON: each box's text, colour (the form's value,
// $00BBGGRR or a system colour), background on
// a light and on a dark screen (null: the box colour of the page), spoken
// name and state, and the bold state of the two labels.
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
        out += std::to_string(static_cast<std::uint32_t>(edit->Color()));
        for (const bool dark : {false, true}) {
            out += dark ? ",\"dark\":" : ",\"light\":";
            const std::optional<Rgb> rgb = BoxBackground(edit->Color(), dark);
            out += rgb ? "[" + std::to_string(rgb->red) + ',' + std::to_string(rgb->green) + ',' +
                             std::to_string(rgb->blue) + ']'
                       : std::string("null");
        }
        out += ",\"state\":";
        AppendJsonString(out, s.speech.StateOf(*edit));
        out += ",\"name\":";
        AppendJsonString(out, s.speech.AccessibleName(*edit));
        out += '}';
    }
    out += R"(},"bold":{"LabelDistanz":)";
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
        out += "{\"caption\":";
        AppendJsonString(out, FaultCaption(kind, programFile ? programFile : ""));
        out += ",\"text\":";
        AppendJsonString(out, FaultBoxText(kind, Tr(kMessages, FaultMessage(kind))));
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

// What a screen reader is told once the user has paused (the page waits
// lv_announce_pause() milliseconds after the last change): the values that
// changed; of the focused box only a new state.
EMSCRIPTEN_KEEPALIVE const char* lv_announcement(const char* focused) {
    const TEdit* edit = Edit(focused);
    return Return(S().speech.Changes(edit));
}

EMSCRIPTEN_KEEPALIVE int lv_announce_pause() {
    return kAnnouncePauseMs;
}

// The key that reads every result out: what to say.
EMSCRIPTEN_KEEPALIVE const char* lv_read_results() {
    return Return(S().speech.ReadResults());
}

// The key that copies every result: {"clipboard": ..., "said": ...}; the
// clipboard text is empty when no result shows.
EMSCRIPTEN_KEEPALIVE const char* lv_copy_results() {
    const Speech::Copy copy = S().speech.CopyResults();
    std::string out = "{\"clipboard\":";
    AppendJsonString(out, copy.clipboard);
    out += ",\"said\":";
    AppendJsonString(out, copy.said);
    out += '}';
    return Return(std::move(out));
}

// The whole number around a position of a box's text (UTF-16, as the page
// holds it): start * 65536 + end.
EMSCRIPTEN_KEEPALIVE int lv_whole_number(const char16_t* text, int length, int position) {
    const TextRange range = WholeNumberAt(Utf16(text, length), static_cast<std::size_t>(position < 0 ? 0 : position));
    return static_cast<int>(range.start * 65536 + range.end);
}

// What copying a result box puts on the clipboard: its selection, or its
// whole text when nothing is selected; as start * 65536 + end of the text.
EMSCRIPTEN_KEEPALIVE int lv_copied_range(const char16_t* text, int length, int start, int end) {
    const std::u16string whole = Utf16(text, length);
    const std::u16string copied = CopiedText(
        whole, TextRange{static_cast<std::size_t>(start < 0 ? 0 : start), static_cast<std::size_t>(end < 0 ? 0 : end)});
    const std::size_t from = copied.empty() ? 0 : whole.find(copied);
    return static_cast<int>(from * 65536 + from + copied.size());
}

// The window's description in the page's language, as JSON: the controls
// in creation order with kind, position, size, caption, tab order, enabled
// state, the box a label names and what a button does where its caption
// does not say it; the window's size and caption.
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
        if (c.kind == ControlKind::Button) {
            out += ",\"description\":";
            AppendJsonString(out, S().speech.ButtonDescription(c.name));
        }
        out += '}';
    }
    out += "]}";
    return Return(std::move(out));
}

// The preset menu in the page's language, as JSON: each format and item
// with its caption marked with its access key ("&Kleinbild": "&" before the
// key, "&&" for an "&" of the caption's own).
EMSCRIPTEN_KEEPALIVE const char* lv_presets() {
    std::string out = "[";
    AccessKeys formatKeys;
    bool firstFormat = true;
    for (const PresetFormat& format : PresetFormats()) {
        if (!firstFormat)
            out += ',';
        firstFormat = false;
        out += "{\"name\":";
        AppendJsonString(out, format.name);
        out += ",\"caption\":";
        AppendJsonString(out, formatKeys.Mark(Tr(kForm, format.caption)));
        out += ",\"items\":[";
        AccessKeys itemKeys;
        bool firstItem = true;
        for (const PresetItem& item : format.items) {
            if (!firstItem)
                out += ',';
            firstItem = false;
            out += "{\"name\":";
            AppendJsonString(out, item.name);
            out += ",\"caption\":";
            AppendJsonString(out, itemKeys.Mark(Tr(kForm, item.caption)));
            out += '}';
        }
        out += "]}";
    }
    out += ']';
    return Return(std::move(out));
}

// The module codes a start tries, in order, as JSON: from the stored choice
// and the browser's first language (a tag such as "en-US").
EMSCRIPTEN_KEEPALIVE const char* lv_module_codes(const char* stored, const char* browserLanguage) {
    std::string out = "[";
    const std::string abbreviation = LanguageAbbreviation(LocaleName(browserLanguage ? browserLanguage : ""));
    for (const std::string& code : ModuleCodes(stored ? stored : "", abbreviation)) {
        if (out.size() > 1)
            out += ',';
        AppendJsonString(out, code);
    }
    out += ']';
    return Return(std::move(out));
}

// The file of a language module beside the page, as beside a program file
// named "lumivar": "lumivar.ENU".
EMSCRIPTEN_KEEPALIVE const char* lv_module_file(const char* code) {
    return Return(LanguageModulePath<char>("lumivar", code ? code : "", kPosixSeparators));
}

// What the language button with this caption stores: a code, or "" for
// none (the stored choice is removed). `goodModules` lists the codes whose
// modules the page found whole ("EN,ENU").
EMSCRIPTEN_KEEPALIVE const char* lv_language_choice(const char* caption, const char* browserLanguage,
                                                    const char* goodModules) {
    const std::vector<std::string> good = Codes(goodModules ? goodModules : "");
    const std::string abbreviation = LanguageAbbreviation(LocaleName(browserLanguage ? browserLanguage : ""));
    const std::optional<std::string> choice =
        LanguageChoice(caption ? caption : "", abbreviation, [&good](std::string_view code) {
            return std::find(good.begin(), good.end(), code) != good.end();
        });
    return Return(choice.value_or(""));
}

// The code the language button with this caption asks for.
EMSCRIPTEN_KEEPALIVE const char* lv_chosen_language(const char* caption) {
    return Return(std::string(ChosenLanguage(caption ? caption : "")));
}

// The codes of the English modules the page carries, as a JSON list: those
// an English browser tries, which include the stored English choice.
EMSCRIPTEN_KEEPALIVE const char* lv_english_modules() {
    std::string out = "[";
    for (const std::string& code : ModuleCodes("", ChosenLanguage("English"))) {
        if (out.size() > 1)
            out += ',';
        AppendJsonString(out, code);
    }
    out += ']';
    return Return(std::move(out));
}

} // extern "C"
