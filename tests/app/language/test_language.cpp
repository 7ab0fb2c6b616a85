// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// The window with the English language module, and the loading of modules
// from real files: a module that loads makes the window English, one that
// does not leaves it German.
#include "errorbox.h"
#include "fault.h"
#include "languagemodule.h"
#include "languageswitch.h"
#include "localestore.h"
#include "lumivarwindow.h"
#include "testhelpers.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTranslator>
#include <QXmlStreamReader>
#include <QtTest>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace lumivar;

// addColumn and QFETCH carry their values through Qt's metatype system, so the fault kind is
// declared to it. The macro specializes a Qt template and has to stand outside any namespace.
Q_DECLARE_METATYPE(lumivar::FaultKind)

namespace {

// Captures what the error box would show.
using test::ErrorCapture;

std::string ReadFile(const std::string& path) {
    QFile file(QFile::decodeName(path.c_str()));
    if (!file.open(QIODevice::ReadOnly))
        return "<none>";
    return file.readAll().toStdString();
}

// findChildren returns a list of its own, so deleting the translators while walking through it
// does not disturb the loop. It finds only translators that the application object owns.
void RemoveTranslators() {
    for (QTranslator* translator : qApp->findChildren<QTranslator*>())
        delete translator; // also takes it out of the application
}

} // namespace

// The tests share one folder and one program path. A module file stays on disk from one test to
// the next, so a test that depends on it puts its own in place; translators are taken out after
// each test. A window is built only after the language has been installed.
class LanguageTest : public QObject {
    Q_OBJECT

private:
    // The folder's name holds blanks, so the paths made from it test that as well.
    QTemporaryDir dir{QDir::tempPath() + "/lumivar language XXXXXX"};
    std::string program;

    // Gives back the path of the module that was loaded, or an empty string when none was.
    // Translators left from an earlier call go first, so that what the window shows comes from
    // this call alone. The default environment names no language but "C".
    std::string install(const std::string& override, const LocaleEnv& env = {"", "", "C"}) {
        RemoveTranslators();
        return InstallLanguageResources(*qApp, program, override, env, {});
    }

