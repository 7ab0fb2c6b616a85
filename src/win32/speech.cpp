// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// TEMPORARY: the Linux window's words (see speech.h), until the core holds
// them.
#include "speech.h"

#include "formlayout.h"
#include "language/languagemodule.h"
#include "text.h"

#include <vector>

namespace lumivar::win32::speech {
namespace {

// The views own nothing. Table rows point at literals, but the row WordsOf makes up for an
// unlisted box points at the name it was given, so a Words must not outlive that name.
struct Words {
    std::string_view box, name, brief, unit;
};

// Looked up by box, which has to equal the edit's Name() exactly. The other columns are German
// texts passed through Say; an empty unit means the value is spoken without one.
constexpr Words kWords[] = {
    {"EditObjektGroesse", "Objektgröße in Millimetern", "Objektgröße", "Millimeter"},
    {"EditBildGroesse", "Bildgröße in Millimetern", "Bildgröße", "Millimeter"},
    {"EditBildwinkel", "Bildwinkel in Grad", "Bildwinkel", "Grad"},
    {"EditHyperfokaleDistanz", "Hyp. Entf. in Metern, hyperfokale Distanz", "Hyperfokale Distanz", "Meter"},
    {"EditMinDistanz", "Min Entf. in Metern, Nahgrenze der Schärfentiefe", "Nahgrenze", "Meter"},
    {"EditMaxDistanz", "Max. Entf. in Metern, Ferngrenze der Schärfentiefe", "Ferngrenze", "Meter"},
    {"EditDistanz", "Entfernung in Metern", "Entfernung", "Meter"},
    {"EditBrennweite", "Brennweite in Millimetern", "Brennweite", "Millimeter"},
    {"EditVergrFaktor", "Vergrößerung 1 zu", "Vergrößerung", ""},
    {"EditBlende", "Blende", "Blende", ""},
};

std::wstring Say(std::string_view german) {
    return german.empty() ? std::wstring() : MessageText(german);
}

// An unlisted box gets its own name back as name and brief. Callers compare with Name() to notice
// this and show the name untranslated.
Words WordsOf(std::string_view box) {
    for (const Words& words : kWords)
        if (words.box == box)
            return words;
    return {box, box, box, ""};
}

std::wstring Brief(const TEdit& edit) {
    const Words words = WordsOf(edit.Name());
    return words.brief == edit.Name() ? Widen(edit.Name()) : Say(words.brief);
}

// Only a disabled box qualifies. The same text in an enabled box adds no "unendlich" to name or
// state, though SpokenValue still says it.
bool AtInfinity(const TEdit& edit) {
    return !edit.Enabled() && edit.Text() == kInfinityText;
}

std::wstring Join(const std::vector<std::wstring>& parts, std::wstring_view between) {
    std::wstring out;
    for (const std::wstring& part : parts) {
        if (!out.empty())
            out += between;
        out += part;
    }
    return out;
}

// "Hyperfokale Distanz 10,883 Meter", "Ferngrenze unendlich", "Vergrößerung
// keine Lösung": the number with the decimal mark of the window's language.
std::wstring SpokenValue(const TEdit& edit) {
    const std::wstring brief = Brief(edit);
    // The colour decides before the text, so whatever the box still holds is not read out.
    if (edit.Color() == TColor::clNoSolution)
        return brief + L' ' + Say("keine Lösung");
    if (edit.Text() == kInfinityText)
        return brief + L' ' + Say("unendlich");
    std::wstring value = Widen(edit.Text());
    // The decimal mark is looked up like a word and kept as a string, so a translation may be
    // longer than one character. Each point is replaced by it: with a comma, "3.437" becomes
    // "3,437".
    const std::wstring mark = Say(",");
    std::wstring spoken;
    for (const wchar_t c : value)
        spoken += c == L'.' ? mark : std::wstring(1, c);
    std::wstring phrase = brief + L' ' + spoken;
    if (const Words words = WordsOf(edit.Name()); !words.unit.empty())
        phrase += L' ' + Say(words.unit);
    return phrase;
}

// A disabled box counts once it holds text, whatever its colour. Both result functions filter by
// this, so they come back empty in the same cases.
bool IsResult(const TEdit& edit) {
    return !edit.Enabled() && !edit.Text().empty();
}

} // namespace

std::wstring NameOf(const TLumivarForm&, const TEdit& edit) {
    const Words words = WordsOf(edit.Name());
    std::wstring name = words.name == edit.Name() ? Widen(edit.Name()) : Say(words.name);
    if (AtInfinity(edit))
        name += L", " + Say("unendlich");
    return name;
}

// Builds the state in a fixed order: colour, infinity, link to the focal length. Changes compares
// the finished string, so a difference in any part counts as a new state.
std::wstring StateOf(const TLumivarForm& form, const TEdit& edit) {
    std::vector<std::wstring> parts;
    switch (edit.Color()) {
    case TColor::clComputed:
        parts.push_back(Say("berechnet"));
        break;
    case TColor::clNoSolution:
        parts.push_back(Say("keine Lösung"));
        break;
    case TColor::clWhite:
    case TColor::clWindow:
        parts.push_back(edit.Enabled() ? Say("Eingabe") : Say("Ergebnis"));
        break;
    }
    if (AtInfinity(edit))
        parts.push_back(Say("unendlich"));
    // The bold label: of distance and factor, the one a new focal length
    // derives again.
    for (const TLabel* label : {&form.LabelDistanz, &form.LabelFaktor}) {
        const ControlLayout* control = FindControl(label->Name());
        if (label->Bold() && control && control->buddy == edit.Name())
            parts.push_back(Say("folgt der Brennweite"));
    }
    return Join(parts, L", ");
}

std::wstring ButtonDescription(std::string_view button) {
    if (button == "ButtonRechneDistanz")
        return Say("Berechnet die Entfernung aus Vergrößerung und Brennweite");
    if (button == "ButtonRechneVergr")
        return Say("Berechnet die Vergrößerung aus Entfernung und Brennweite, sonst aus Objekt- und Bildgröße");
    return {};
}

std::wstring ResultsAsText(const TLumivarForm& form) {
    std::vector<std::wstring> lines;
    for (const TEdit* edit : form.Edits()) {
        if (!IsResult(*edit))
            continue;
        // Taken from the layout label whose buddy is this box. With several the last wins, with
        // none the line starts at the tab. Unlike the spoken form, the value keeps its decimal
        // point.
        std::wstring caption;
        for (const ControlLayout& control : FormLayout())
            if (control.kind == ControlKind::Label && control.buddy == edit->Name())
                caption = WindowText(control.caption);
        lines.push_back(caption + L'\t' + Widen(edit->Text()));
    }
    return Join(lines, L"\n");
}

std::wstring ResultsSpoken(const TLumivarForm& form) {
    std::vector<std::wstring> phrases;
    for (const TEdit* edit : form.Edits())
        if (IsResult(*edit))
            phrases.push_back(SpokenValue(*edit));
    return Join(phrases, L", ");
}

std::wstring NoResults() {
    return Say("Keine Ergebnisse");
}

std::wstring ResultsCopied() {
    return Say("Ergebnisse kopiert");
}

// Entries are keyed by the box's address, so they serve only the form object they were taken from.
void Announcements::Remember(const TLumivarForm& form) {
    for (const TEdit* edit : form.Edits())
        told_[edit] = Told{edit->Text(), StateOf(form, *edit)};
}

// Replaces the text alone and leaves the old state, so that Changes can still find a state the
// typing brought about.
void Announcements::UserEdited(const TEdit& edit) {
    told_[&edit].text = edit.Text();
}

std::wstring Announcements::Changes(const TLumivarForm& form, const TEdit* focused) {
    std::vector<std::wstring> phrases;
    for (const TEdit* edit : form.Edits()) {
        const std::wstring state = StateOf(form, *edit);
        const Told& before = told_[edit];
        if (before.text == edit->Text() && before.state == state)
            continue;
        if (edit == focused) {
            // The user hears what they type; of their own box only a new
            // state ("keine Lösung") is news.
            if (before.state != state)
                phrases.push_back(Brief(*edit) + L' ' + state);
        } else if (!edit->Text().empty() || edit->Color() == TColor::clNoSolution) {
            // An emptied box says nothing unless its colour is clNoSolution, which SpokenValue can
            // voice without text.
            phrases.push_back(SpokenValue(*edit));
        }
    }
    // Runs after the loop and covers the silent boxes too, so that a change passed over here does
    // not come up at the next call.
    Remember(form);
    return Join(phrases, L", ");
}

} // namespace lumivar::win32::speech
