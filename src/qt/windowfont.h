// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// The window's font: Liberation Sans 8 pt, built into the program.
//
// The fixed layout (lumivarwindow.ui) is drawn for the metrics of Liberation
// Sans. A system without it would fall back to a wider face (DejaVu Sans),
// and labels would run under their boxes. The program therefore carries the
// font's regular and bold faces as a Qt resource (fonts/OFL.txt is their
// licence) and registers them with Qt at start where the system lacks the
// family.
#pragma once

#include <QFont>

namespace lumivar {

// The family of the window's font.
inline constexpr char kWindowFontFamily[] = "Liberation Sans";

// Registers the built-in faces with Qt's font database unless the system has
// Liberation Sans, once; later calls do nothing. Returns false (after a
// warning) when a face could not be loaded, which leaves the system's fonts
// to stand in.
bool LoadWindowFont();

// The window's font, Liberation Sans 8 pt (after LoadWindowFont).
QFont WindowFont();

} // namespace lumivar
