// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// The yardstick for the program's start-up: a bare Qt Widgets window of the
// same shape as Lumivar's (the same 25 widgets at the same places), with no
// logic, no translations, no font or icon of its own and no stored window
// description.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

namespace {

struct Place {
    const char* text;
    int x, y, w, h;
};

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle("Lumivar");
    window.setFixedSize(530, 239);

    const Place inputs[] = {{"", 96, 24, 121, 21},  {"", 96, 56, 121, 21},  {"", 320, 24, 121, 21},
                            {"", 320, 56, 121, 21}, {"", 320, 88, 121, 21}, {"", 320, 120, 121, 21}};
    const Place buttons[] = {{"Berechnen", 448, 24, 75, 25},
                             {"Berechnen", 448, 88, 75, 25},
                             {"English", 8, 208, 75, 25},
                             {"Neustart", 448, 208, 75, 25}};
    const Place results[] = {
        {"", 96, 88, 121, 21}, {"", 96, 120, 121, 21}, {"", 96, 152, 121, 21}, {"", 320, 152, 121, 21}};
    const Place labels[] = {{"Objektgröße [mm]", 8, 24, 83, 13},
                            {"Bildgröße [mm]", 8, 56, 69, 13},
                            {"Bildwinkel", 8, 88, 47, 13},
                            {"Hyp. Entf. [m]", 8, 120, 64, 13},
                            {"Min Entf. [m]", 8, 152, 59, 13},
                            {"Entfernung [m]", 232, 24, 69, 13},
                            {"Brennweite [mm]", 232, 56, 78, 13},
                            {"Vergrößerung", 232, 88, 64, 13},
                            {"Blende", 232, 120, 33, 13},
                            {"Max. Entf. [m]", 232, 152, 65, 13},
                            {"KB: 24mm * 36mm,   APS: 15,8mm * 23,6mm,   1/1,7\": 5,7mm * 7,6mm,   1/1,8\": "
                             "5,32mm * 7,18mm",
                             8, 184, 463, 13}};

    for (const Place& p : inputs)
        (new QLineEdit(&window))->setGeometry(p.x, p.y, p.w, p.h);
    for (const Place& p : buttons)
        (new QPushButton(QString::fromUtf8(p.text), &window))->setGeometry(p.x, p.y, p.w, p.h);
    for (const Place& p : results) {
        auto* box = new QLineEdit(&window);
        box->setGeometry(p.x, p.y, p.w, p.h);
        box->setEnabled(false);
    }
    for (const Place& p : labels)
        (new QLabel(QString::fromUtf8(p.text), &window))->setGeometry(p.x, p.y, p.w, p.h);

    window.show();
    return app.exec();
}
