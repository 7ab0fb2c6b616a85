// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// The plain model of the window's controls that the form logic is written
// against: edit boxes with their write semantics, and the two labels whose
// bold state marks the derived box of the pair distance/factor.
//
// The model knows nothing of widgets. A window binds to it through
// FormObserver, which hears of every change of a text, colour or bold state
// as it happens, without polling and without re-entering the logic.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace lumivar {

// The background colours the form logic gives its boxes. The values are the
// colours as the form stores them: $00BBGGRR for an RGB value, or a system
// colour with $80 in the high byte and its index in the low byte.
enum class TColor : std::uint32_t {
    clComputed = 0x00AAFFAA,   // light green: just derived
    clNoSolution = 0x00AAAAFF, // light red: no factor exists
    clWhite = 0x00FFFFFF,      // given by the user, or cleared
    clWindow = 0x80000005,     // the system's window background
};

inline constexpr TColor clComputed = TColor::clComputed;
inline constexpr TColor clNoSolution = TColor::clNoSolution;
inline constexpr TColor clWhite = TColor::clWhite;
inline constexpr TColor clWindow = TColor::clWindow;

// The window's font, and the one the far limit switches to for infinity. A
// window needs neither: the infinity sign is Unicode (kInfinityText), which
// the window's own font shows, so no observer hears of the switch.
inline constexpr std::string_view kWindowFontName = "MS Sans Serif";
inline constexpr std::string_view kSymbolFontName = "Symbol";

// The far limit's text for an infinite distance: U+221E in UTF-8.
inline constexpr std::string_view kInfinityText = "\xE2\x88\x9E";

class TEdit;
class TLabel;

// Everything a window needs to mirror the model. Called synchronously from
// inside the logic; an implementation must not write back into the model.
class FormObserver {
public:
    virtual ~FormObserver() = default;
    virtual void TextChanged(const TEdit& edit) = 0;
    virtual void ColorChanged(const TEdit& edit) = 0;
    virtual void BoldChanged(const TLabel& label) = 0;
};

class TObject {
public:
    explicit TObject(std::string_view name) : name_(name) {}
    virtual ~TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;

    // The component name, e.g. "EditDistanz".
    std::string_view Name() const { return name_; }

private:
    std::string_view name_; // always a string literal
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

// A single-line edit box.
//
// Assigning a text equal to the current one (byte for byte) does nothing.
// Any other text replaces the current one, and the box's OnChange then runs
// with the box as Sender before the assignment returns; handlers may write
// other boxes, so change events nest.
class TEdit : public TObject {
public:
    TEdit(std::string_view name, bool enabled) : TObject(name), enabled_(enabled) {}

    const std::string& Text() const { return text_; }
    void SetText(std::string_view text);

    // An edit by the user (typing, deleting, pasting, cutting, undo): the
    // text is replaced and OnChange runs, even when the new text equals the
    // old one (a selection pasted over with the same text is still an edit).
    void UserChange(std::string_view text);

    TColor Color() const { return color_; }
    void SetColor(TColor color); // no event; observers hear of real changes only

    // The write guard: 1 while the logic itself writes the box.
    std::int32_t Tag = 0;

    // False for the four result boxes: the user cannot focus or type into
    // them; program writes still work.
    bool Enabled() const { return enabled_; }

    // The box's font: the far limit takes kSymbolFontName while it shows
    // infinity and kWindowFontName again with a finite limit.
    const std::string& FontName() const { return fontName_; }
    void SetFontName(std::string_view name);

    TNotifyEvent OnChange;

    void SetObserver(FormObserver* observer) { observer_ = observer; }

private:
    std::string text_;
    std::string fontName_{kWindowFontName};
    TColor color_ = clWindow;
    bool enabled_;
    FormObserver* observer_ = nullptr;
};

// A label whose only changing property is its bold style.
class TLabel : public TObject {
public:
    using TObject::TObject;

    bool Bold() const { return bold_; }
    void SetBold(bool bold);

    void SetObserver(FormObserver* observer) { observer_ = observer; }

private:
    bool bold_ = false;
    FormObserver* observer_ = nullptr;
};

} // namespace lumivar
