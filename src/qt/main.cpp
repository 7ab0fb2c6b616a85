// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// Lumivar: start-up and shutdown.
//
// The program takes no command-line arguments: Qt is given the program name
// alone, so nothing on the command line changes what it does (the platform is
// still chosen by the environment, e.g. QT_QPA_PLATFORM). It opens its one
// window, shows any failure in the error box and always ends with exit code 0;
// only where there is no display at all does it say so and end with 1.

#include "errorbox.h"
#include "languagebutton.h"
#include "languagemodule.h"
#include "lumivar.xpm"
#include "lumivarapplication.h"
#include "lumivarwindow.h"
#include "relaunch.h"

#include <QIcon>
#include <QPixmap>
#include <cstdio>
#include <cstdlib>
#include <exception>

namespace {

bool HasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return true;
    }
    return false;
}

void ExplainNoDisplay(const char* detail) {
    std::fprintf(stderr, "lumivar: no display to open the window on%s%s\n", detail ? ": " : ".", detail ? detail : "");
    std::fprintf(stderr, "lumivar: run it from a desktop session, or set DISPLAY "
                         "(for example under xvfb-run).\n");
}

QtMessageHandler previousMessageHandler = nullptr;

// While the application object connects to the display, a failure to do so
// ends the program with a plain explanation instead of Qt's abort.
void StartupMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtFatalMsg) {
        ExplainNoDisplay(qPrintable(message.section(QLatin1Char('\n'), 0, 0)));
        std::_Exit(EXIT_FAILURE);
    }
    if (previousMessageHandler)
        previousMessageHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

} // namespace

int main(int argc, char* argv[]) {
    if (!HasDisplay()) {
        ExplainNoDisplay(nullptr);
        return EXIT_FAILURE;
    }

    static char fallbackName[] = "lumivar";
    char* qtArgv[] = {argc > 0 && argv[0] ? argv[0] : fallbackName, nullptr};
    int qtArgc = 1;

    previousMessageHandler = qInstallMessageHandler(StartupMessageHandler);
    lumivar::LumivarApplication app(qtArgc, qtArgv);
    qInstallMessageHandler(previousMessageHandler);

    QApplication::setApplicationName(QString::fromLatin1(lumivar::kAppTitle));
    // The desktop entry's name: the app id on Wayland, and the hint by which
    // X11 desktops match the window to its entry.
    QApplication::setDesktopFileName(QStringLiteral("org.lumivar.Lumivar"));
    // The icon comes as XPM, which Qt reads without looking for image plugins.
    QApplication::setWindowIcon(QIcon(QPixmap(lumivar_xpm)));
    try {
        // The window speaks German, which is built into the program, unless
        // a language module is chosen (languagemodule.h). This runs before
        // the window is created.
        const std::string module = lumivar::InstallLanguageResources(app);
        lumivar::LanguageSwitch languageSwitch; // outlives the window it serves
        lumivar::LumivarWindow window;
        // Tells the instance whose language button started this one when
        // this window is up (relaunch.h).
        lumivar::ReportReadyWhenShown(window, lumivar::ModuleLanguage(module));
        lumivar::ConnectLanguageButton(window, languageSwitch);
        window.show();
        QApplication::exec();
    } catch (const std::exception& exception) {
        lumivar::ShowErrorBox(QString::fromLocal8Bit(exception.what()));
    }
    return 0;
}
