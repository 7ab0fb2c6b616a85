// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
#include "speech.h"

#include "formlayout.h"

#include <array>

// Marks the texts for Qt Linguist (the English source i18n/lumivar_en.ts).
#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(context, text) text
#endif

namespace lumivar {

namespace {

// One row for each known box. The three texts are the German source strings, translated at lookup
// rather than here. The unit is tested through its first character, so a box without a unit needs
// "" and not a null pointer.
struct Names {
    std::string_view box;
    const char* name;
    const char* brief;
    const char* unit;
};

constexpr std::array kNames{
    Names{"EditObjektGroesse", QT_TRANSLATE_NOOP("Speech", "Objektgröße in Millimetern"),
          QT_TRANSLATE_NOOP("Speech", "Objektgröße"), QT_TRANSLATE_NOOP("Speech", "Millimeter")},
    Names{"EditBildGroesse", QT_TRANSLATE_NOOP("Speech", "Bildgröße in Millimetern"),
          QT_TRANSLATE_NOOP("Speech", "Bildgröße"), QT_TRANSLATE_NOOP("Speech", "Millimeter")},
    Names{"EditBildwinkel", QT_TRANSLATE_NOOP("Speech", "Bildwinkel in Grad"),
          QT_TRANSLATE_NOOP("Speech", "Bildwinkel"), QT_TRANSLATE_NOOP("Speech", "Grad")},
    Names{"EditHyperfokaleDistanz", QT_TRANSLATE_NOOP("Speech", "Hyp. Entf. in Metern, hyperfokale Distanz"),
          QT_TRANSLATE_NOOP("Speech", "Hyperfokale Distanz"), QT_TRANSLATE_NOOP("Speech", "Meter")},
    Names{"EditMinDistanz", QT_TRANSLATE_NOOP("Speech", "Min Entf. in Metern, Nahgrenze der Schärfentiefe"),
          QT_TRANSLATE_NOOP("Speech", "Nahgrenze"), QT_TRANSLATE_NOOP("Speech", "Meter")},
    Names{"EditMaxDistanz", QT_TRANSLATE_NOOP("Speech", "Max. Entf. in Metern, Ferngrenze der Schärfentiefe"),
          QT_TRANSLATE_NOOP("Speech", "Ferngrenze"), QT_TRANSLATE_NOOP("Speech", "Meter")},
    Names{"EditDistanz", QT_TRANSLATE_NOOP("Speech", "Entfernung in Metern"), QT_TRANSLATE_NOOP("Speech", "Entfernung"),
          QT_TRANSLATE_NOOP("Speech", "Meter")},
    Names{"EditBrennweite", QT_TRANSLATE_NOOP("Speech", "Brennweite in Millimetern"),
          QT_TRANSLATE_NOOP("Speech", "Brennweite"), QT_TRANSLATE_NOOP("Speech", "Millimeter")},
    Names{"EditVergrFaktor", QT_TRANSLATE_NOOP("Speech", "Vergrößerung 1 zu"),
          QT_TRANSLATE_NOOP("Speech", "Vergrößerung"), ""},
    Names{"EditBlende", QT_TRANSLATE_NOOP("Speech", "Blende"), QT_TRANSLATE_NOOP("Speech", "Blende"), ""},
};

// Matched against the component name in ButtonDescription; a button without a row gets an empty
// description.
constexpr std::array<std::pair<const char*, const char*>, 2> kButtonDescriptions{{
    {"ButtonRechneDistanz", QT_TRANSLATE_NOOP("Speech", "Berechnet die Entfernung aus Vergrößerung und Brennweite")},
    {"ButtonRechneVergr",
     QT_TRANSLATE_NOOP("Speech",
                       "Berechnet die Vergrößerung aus Entfernung und Brennweite, sonst aus Objekt- und Bildgröße")},
}};

constexpr const char* kComputedWord = QT_TRANSLATE_NOOP("Speech", "berechnet");
constexpr const char* kNoSolutionWord = QT_TRANSLATE_NOOP("Speech", "keine Lösung");
constexpr const char* kInputWord = QT_TRANSLATE_NOOP("Speech", "Eingabe");
constexpr const char* kResultWord = QT_TRANSLATE_NOOP("Speech", "Ergebnis");
constexpr const char* kInfinityWord = QT_TRANSLATE_NOOP("Speech", "unendlich");
constexpr const char* kFollowsWord = QT_TRANSLATE_NOOP("Speech", "folgt der Brennweite");
constexpr const char* kNoResults = QT_TRANSLATE_NOOP("Speech", "Keine Ergebnisse");
constexpr const char* kResultsCopied = QT_TRANSLATE_NOOP("Speech", "Ergebnisse kopiert");
//: The decimal mark speech reads in a number of the window.
constexpr const char* kDecimalMark = QT_TRANSLATE_NOOP("Speech", ",");

// The separator goes in only when the list already holds something, so callers need not know
// whether theirs is the first item. An empty item after others would still leave its separator
// behind.
void Append(std::string& list, std::string_view separator, std::string_view item) {
    if (!list.empty())
        list += separator;
    list += item;
}

// The text alone is not enough: an enabled box holding the same text is the user's input and does
// not count here.
bool ShowsInfinity(const TEdit& edit) {
    return !edit.Enabled() && edit.Text() == kInfinityText;
}

} // namespace

std::string Untranslated(std::string_view, std::string_view german) {
    return std::string(german);
}

// An empty translator is replaced before anything is worded, because ResultsText calls it without
// a test. The snapshot at the end makes the form's present contents the baseline, so the first
// Changes does not read out the whole window.
Speech::Speech(const TLumivarForm& form, Translator translate) : form_(form), translate_(std::move(translate)) {
    if (!translate_)
        translate_ = Untranslated;
    Remember();
}

std::string Speech::ButtonDescription(std::string_view button) const {
    for (const auto& [name, description] : kButtonDescriptions)
        if (button == name)
            return Tr(description);
    return {};
}

// A box without a row is called by its component name and has no unit. The empty unit skips
// translation, and SpokenValue relies on it staying empty.
BoxSpeech Speech::NamesOf(std::string_view box) const {
    for (const Names& names : kNames)
        if (names.box == box)
            return {Tr(names.name), Tr(names.brief), *names.unit ? Tr(names.unit) : std::string()};
    return {std::string(box), std::string(box), {}};
}

std::string Speech::AccessibleName(const TEdit& edit) const {
    std::string name = NamesOf(edit.Name()).name;
    if (ShowsInfinity(edit))
        name += ", " + Tr(kInfinityWord);
    return name;
}

// Joins up to three kinds of words: the one for the colour, then infinity, then the focal length
// note. In German a disabled white box showing the infinity text gives "Ergebnis, unendlich".
// Changes compares this string, so any difference in wording counts as a change of state.
std::string Speech::StateOf(const TEdit& edit) const {
    std::string state;
    switch (edit.Color()) {
    case TColor::clComputed:
        state = Tr(kComputedWord);
        break;
    case TColor::clNoSolution:
        state = Tr(kNoSolutionWord);
        break;
    // Neither background colour tells input from result, so Enabled decides.
    case TColor::clWhite:
    case TColor::clWindow:
        state = Tr(edit.Enabled() ? kInputWord : kResultWord);
        break;
    }
    if (ShowsInfinity(edit))
        Append(state, ", ", Tr(kInfinityWord));
    // The bold label: of distance and factor, the one a new focal length
    // derives again.
    for (const TLabel* label : form_.Labels()) {
        // A label may have no entry in the layout, hence the null test. The buddy is what ties a
        // label to its box.
        const ControlLayout* control = FindControl(label->Name());
        if (label->Bold() && control && control->buddy == edit.Name())
            Append(state, ", ", Tr(kFollowsWord));
    }
    return state;
}

// With the German texts, "12.50" in EditDistanz becomes "Entfernung 12,50 Meter". The colour is
// tested first, so a box without a solution is announced as such whatever its text. Changes and
// ResultsSpoken pass no other box with empty text, which would give a name and unit with no number
// between.
std::string Speech::SpokenValue(const TEdit& edit) const {
    const BoxSpeech names = NamesOf(edit.Name());
    if (edit.Color() == TColor::clNoSolution)
        return names.brief + ' ' + Tr(kNoSolutionWord);
    if (edit.Text() == kInfinityText)
        return names.brief + ' ' + Tr(kInfinityWord);
    const std::string mark = Tr(kDecimalMark);
    std::string phrase = names.brief + ' ';
    for (const char c : edit.Text()) {
        if (c == '.')
            phrase += mark;
        else
            phrase += c;
    }
    if (!names.unit.empty())
        phrase += ' ' + names.unit;
    return phrase;
}

// Compares each box with what was last remembered. The focused box reports only a changed state,
// not its new text; any other box reports its value, even when just its state changed. A box that
// became empty is passed over silently unless its colour says there is no solution.
std::string Speech::Changes(const TEdit* focused) {
    std::string message;
    for (const TEdit* edit : form_.Edits()) {
        std::pair<std::string, std::string> now{edit->Text(), StateOf(*edit)};
        const auto& before = said_[edit];
        if (now == before)
            continue;
        if (edit == focused) {
            if (before.second != now.second)
                Append(message, ", ", NamesOf(edit->Name()).brief + ' ' + now.second);
        } else if (!edit->Text().empty() || edit->Color() == TColor::clNoSolution) {
            Append(message, ", ", SpokenValue(*edit));
        }
    }
    // Must follow the loop, which needs the old values. It also records the boxes that were passed
    // over, so a second call on an unchanged form returns an empty message.
    Remember();
    return message;
}

void Speech::Remember() {
    for (const TEdit* edit : form_.Edits())
        said_[edit] = {edit->Text(), StateOf(*edit)};
}

// Only the text is updated. Had the edit also altered the box's state, the old state is still
// remembered and the next Changes reports it.
void Speech::TookUserEdit(const TEdit& edit) {
    said_[&edit].first = edit.Text();
}

// A disabled box with text counts as a result. Unlike in Changes, an empty box coloured for no
// solution is left out.
std::string Speech::ResultsSpoken() const {
    std::string phrases;
    for (const TEdit* edit : form_.Edits())
        if (!edit->Enabled() && !edit->Text().empty())
            Append(phrases, ", ", SpokenValue(*edit));
    return phrases;
}

// One line per result, caption and text parted by a tab, with no newline after the last. The text
// is copied as the box shows it, without the spoken decimal mark.
std::string Speech::ResultsText() const {
    std::string lines;
    for (const TEdit* edit : form_.Edits()) {
        if (edit->Enabled() || edit->Text().empty())
            continue;
        std::string caption;
        // The search runs on after a match, so the last label with this buddy gives the caption.
        // Without one the line starts with the tab.
        for (const ControlLayout& control : FormLayout())
            if (control.kind == ControlKind::Label && control.buddy == edit->Name())
                caption = translate_(kFormName, control.caption);
        Append(lines, "\n", caption + '\t' + edit->Text());
    }
    return lines;
}

std::string Speech::ReadResults() const {
    const std::string results = ResultsSpoken();
    return results.empty() ? Tr(kNoResults) : results;
}

// An empty first member tells the caller that there is nothing to copy; the second is the message
// to speak in either case.
Speech::Copy Speech::CopyResults() const {
    std::string results = ResultsText();
    if (results.empty())
        return {{}, Tr(kNoResults)};
    return {std::move(results), Tr(kResultsCopied)};
}

} // namespace lumivar
