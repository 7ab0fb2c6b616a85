// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
#include "model.h"

namespace lumivar {

// Applies changes to the model's controls, storing the new value before the observer hears of it,
// with program writes sharing the user's path.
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
    // Comes last, so a handler that reads this box or writes others already finds the new text.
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
    fontName_.assign(name);
}

void TLabel::SetBold(bool bold) {
    if (bold == bold_)
        return;
    bold_ = bold;
    if (observer_)
        observer_->BoldChanged(*this);
}

} // namespace lumivar
