// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// The window's font: Liberation Sans 8 pt, built into the program.
//
// The fixed layout (formlayout.h) is drawn for the metrics of Liberation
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
// Liberation Sans. Returns false when a face could not be loaded, which
// leaves the system's fonts to stand in. The application object calls it
// once (lumivarapplication.h).
bool LoadWindowFont();

// The window's font, Liberation Sans 8 pt.
QFont WindowFont();

} // namespace lumivar
