// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// A language module's texts as the Win32 window reads them: each German text
// of the window or of a message with its translation.
//
// The form, one pair a line: the German text, a tab, the translation, a line
// feed. Inside a text a backslash escapes itself ("\\"), a line feed ("\n")
// and a tab ("\t"). The texts are UTF-8 without control characters. The
// catalogues are made from the English translation source at build time
// (cmake/catalogue-from-ts.cmake) and read from a module the program did not
// make: a catalogue that breaks any rule is rejected whole.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace lumivar {

class Catalogue {
public:
    // At most this many bytes are read as a catalogue.
    static constexpr std::size_t kMaxSize = 1 << 20;

    // The catalogue in `data`, or nothing when it breaks a rule: over
    // kMaxSize, not UTF-8, a control character (also one that turns the
    // text's direction), a line without exactly one
    // tab, an empty German text, a bad escape, or one German text twice.
    static std::optional<Catalogue> Parse(std::string_view data);

    // The translation of a German text, or nullptr when there is none.
    const std::string* Find(std::string_view german) const;
    // The translation, or the German text itself when there is none.
    std::string Translate(std::string_view german) const;

    std::size_t size() const { return texts_.size(); }

private:
    std::map<std::string, std::string, std::less<>> texts_;
};

// Whether a module's window catalogue translates every caption the window
// shows (its description's and the preset menu's) to a text that shows
// something, and the language button to another text than its German
// caption "English": that caption is what a press switches to, so with it
// the window could never come back to German.
bool TranslatesTheWindow(const Catalogue& form);

// Writes one pair as a catalogue line (the inverse of Parse's reading).
std::string CatalogueLine(std::string_view german, std::string_view translation);

// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool IsUtf8(std::string_view text);

} // namespace lumivar
