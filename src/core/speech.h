// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// What a screen reader hears of the form, the same in every window: each
// box's spoken name with its unit in words, its state words, the
// announcement of the values that changed once the user pauses, and the
// results read out or copied all at once.
//
// Speech reads "[mm]" as brackets and may skip or misname the infinity sign:
// the names and values here are words. The texts are German; a window gives
// its translation of them (Translator). The window keeps the timer and the
// platform's calls: it asks Changes() once its pause has passed and says
// what it gets.
#pragma once

#include "form.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace lumivar {

// A German text of `context` in the window's language: the form's captions
// are of kFormName ("LumivarForm"), the spoken texts of kSpeechContext.
using Translator = std::function<std::string(std::string_view context, std::string_view german)>;

inline constexpr std::string_view kSpeechContext = "Speech";

// How long a window waits after the last change of the form before it asks
// Speech::Changes(): changed values are said once the user pauses, not at
// every key.
inline constexpr int kAnnouncePauseMs = 1000;

// The German texts themselves.
std::string Untranslated(std::string_view context, std::string_view german);

// How speech names a box: its accessible name (the caption's words first,
// then the unit in words), the short name and the unit word of an
// announcement ("Hyperfokale Distanz 10,883 Meter"). The unit is empty for
// the factor and the aperture; a name the form does not know is its own.
struct BoxSpeech {
    std::string name;
    std::string brief;
    std::string unit;
};

class Speech {
public:
    explicit Speech(const TLumivarForm& form, Translator translate = Untranslated);

    BoxSpeech NamesOf(std::string_view box) const;

    // What a button does where its caption does not tell it: the two
    // "Berechnen" buttons share their caption. Empty for the others.
    std::string ButtonDescription(std::string_view button) const;

    // A box's accessible name. While the far limit shows infinity the name
    // says so: a screen reader's flat review reads a text without a letter
    // or digit by the box's name.
    std::string AccessibleName(const TEdit& edit) const;

    // What a screen reader says of a box beyond its name and value: input,
    // result, derived or no solution; infinity; and whether it follows the
    // focal length (its label is bold). ", " between the words.
    std::string StateOf(const TEdit& edit) const;

    // "Hyperfokale Distanz 10,883 Meter", "Ferngrenze unendlich",
    // "Vergrößerung keine Lösung": the number with the decimal mark of the
    // window's language, which speech reads as one number.
    std::string SpokenValue(const TEdit& edit) const;

    // The announcement once the user has paused: the values that changed
    // since the last announcement, ", " between them, each said once. Of the
    // focused box (nullptr: none) only a new state is news, said as its
    // short name and state: the user hears what they type. An emptied box
    // says nothing, unless it has no solution. Empty when nothing is to be
    // said. What it returns counts as said.
    std::string Changes(const TEdit* focused);

    // Every box counts as said as it is now.
    void Remember();
    // The user typed into the box: its text needs no announcement, also
    // once they have left it; a new state of it still does.
    void TookUserEdit(const TEdit& edit);

    // The result boxes that show a value, read out ("name value unit" with
    // ", " between) and as text to copy (one "caption<TAB>value" line each,
    // the caption as the window shows it); empty when no result shows.
    std::string ResultsSpoken() const;
    std::string ResultsText() const;

    // The two keys for the results: what reading them out says, and what
    // copying them puts on the clipboard (nothing when no result shows) and
    // then says.
    std::string ReadResults() const;
    struct Copy {
        std::string clipboard;
        std::string said;
    };
    Copy CopyResults() const;

private:
    std::string Tr(std::string_view german) const { return translate_(kSpeechContext, german); }

    const TLumivarForm& form_;
    Translator translate_;
    // Text and state of each box when they were last said.
    std::map<const TEdit*, std::pair<std::string, std::string>> said_;
};

} // namespace lumivar
