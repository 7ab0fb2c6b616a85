// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
#include "presets.h"

// Marks the captions for Qt Linguist, which reads this file for the English
// language module; the core itself stays free of Qt.
#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(context, text) text
#endif

namespace lumivar {
namespace {

// Holds the table behind the image-size menu and serves it in two ways: PresetFormats exposes all
// of it for building the menu, FindPreset looks up a single entry by component name. Both refer
// straight into this constant array, so callers own nothing and must not free what they get. A
// caption has a decimal comma for the reader, but the text beside it needs the full stop that
// ReadNumber expects: "Breite (6,16mm)" goes with "6.16". The captions are stored in German; a
// window showing another language has to translate them itself, under the context "PopupMenu1".
constexpr std::array<PresetFormat, 8> kFormats{{
    {"N1231",
     QT_TRANSLATE_NOOP("PopupMenu1", "1/2,3\""),
     {{{"Breite616mm", QT_TRANSLATE_NOOP("PopupMenu1", "Breite (6,16mm)"), "6.16"},
       {"Hhe462mm", QT_TRANSLATE_NOOP("PopupMenu1", "Höhe (4,62mm)"), "4.62"},
       {"Diagonale77mm", QT_TRANSLATE_NOOP("PopupMenu1", "Diagonale (7,7mm)"), "7.7"}}}},
    {"N1171",
     QT_TRANSLATE_NOOP("PopupMenu1", "1/1,8 \""),
     {{{"Breite718mm", QT_TRANSLATE_NOOP("PopupMenu1", "Breite (7,18mm)"), "7.18"},
       {"Hhe532mm", QT_TRANSLATE_NOOP("PopupMenu1", "Höhe (5,32mm)"), "5.32"},
       {"Diagonale893mm", QT_TRANSLATE_NOOP("PopupMenu1", "Diagonale (8,93mm)"), "8.93"}}}},
    {"N1172",
     QT_TRANSLATE_NOOP("PopupMenu1", "1/1,7 \""),
     {{{"Breite76mm", QT_TRANSLATE_NOOP("PopupMenu1", "Breite (7,6mm)"), "7.6"},
       {"Hhe57mm", QT_TRANSLATE_NOOP("PopupMenu1", "Höhe (5,7mm)"), "5.7"},
       {"Diagonale95mm", QT_TRANSLATE_NOOP("PopupMenu1", "Diagonale (9,5mm)"), "9.5"}}}},
    {"SamsungA551",
     QT_TRANSLATE_NOOP("PopupMenu1", "Samsung A55"),
     {{{"Breite816mm1", QT_TRANSLATE_NOOP("PopupMenu1", "Breite (8,16mm)"), "8.16"},
       {"Hhe612mm1", QT_TRANSLATE_NOOP("PopupMenu1", "Höhe (6,12mm)"), "6.12"},
       {"Diagonale1012mm1", QT_TRANSLATE_NOOP("PopupMenu1", "Diagonale (10,12mm)"), "10.12"}}}},
    {"Nikon11",
     QT_TRANSLATE_NOOP("PopupMenu1", "Nikon-1"),
     {{{"Breite132mm", QT_TRANSLATE_NOOP("PopupMenu1", "Breite (13,2mm)"), "13.2"},
       {"Hhe88mm", QT_TRANSLATE_NOOP("PopupMenu1", "Höhe (8,8mm)"), "8.8"},
       {"Diagonale1586mm", QT_TRANSLATE_NOOP("PopupMenu1", "Diagonale (15,86mm)"), "15.86"}}}},
    {"MicroFourThirds1",
     QT_TRANSLATE_NOOP("PopupMenu1", "(Micro) Four Thirds"),
     {{{"Breite1731mm", QT_TRANSLATE_NOOP("PopupMenu1", "Breite (17,31mm)"), "17.31"},
       {"Hhe1298mm", QT_TRANSLATE_NOOP("PopupMenu1", "Höhe (12,98mm)"), "12.98"},
       {"Diagonale2163mm", QT_TRANSLATE_NOOP("PopupMenu1", "Diagonale (21,63mm)"), "21.63"}}}},
    {"APSNikon1",
     QT_TRANSLATE_NOOP("PopupMenu1", "APS (Nikon)"),
     {{{"Breite236mm", QT_TRANSLATE_NOOP("PopupMenu1", "Breite (23,6mm)"), "23.6"},
       {"Hhe158mm", QT_TRANSLATE_NOOP("PopupMenu1", "Höhe (15,8mm)"), "15.8"},
       {"Diagonale284mm", QT_TRANSLATE_NOOP("PopupMenu1", "Diagonale (28,4mm)"), "28.4"}}}},
    {"Kleinbild1",
     QT_TRANSLATE_NOOP("PopupMenu1", "Kleinbild"),
     {{{"Breite36mm", QT_TRANSLATE_NOOP("PopupMenu1", "Breite (36mm)"), "36"},
       {"Hhe24mm", QT_TRANSLATE_NOOP("PopupMenu1", "Höhe (24mm)"), "24"},
       {"Diagonale4327mm", QT_TRANSLATE_NOOP("PopupMenu1", "Diagonale (43,27mm)"), "43.27"}}}},
}};

} // namespace

// The span is a view of the static array, so it stays valid for the whole run, and reordering the
// rows there reorders what callers see.
std::span<const PresetFormat> PresetFormats() {
    return kFormats;
}

// Searches the entries, not the formats: "Breite36mm" finds the entry with text "36", while
// "Kleinbild1" gives nullptr. The first match wins, so an entry name must stay unique across all
// formats, or the later one could not be reached.
const PresetItem* FindPreset(std::string_view itemName) {
    for (const PresetFormat& format : kFormats)
        for (const PresetItem& item : format.items)
            if (item.name == itemName)
                return &item;
    return nullptr;
}

} // namespace lumivar
