// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
#include "lumivarapplication.h"

#include "errorbox.h"
#include "windowfont.h"

#include <exception>

namespace lumivar {

LumivarApplication::LumivarApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationVersion(QStringLiteral(LUMIVAR_VERSION));
    if (!LoadWindowFont())
        qWarning("lumivar: the built-in font %s could not be loaded; the system's fonts stand in, and labels "
                 "may not fit",
                 kWindowFontFamily);
    setFont(WindowFont());
}

bool LumivarApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& exception) {
        // The rest of the failing handler is skipped; whatever it wrote stays.
        ShowErrorBox(QString::fromLocal8Bit(exception.what()));
    }
    return false;
}

} // namespace lumivar
