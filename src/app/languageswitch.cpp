#include "languageswitch.h"

#include "languagemodule.h"
#include "localestore.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

namespace lumivar {

bool ButtonLanguageClick(const QString& languageButtonCaption, const ProgramStarter& start) {
    const std::string program = ProgramFilePath();
    const char* locale = languageButtonCaption == QLatin1String("English") ? "ENU" : "";
    bool started = false;
    if (!program.empty()) {
        WriteLocaleOverride(program, locale); // a failure only means the language stays
        const QString file = QFile::decodeName(program.c_str());
        // An argument list, no shell: blanks, quotes or "$" in the path name
        // exactly this file.
        started = start ? start(file) : QProcess::startDetached(file, QStringList());
    }
    QCoreApplication::exit(0);
    return started;
}

} // namespace lumivar