    // Puts the bytes where the loader looks: beside the program, under its name with ".ENU" added.
    // The file is closed when the function returns, so the whole content is on disk before
    // install() reads it.
    void putModule(const QByteArray& content) {
        const QString path = QFile::decodeName(program.c_str()) + ".ENU";
        QFile::remove(path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // Uses the real module that the build names, so the caption tests check the translation itself
    // and not a copy of it.
    void putEnglishModule() {
        QFile module(QStringLiteral(LUMIVAR_LANGUAGE_MODULE));
        QVERIFY2(module.open(QIODevice::ReadOnly), LUMIVAR_LANGUAGE_MODULE);
        putModule(module.readAll());
    }

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        // The program file itself is not created here; its path only serves to find the module
        // beside it. The folder has to exist before putModule() can write there.
        program = QFile::encodeName(dir.filePath("photo tools/lumivar")).toStdString();
        QVERIFY(QDir(dir.path()).mkpath("photo tools"));
    }
    // Runs after each data row too, so no row inherits the language of the one before.
    void cleanup() { RemoveTranslators(); }

    void englishCaptions_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        // The edit box to the right of the caption, which the caption must not reach; empty where
        // there is no such box.
        QTest::addColumn<QString>("labels");
        // clang-format off
        QTest::newRow("Label4") << "Label4" << "Object size [mm]" << "EditObjektGroesse";
        QTest::newRow("Label5") << "Label5" << "Image size [mm]" << "EditBildGroesse";
        QTest::newRow("Label7") << "Label7" << "Angle of view" << "EditBildwinkel";
        QTest::newRow("Label1") << "Label1" << "Hyperfocal [m]" << "EditHyperfokaleDistanz";
        QTest::newRow("Label8") << "Label8" << "Near limit [m]" << "EditMinDistanz";
        QTest::newRow("LabelDistanz") << "LabelDistanz" << "Distance [m]" << "EditDistanz";
        QTest::newRow("Label2") << "Label2" << "Focal length [mm]" << "EditBrennweite";
        QTest::newRow("LabelFaktor") << "LabelFaktor" << "Repro. ratio 1:" << "EditVergrFaktor";
        QTest::newRow("Label3") << "Label3" << "Aperture" << "EditBlende";
        QTest::newRow("Label9") << "Label9" << "Far limit [m]" << "EditMaxDistanz";
        QTest::newRow("Label6") << "Label6" << "FF: 24mm * 36mm,   APS: 15.8mm * 23.6mm,   1/1.7\": 5.7mm * 7.6mm,   1/1.8\": 5.32mm * 7.18mm" << "";
        QTest::newRow("ButtonRechneDistanz") << "ButtonRechneDistanz" << "Calculate" << "";
        QTest::newRow("ButtonRechneVergr") << "ButtonRechneVergr" << "Calculate" << "";
        QTest::newRow("ButtonLanguage") << "ButtonLanguage" << "Deutsch" << "";
        QTest::newRow("ButtonNeustart") << "ButtonNeustart" << "Clear" << "";
        // clang-format on
    }
    void englishCaptions() {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QString, labels);
        putEnglishModule();
        // Comparing the returned path first keeps a module that did not load from showing up as a
        // puzzling list of wrong captions.
        QCOMPARE(install("ENU"), program + ".ENU");
        LumivarWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QWidget* widget = window.findChild<QWidget*>(name);
        QVERIFY(widget);
        if (auto* label = qobject_cast<QLabel*>(widget))
            QCOMPARE(label->text(), caption);
        else
            QCOMPARE(qobject_cast<QPushButton*>(widget)->text(), caption);
        // The caption fits: inside the window and clear of its box, for the
        // two labels that turn bold also in bold.
        QVERIFY(window.rect().contains(widget->geometry()));
        // The text is measured instead of the widget, since a label may be wider or narrower than
        // its caption. A label at x = 10 with a caption 90 wide passes if its box starts at 100 or
        // further right.
        if (!labels.isEmpty()) {
            QFont font = widget->font();
            font.setBold(name == "LabelDistanz" || name == "LabelFaktor");
            const int width = QFontMetrics(font).horizontalAdvance(caption);
            QVERIFY2(widget->x() + width <= window.findChild<QLineEdit*>(labels)->x(),
                     qPrintable(QString::number(width)));
        }
    }

    void englishPresetMenu() {
        putEnglishModule();
        QCOMPARE(install("ENU"), program + ".ENU");
        LumivarWindow window;
        QStringList formats;
        // The "&" only marks the access key; without it the texts compare as the user reads them.
        for (QAction* action : window.presetMenu()->actions())
            formats << action->text().remove('&');
        QCOMPARE(formats, (QStringList{"1/2.3\"", "1/1.8\"", "1/1.7\"", "Samsung A55", "Nikon-1",
                                       "(Micro) Four Thirds", "APS (Nikon)", "Full frame"}));
        QStringList fullFrame;
        // The full-frame entry is the last one and opens a submenu with its three sizes.
        for (QAction* action : window.presetMenu()->actions().last()->menu()->actions())
            fullFrame << action->text().remove('&');
        QCOMPARE(fullFrame, (QStringList{"Width (36mm)", "Height (24mm)", "Diagonal (43.27mm)"}));
        // The texts written stay numbers with a decimal point.
        window.presetMenu()->findChild<QAction*>("Diagonale4327mm")->trigger();
        // The action is found by its object name, which stays German in the English window; only
        // the caption is translated.
        QCOMPARE(window.findChild<QLineEdit*>("EditBildGroesse")->text(), QString("43.27"));
    }

    void englishFaultMessages_data() {
        QTest::addColumn<FaultKind>("kind");
        QTest::addColumn<QString>("text");
        // clang-format off
        QTest::newRow("invalid") << FaultKind::InvalidOperation << "Invalid floating point operation";
        QTest::newRow("zero") << FaultKind::DivisionByZero << "Floating point division by zero";
        QTest::newRow("overflow") << FaultKind::Overflow << "Floating point overflow";
        // clang-format on
    }
    void englishFaultMessages() {
        QFETCH(FaultKind, kind);
        QFETCH(QString, text);
        putEnglishModule();
        QCOMPARE(install("ENU"), program + ".ENU");
        // Asks for the text directly, without a window. It has no full stop here; the error box
        // adds that, as the next test shows.
        QCOMPARE(FaultText(kind), text);
    }

    void englishFaultShownByTheWindow() {
        putEnglishModule();
        QCOMPARE(install("ENU"), program + ".ENU");
        LumivarWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Has to be in place before the first key, because a real error box would wait for someone
        // to close it.
        ErrorCapture errors;
        QLineEdit* focal = window.findChild<QLineEdit*>("EditBrennweite");
        focal->setFocus();
        QTest::keyClicks(focal, "+NAN");
        // The four keys arrive one by one, and the list must hold exactly one text, so the states
        // on the way to "+NAN" must not raise further errors.
        QCOMPARE(errors.texts, QStringList{"Invalid floating point operation."});
    }

    // Modules that are there but do not load are passed over.
    void unloadableModuleLeavesTheWindowGerman_data() {
        QTest::addColumn<QByteArray>("content");
        // clang-format off
        QTest::newRow("empty") << QByteArray();
        // Readable text without the header of a module.
        QTest::newRow("text") << QByteArray("ENU\n");
        // clang-format on
        const QByteArray magic("\x3c\xb8\x64\x18\xca\xef\x9c\x95\xcd\x21\x1c\xbf\x60\xa1\xbd\xdd",
                               16);
        // clang-format off
        QTest::newRow("half a header") << magic.left(8);
        // The header is whole here, so the loader has to turn the file down for what follows it.
        QTest::newRow("header and nonsense") << magic + QByteArray("\x42\xff\xff\xff\xff", 5);
        // The literal is split because a hex escape takes in every hex digit after it: "\x7fE"
        // would be read as one character. The length of 7 counts the four bytes of both halves and
        // the three after them.
        QTest::newRow("program") << QByteArray("\x7f" "ELF\x02\x01\x01", 7);
        // clang-format on
    }
    void unloadableModuleLeavesTheWindowGerman() {
        QFETCH(QByteArray, content);
        putModule(content);
        // The override asks for ENU and the file is there, yet the result must be the same as with
        // no module at all.
        QCOMPARE(install("ENU"), std::string());
        LumivarWindow window;
        // The button names the language it switches to, so "English" is the mark of a German
        // window.
        QCOMPARE(window.findChild<QPushButton*>("ButtonLanguage")->text(), QString("English"));
        QCOMPARE(FaultText(FaultKind::Overflow), QString("Gleitkommaüberlauf"));
    }

    void moduleThatIsNoPlainFileIsPassedOver() {
        const QString path = QFile::decodeName(program.c_str()) + ".ENU";
        // A module left by an earlier test would make mkdir fail. For the same reason the folder
        // is removed again before the pipe is made under that name.
        QFile::remove(path);
        QVERIFY(QDir().mkdir(path));
        QCOMPARE(install("ENU"), std::string());
        QVERIFY(QDir().rmdir(path));
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        QCOMPARE(install("ENU"), std::string()); // and does not wait for a writer
        QVERIFY(QFile::remove(path));
    }

    void userLanguageChoosesTheModuleWithoutOverride() {
        putEnglishModule();
        // With an empty override the locale decides, region included: en_US finds the ENU module,
        // while en_GB does not, although both are English.
        QCOMPARE(install("", {"", "", "en_US.UTF-8"}), program + ".ENU");
        QCOMPARE(install("", {"", "", "en_GB.UTF-8"}), std::string());
        QCOMPARE(install("", {"", "", "de_DE.UTF-8"}), std::string());
    }

    // A module damaged in any one byte either does not load or answers every
    // lookup from inside its own bytes: it never crashes the program. Every
    // byte of the file is changed in three ways, and every text of the
    // window is looked up in what loads.
    void damagedModuleNeverCrashes() {
        QFile module(QStringLiteral(LUMIVAR_LANGUAGE_MODULE));
        QVERIFY(module.open(QIODevice::ReadOnly));
        const QByteArray original = module.readAll();
        // The undamaged bytes must load; otherwise the loop below would show nothing.
        QVERIFY(LanguageModuleFromData(original));
        QFile ts(QStringLiteral(LUMIVAR_TS_FILE));
        QVERIFY(ts.open(QIODevice::ReadOnly));
        QList<QPair<QByteArray, QByteArray>> texts; // context, source
        QXmlStreamReader xml(&ts);
        QByteArray context;
        // Collects the context and source text of each message. A context's name comes before its
        // messages in the file, so the last name read belongs to every source that follows it.
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == QLatin1String("name"))
                context = xml.readElementText().toUtf8();
            else if (xml.name() == QLatin1String("source"))
                texts.append({context, xml.readElementText().toUtf8()});
        }
        // Guards against a changed file layout that would leave the list nearly empty and the
        // lookups below without meaning.
        QVERIFY(texts.size() > 40);
        int loaded = 0;
        for (qsizetype i = 0; i < original.size(); ++i) {
            // Flips the lowest bit, the highest bit, or all eight: 0x41 becomes 0x40, 0xC1 or
            // 0xBE.
            for (const int change : {0x01, 0x80, 0xFF}) {
                QByteArray damaged = original;
                damaged[i] = char(damaged[i] ^ change);
                // Declared after the damaged bytes and so destroyed before them; a translator that
                // only points into them never outlives them.
                const std::unique_ptr<QTranslator> translator = LanguageModuleFromData(damaged);
                if (!translator)
                    continue;
                ++loaded;
                // The answers are not looked at, since a changed text is allowed. A lookup that
                // reads outside the module would bring the test program down.
                for (const auto& [textContext, source] : texts)
                    translator->translate(textContext.constData(), source.constData());
            }
        }
        QVERIFY(loaded > 0); // changed texts still load, damaged structure does not
    }

    // The language button, table of its paths: the caption decides the
    // override; checks come first, and any failure shows the error box and
    // leaves the store and the window as they were.
    void languageButton_data() {
        // The caption put on the button, the fault staged before the click, the override expected
        // for the program afterwards, and a part of the expected error text. An empty error means
        // that the switch succeeds.
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("error");
        // clang-format off
        QTest::newRow("German window") << "English" << "" << "ENU" << "";
        QTest::newRow("English window") << "Deutsch" << "" << "DEU" << "";
        // Only the exact caption "English" asks for ENU; any other one leads to DEU.
        QTest::newRow("not exactly English") << "english" << "" << "DEU" << "";
        QTest::newRow("English module missing") << "English" << "no module" << "" << "Das englische Sprachmodul fehlt";
        QTest::newRow("English module damaged") << "English" << "damaged module" << "" << "Das englische Sprachmodul fehlt";
        QTest::newRow("German needs no module") << "Deutsch" << "no module" << "DEU" << "";
        QTest::newRow("program file replaced") << "English" << "replaced" << "" << "Programmdatei ist nicht mehr da";
        QTest::newRow("file named like the deleted program") << "Deutsch" << "deleted name" << "" << "Programmdatei ist nicht mehr da";
        QTest::newRow("deleted, same file back under its name") << "Deutsch" << "deleted relinked" << "DEU" << "";
        QTest::newRow("config folder is a file") << "English" << "folder is a file" << "" << "konnte nicht gespeichert werden";
        QTest::newRow("store too large") << "English" << "large store" << "" << "die Datei ist zu groß";
        QTest::newRow("store locked by another process") << "Deutsch" << "locked" << "" << "von einem anderen Programm gesperrt";
        // The override is written before the new instance is started and stays there when the
        // start fails.
        QTest::newRow("start fails") << "English" << "start fails" << "ENU" << "konnte nicht neu gestartet werden";
        // clang-format on
    }
    void languageButton() {
        QFETCH(QString, caption);
        QFETCH(QString, fault);
        QFETCH(QString, stored);
        QFETCH(QString, error);
        QTemporaryDir root;
        const std::string folder = QFile::encodeName(root.path()).toStdString();
        // Hides the member of the same name: each row works in a folder of its own, so a staged
        // fault cannot reach the next row.
        const std::string program = folder + "/lumivar";
        {
            QFile file(QFile::decodeName(program.c_str()));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("#!/bin/sh\n");
        }
        QFile module(QStringLiteral(LUMIVAR_LANGUAGE_MODULE));
        QVERIFY(module.open(QIODevice::ReadOnly));
        QByteArray moduleData = module.readAll();
        // Three bytes off the end leave the header whole, so it takes more than a look at the
        // header to find the damage.
        if (fault == "damaged module")
            moduleData.truncate(moduleData.size() - 3);
        if (fault != "no module") {
            QFile beside(QFile::decodeName((program + ".ENU").c_str()));
            QVERIFY(beside.open(QIODevice::WriteOnly));
            beside.write(moduleData);
        }

        LanguageSwitchSetup setup;
        setup.reportedProgram = program;
        setup.runningProgram = program;
        setup.storeFile = folder + "/config/Borland/Locales";
        setup.dataFolder = folder + "/none";
        // The entry of another program, written first so that the checks after the click can tell
        // whether it survived.
        QVERIFY(WriteLocaleOverride(setup.storeFile, "/opt/other", "ENU") == 0);
        const std::string running = folder + "/running";
        // The copy has the same bytes but is another file, so comparing contents would not notice
        // the replacement.
        if (fault == "replaced") {
            QVERIFY(QFile::copy(QFile::decodeName(program.c_str()),
                                QFile::decodeName(running.c_str())));
            setup.runningProgram = running; // a new file was renamed over it
        } else if (fault == "deleted name") {
            // On Linux the path of a running program whose file was deleted ends in " (deleted)".
            // Here a copy really has that name, while the hard link keeps the original file alive
            // after its own name is gone. The reported path exists, then, but is not the running
            // file.
            QVERIFY(QFile::copy(QFile::decodeName(program.c_str()),
                                QFile::decodeName((program + " (deleted)").c_str())));
            QCOMPARE(::link(program.c_str(), running.c_str()), 0);
            QCOMPARE(::unlink(program.c_str()), 0);
            setup.runningProgram = running;
            setup.reportedProgram = program + " (deleted)";
        } else if (fault == "deleted relinked") {
            // The suffix is reported, yet the running file is there under its plain name. That
            // plain name is what must be stored and started.
            setup.reportedProgram = program + " (deleted)";
        } else if (fault == "folder is a file") {
            QVERIFY(QDir().mkpath(root.path() + "/cfg"));
            // A plain file stands where the store needs a folder, so the folder cannot be made.
            QFile file(root.path() + "/cfg/Borland");
            QVERIFY(file.open(QIODevice::WriteOnly));
            setup.storeFile = folder + "/cfg/Borland/Locales";
        }
        if (fault == "large store") {
            QFile file(QFile::decodeName(setup.storeFile.c_str()));
            // Opened for appending, because plain writing would empty the file first. The new size
            // is 16777217 bytes, one more than 16 MiB.
            QVERIFY(file.open(QIODevice::Append));
            QVERIFY(file.resize(16 * 1024 * 1024 + 1));
        }
        // Read after the fault has been staged, so a later difference can only come from the
        // click.
        const std::string before = ReadFile(setup.storeFile);

        pid_t holder = -1;
        int holderReady[2] = {-1, -1};
        if (fault == "locked") {
            QCOMPARE(::pipe(holderReady), 0);
            holder = ::fork();
            if (holder == 0) {
                // The lock is on the store's folder, not on its file, and lasts as long as this
                // descriptor is open. The child therefore keeps it and sleeps until it is killed.
                const int fd = ::open((folder + "/config/Borland").c_str(), O_RDONLY | O_DIRECTORY);
                ::flock(fd, LOCK_EX);
                ::close(holderReady[1]);
                ::pause();
                std::_Exit(0);
            }
            ::close(holderReady[1]);
            // read() returns 0 only once no write end is open. The parent has closed its own, and
            // the child closes its copy after taking the lock, so the click cannot come too early.
            // With the parent's end still open this would wait forever.
            char byte;
            QCOMPARE(::read(holderReady[0], &byte, 1), 0); // the lock is taken
            ::close(holderReady[0]);
        }

        // The window with a value in it, and its real button.
        LumivarWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* focal = window.findChild<QLineEdit*>("EditBrennweite");
        focal->setText("50");
        auto* button = window.findChild<QPushButton*>("ButtonLanguage");
        // No module is installed, so the window itself is German; setting the caption lets a row
        // take either direction.
        button->setText(caption);
        ErrorCapture errors;
        std::vector<std::string> started;
        // Stands in for the real start: it notes the file and starts nothing.
        setup.start = [&](const std::string& file) {
            started.push_back(file);
            return fault != "start fails";
        };
        // Takes the click's result: true when the new instance was started and this one is to end.
        bool ending = false;
        QObject::connect(&window, &LumivarWindow::languageButtonClicked, &window,
                         [&] { ending = ButtonLanguageClick(button->text(), setup); });
        QTest::mouseClick(button, Qt::LeftButton);
        // Comes before the checks, because a failed check leaves the function at once and would
        // leave the child behind.
        if (holder > 0) {
            ::kill(holder, SIGKILL);
            ::waitpid(holder, nullptr, 0);
        }

        const std::string valueName = fault == "deleted relinked" ? program : setup.reportedProgram;
        QCOMPARE(QString::fromStdString(ReadLocaleOverride(setup.storeFile, valueName)), stored);
        // In the row where the folder is a file the store path was changed after the entry had
        // been written, so nothing can be read there. The oversized store is left out.
        if (fault != "large store")
            QCOMPARE(ReadLocaleOverride(setup.storeFile, "/opt/other"),
                     fault == "folder is a file" ? std::string() : std::string("ENU"));
        if (error.isEmpty()) {
            QCOMPARE(errors.texts, QStringList());
            QVERIFY(ending);
            // Started exactly once, and under the name the override was stored for, so the new
            // instance finds its own entry.
            QCOMPARE(started, std::vector<std::string>{valueName});
            return;
        }
        QCOMPARE(errors.texts.size(), 1);
        QVERIFY2(errors.texts[0].contains(error), qPrintable(errors.texts[0]));
        // The message must also name a path in this row's folder, so the user learns which file is
        // meant.
        QVERIFY2(errors.texts[0].contains(root.path()), qPrintable(errors.texts[0]));
        QVERIFY(!ending);
        QVERIFY(window.isVisible());
        QCOMPARE(focal->text(), QString("50"));
        // A failed start comes after the store was written, so these two checks hold only for
        // faults found earlier.
        if (fault != "start fails") {
            QVERIFY(started.empty());
            QCOMPARE(ReadFile(setup.storeFile), before); // nothing written
        }
    }

    // The error texts of the button in the English window.
    void languageButtonErrorsInEnglish() {
        putEnglishModule();
        QCOMPARE(install("ENU"), program + ".ENU");
        QCOMPARE(ErrorReason(EWOULDBLOCK), QString("locked by another program"));
        // Only the store's own code says "not a regular file"; an EINVAL from
        // any system call is told as the system tells it.
        QCOMPARE(ErrorReason(kStoreNotRegularFile), QString("is not a regular file"));
        QCOMPARE(ErrorReason(EINVAL), QString::fromLocal8Bit(std::strerror(EINVAL)));
        ErrorCapture errors;
        LanguageSwitchSetup setup;
        // Switching to German needs no module, so the missing program file is what stops it.
        setup.reportedProgram = program + ".missing";
        QVERIFY(!ButtonLanguageClick("Deutsch", setup));
        QCOMPARE(errors.texts.size(), 1);
        QVERIFY2(errors.texts[0].startsWith("The language cannot be switched"),
                 qPrintable(errors.texts[0]));
    }

    // The new instance is started from an argument list, never through a
    // shell: a path with blanks, quotes and "$" starts exactly that file.
    void newInstanceStartsExactlyThatFile() {
        const QString folder = dir.filePath("a b $HOME 'q' \"x\"; ls");
        QVERIFY(QDir().mkpath(folder));
        const QString marker = dir.filePath("started");
        const QString script = folder + "/lumivar";
        QFile file(script);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The script leaves its mark beside itself, under its own path, so the mark proves which
        // file ran and that the path arrived unchanged.
        file.write("#!/bin/sh\ntouch \"$0.started\"\n");
        // Linux refuses to execute a file that is still open for writing, and closing it also
        // writes out the content.
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        QVERIFY(StartNewInstance(QFile::encodeName(script).toStdString()));
        // The script has ended, which ends the wait too; its mark is there.
        QTRY_VERIFY(QFile::exists(script + ".started"));
        // A file that cannot be started must be told to the caller as a failure.
        QVERIFY(!StartNewInstance(QFile::encodeName(folder + "/missing").toStdString()));
    }

    // An instance started by StartNewInstance closes the inherited pipe once
    // its first window has been painted, and passes no pipe on.
    void newInstanceReportsWhenItsWindowIsUp() {
        int ends[2];
        QCOMPARE(::pipe(ends), 0);
        // The variable carries the number of the pipe's write end, as an instance started for a
        // language switch would inherit it.
        qputenv("LUMIVAR_READY_FD", QByteArray::number(ends[1]));
        ReportReadyWhenShown(*qApp);
        // The variable must be gone at once, or a process started from here would take the number
        // for a pipe of its own.
        QVERIFY(!qEnvironmentVariableIsSet("LUMIVAR_READY_FD"));
        pollfd readEnd{ends[0], POLLIN, 0};
        // With a timeout of 0 poll() only looks. A result of 0 means that nothing was written and
        // the write end is still open.
        QCOMPARE(::poll(&readEnd, 1, 0), 0); // not yet

        QWidget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Tried repeatedly while events are processed, since the pipe may be closed a little after
        // the window is exposed.
        QTRY_COMPARE(::poll(&readEnd, 1, 0), 1);
        // The hang-up shows that the write end was closed. poll() reports it without being asked,
        // although only POLLIN was requested.
        QVERIFY(readEnd.revents & POLLHUP);
        ::close(ends[0]);
    }
};

// Supplies main() and the application object behind qApp. The moc file is included below because
// the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(LanguageTest)
#include "test_language.moc"
