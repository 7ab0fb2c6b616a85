// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
#include "formlayout.h"

#include <array>

// Marks the captions for Qt Linguist, which reads this file for the English
// language module: the Qt window translates them in the context of the
// form's name. The core itself stays free of Qt.
#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(context, text) text
#endif

namespace lumivar {
namespace {

using enum ControlKind;

// Holds the calculator window's layout as one compile-time table and hands it out whole or by
// component name. FormLayout gives a window the rows in creation order, and FindControl searches
// the same rows, so both answer from one constant source. Rows refer to each other by text: a
// label's buddy has to match the name of a box row exactly, as "EditBlende" does for Label3.
// Without Qt the translation macro leaves the plain German literal, so captions come out
// untranslated. Everything fits the 530 by 239 client area: ButtonNeustart ends at 448 + 75 = 523
// across and 208 + 25 = 233 down.
constexpr std::array kControls{
    ControlLayout{"Label4", Label, 8, 24, 83, 13, QT_TRANSLATE_NOOP("LumivarForm", "Objektgröße [mm]"), -1, true,
                  "EditObjektGroesse"},
    ControlLayout{"EditObjektGroesse", Edit, 96, 24, 121, 21, "", 0, true, ""},
    ControlLayout{"Label5", Label, 8, 56, 69, 13, QT_TRANSLATE_NOOP("LumivarForm", "Bildgröße [mm]"), -1, true,
                  "EditBildGroesse"},
    ControlLayout{"EditBildGroesse", Edit, 96, 56, 121, 21, "", 1, true, ""},
    ControlLayout{"LabelDistanz", Label, 232, 24, 69, 13, QT_TRANSLATE_NOOP("LumivarForm", "Entfernung [m]"), -1, true,
                  "EditDistanz"},
    ControlLayout{"EditDistanz", Edit, 320, 24, 121, 21, "", 2, true, ""},
    ControlLayout{"Label2", Label, 232, 56, 78, 13, QT_TRANSLATE_NOOP("LumivarForm", "Brennweite [mm]"), -1, true,
                  "EditBrennweite"},
    ControlLayout{"EditBrennweite", Edit, 320, 56, 121, 21, "", 3, true, ""},
    ControlLayout{"LabelFaktor", Label, 232, 88, 64, 13, QT_TRANSLATE_NOOP("LumivarForm", "Vergrößerung"), -1, true,
                  "EditVergrFaktor"},
    ControlLayout{"EditVergrFaktor", Edit, 320, 88, 121, 21, "", 4, true, ""},
    ControlLayout{"Label3", Label, 232, 120, 33, 13, QT_TRANSLATE_NOOP("LumivarForm", "Blende"), -1, true,
                  "EditBlende"},
    ControlLayout{"EditBlende", Edit, 320, 120, 121, 21, "", 5, true, ""},
    ControlLayout{"ButtonRechneDistanz", Button, 448, 24, 75, 25, QT_TRANSLATE_NOOP("LumivarForm", "Berechnen"), 6,
                  true, ""},
    ControlLayout{"ButtonRechneVergr", Button, 448, 88, 75, 25, QT_TRANSLATE_NOOP("LumivarForm", "Berechnen"), 7, true,
                  ""},
    ControlLayout{"ButtonLanguage", Button, 8, 208, 75, 25, QT_TRANSLATE_NOOP("LumivarForm", "English"), 8, true, ""},
    ControlLayout{"ButtonNeustart", Button, 448, 208, 75, 25, QT_TRANSLATE_NOOP("LumivarForm", "Neustart"), 9, true,
                  ""},
    ControlLayout{"Label7", Label, 8, 88, 47, 13, QT_TRANSLATE_NOOP("LumivarForm", "Bildwinkel"), -1, true,
                  "EditBildwinkel"},
    ControlLayout{"EditBildwinkel", Edit, 96, 88, 121, 21, "", 10, false, ""},
    ControlLayout{"Label1", Label, 8, 120, 64, 13, QT_TRANSLATE_NOOP("LumivarForm", "Hyp. Entf. [m]"), -1, true,
                  "EditHyperfokaleDistanz"},
    ControlLayout{"EditHyperfokaleDistanz", Edit, 96, 120, 121, 21, "", 11, false, ""},
    ControlLayout{"Label8", Label, 8, 152, 59, 13, QT_TRANSLATE_NOOP("LumivarForm", "Min Entf. [m]"), -1, true,
                  "EditMinDistanz"},
    ControlLayout{"EditMinDistanz", Edit, 96, 152, 121, 21, "", 12, false, ""},
    ControlLayout{"Label9", Label, 232, 152, 65, 13, QT_TRANSLATE_NOOP("LumivarForm", "Max. Entf. [m]"), -1, true,
                  "EditMaxDistanz"},
    ControlLayout{"EditMaxDistanz", Edit, 320, 152, 121, 21, "", 13, false, ""},
    ControlLayout{"Label6", Label, 8, 184, 463, 13,
                  QT_TRANSLATE_NOOP("LumivarForm",
                                    "KB: 24mm * 36mm,   APS: 15,8mm * 23,6mm,   1/1,7\": 5,7mm * 7,6mm,   "
                                    "1/1,8\": 5,32mm * 7,18mm"),
                  -1, true, ""},
};

} // namespace

// The title, translated like the captions.
static_assert(kFormCaption == QT_TRANSLATE_NOOP("LumivarForm", "Lumivar"));

// The span views the static table without copying it, so it stays valid for the whole run and
// callers can keep it. Row order matters to them, because it is the order in which controls are
// created.
std::span<const ControlLayout> FormLayout() {
    return kControls;
}

// A linear search by exact, case-sensitive name; the first match wins, so names must stay unique.
// "EditBlende" is found at the twelfth row, with tab order 5. Captions would not do as a key,
// since two buttons share "Berechnen".
const ControlLayout* FindControl(std::string_view name) {
    for (const ControlLayout& control : kControls)
        if (control.name == name)
            return &control;
    // An empty or misspelt name ends here too, so callers need to check before using the result.
    return nullptr;
}

} // namespace lumivar
