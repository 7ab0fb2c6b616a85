// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
#include "windowfont.h"

#include <QFontDatabase>
#include <QString>

namespace lumivar {

// Registers the two built-in font faces with Qt and supplies the window's font by family name. The
// static result makes this happen once, and later calls return the first outcome. A face that
// fails is logged, and the other is still tried.
bool LoadWindowFont() {
    static const bool loaded = [] {
        bool all = true;
        for (const char* face :
             {":/fonts/LiberationSans-Regular.ttf", ":/fonts/LiberationSans-Bold.ttf"}) {
            if (QFontDatabase::addApplicationFont(QString::fromLatin1(face)) < 0) {
                qWarning("lumivar: the built-in font %s could not be loaded; the system's "
                         "fonts stand in, and labels may not fit",
                         face);
                all = false;
            }
        }
        return all;
    }();
    return loaded;
}

QFont WindowFont() {
    return QFont(QString::fromLatin1(kWindowFontFamily), 8);
}

} // namespace lumivar
