// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// What a screen reader gets from the window's boxes where Qt's own line-edit
// interface and its AT-SPI bridge leave a speaking user short (measured with
// Orca 43 on Debian 12's Qt 6.4 and Orca 48 on Debian 13's Qt 6.8).
//
// On every Qt version, the boxes have an interface of their own:
//  - Qt places a line edit's characters at the box's top edge, a few pixels
//    above where it draws them, centred. Orca's flat review groups texts
//    into lines by their vertical extents: with Qt 6.8 the ratio's value was
//    read with the taller button beside it, a line before its own label. A
//    box's characters lie where they are drawn, on the line of its label.
//  - Qt 6.4 reports a line edit's text attributes as empty runs at each
//    offset ((0-0), (1-1), ...); Orca speaks a line chunk by attribute run
//    and cut "57.98" to "57.9". A box has no attributes: one run over its
//    text.
//  - The state is read from a property (kStateProperty) that the window
//    keeps: before Qt 6.8, the description-change event carries the object's
//    path where the new description belongs, and Orca rejects it with an
//    error, so no description event is raised there and the window announces
//    a change of state itself (Announcer).
//
// Before Qt 6.8 only:
//  - Qt has no announcement event; a notification that shows itself is
//    what Orca speaks of an object that has no focus (Announcer).
//  - Qt sends a box's focus event only after the box has handled its
//    focus-in, whose caret and selection events go first; Orca takes the
//    caret event's object as its focus without a word and the focus event
//    as old news, so a Tab into a box is silent (CaretAfterFocus, which
//    does nothing from Qt 6.8 on).
#pragma once

#include <QString>
#include <QWidget>

namespace lumivar {

// The dynamic property of a box that holds its spoken state ("Eingabe",
// "berechnet", ...).
inline constexpr char kStateProperty[] = "lumivarSpokenState";

// Installs the accessibility factory for the boxes and the announcer of the
// window (once per process); before any box exists.
void InstallBoxAccessibility();

// Called as a box receives the focus, before it handles the focus-in: its
// caret and selection events wait until its focus event has gone out.
void CaretAfterFocus(QWidget* box);

// An invisible, unfocusable notification of the window: announce() shows a
// message to assistive technology only. It has no size and paints nothing.
class Announcer : public QWidget {
    Q_OBJECT

public:
    explicit Announcer(QWidget* parent);
    void announce(const QString& message);
};

} // namespace lumivar
