// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
#include "model.h"

namespace lumivar {

// Each setter stores a new value first and then tells the observer, if one is attached; a repeated
// value is not reported. Only a box's text goes on to run OnChange: SetText drops an equal text
// and passes any other to UserChange.
std::string ColorName(TColor color) {
    switch (color) {
    case TColor::clComputed:
        return "clComputed";
    case TColor::clNoSolution:
        return "clNoSolution";
    case TColor::clWhite:
        return "clWhite";
    case TColor::clWindow:
        return "clWindow";
    }
    return "?";
}

void TEdit::SetText(std::string_view text) {
    if (text != text_)
        UserChange(text);
}

void TEdit::UserChange(std::string_view text) {
    if (text != text_) {
        text_.assign(text);
        if (observer_)
            observer_->TextChanged(*this);
    }
    // Comes after the observer call, so when a handler writes this box again, the window hears of
    // the two texts in order.
    if (OnChange)
        OnChange(this);
}

void TEdit::SetColor(TColor color) {
    if (color == color_)
        return;
    color_ = color;
    if (observer_)
        observer_->ColorChanged(*this);
}

void TEdit::SetFontName(std::string_view name) {
    if (name == fontName_)
        return;
    fontName_.assign(name);
    if (observer_)
        observer_->FontChanged(*this);
}

void TLabel::SetBold(bool bold) {
    if (bold == bold_)
        return;
    bold_ = bold;
    if (observer_)
        observer_->BoldChanged(*this);
}

} // namespace lumivar
