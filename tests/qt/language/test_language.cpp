// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// The window with the English language module, and the loading of modules
// from real files: a module that loads makes the window English, one that
// does not leaves it German.
#include "boundsrecorder.h"
#include "errorbox.h"
#include "fault.h"
#include "languagebutton.h"
#include "languagemodule.h"
#include "languageswitch.h"
#include "localestore.h"
#include "lockholder.h"
#include "lumivarwindow.h"
#include "relaunch.h"
#include "testhelpers.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>
#include <QXmlStreamReader>
#include <QtTest>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace lumivar;
using namespace lumivar::test;

Q_DECLARE_METATYPE(lumivar::FaultKind)

namespace {

// Captures what the error box would show.

std::string ReadFile(const std::string& path) {
    QFile file(QFile::decodeName(path.c_str()));
    if (!file.open(QIODevice::ReadOnly))
        return "<none>";
    return file.readAll().toStdString();
}

void RemoveTranslators() {
    for (QTranslator* translator : qApp->findChildren<QTranslator*>())
        delete translator; // also takes it out of the application
}

void PutFile(const std::string& path, const QByteArray& content) {
    QFile file(QFile::decodeName(path.c_str()));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// A bash script, executable.
void PutScript(const std::string& path, const QByteArray& body) {
    PutFile(path, "#!/bin/bash\n" + body);
    ::chmod(path.c_str(), 0755);
}

// What the stand-in for the new instance does. Each marks that it was
// started ($0.started) and leaves its pid ($0.pid).
constexpr char kMark[] = "touch \"$0.started\"; echo $$ >\"$0.pid\"\n";
// It speaks the language in $0.language, else English.
constexpr char kGetsReady[] = "language=$(cat \"$0.language\" 2>/dev/null || echo ENU)\n"
                              "printf 'ready %s\\n' \"$language\" >&\"$LUMIVAR_READY_FD\"; exec sleep 60\n";
constexpr char kWaits[] = "exec sleep 60\n";

// What the language button's test has before the click: a program file
// (the stand-in) with the English module beside it, in a folder whose name a
// shell would take apart, and a store holding another program's value. A
// row's Arrange function then puts its fault in.
struct ButtonScene {
    QTemporaryDir root{QDir::tempPath() + "/lumivar a b $HOME 'q' \"x\"; ls XXXXXX"};
    std::string folder = QFile::encodeName(root.path()).toStdString();
    std::string program = folder + "/lumivar";
    LanguageSwitchSetup setup;
    std::string other = "ENU"; // the other program's value afterwards
    bool otherSurvives = true;
    bool startTried = false;    // a failure after the start
    bool cannotArrange = false; // as this user
    pid_t holder = -1;

    ButtonScene() {
        PutScript(program, QByteArray(kMark) + kGetsReady);
        QFile module(QStringLiteral(LUMIVAR_LANGUAGE_MODULE));
        QVERIFY(module.open(QIODevice::ReadOnly));
        PutFile(program + ".ENU", module.readAll());
        setup.reportedProgram = program;
        setup.runningProgram = program;
        setup.storeFile = folder + "/config/Borland/Locales";
        setup.dataFolder = folder + "/none";
        setup.patience = std::chrono::seconds(3);
        setup.abbreviation = "DEU"; // a German user
        QVERIFY(!WriteLocaleOverride(setup.storeFile, "/opt/other", "ENU"));
    }
    ~ButtonScene() {
        endHolder();
        endStandIn();
    }
    void endHolder() {
        if (holder > 0) {
            ::kill(holder, SIGKILL);
            ::waitpid(holder, nullptr, 0);
        }
        holder = -1;
    }
    // The stand-in's pid once it has started, else -1.
    pid_t standIn() const {
        const std::string pid = ReadFile(program + ".pid");
        return pid == "<none>" || pid.empty() ? -1 : std::stoi(pid);
    }
    // A stand-in that got ready runs on in a session of its own.
    void endStandIn() const {
        if (const pid_t pid = standIn(); pid > 0)
            ::kill(pid, SIGKILL);
    }
    bool started() const { return QFile::exists(QFile::decodeName((program + ".started").c_str())); }
    // The running program's file, no longer at the path.
    void replaceRunningFile() {
        const std::string running = folder + "/running";
        QCOMPARE(::link(program.c_str(), running.c_str()), 0);
        QCOMPARE(::unlink(program.c_str()), 0);
        setup.runningProgram = running;
        setup.reportedProgram = program + " (deleted)";
    }
    // What the stand-in says it came up in.
    void speaks(const char* language) const { PutFile(program + ".language", language); }
    void failingStandIn(const char* body) {
        PutScript(program, QByteArray(kMark) + body);
        startTried = true;
    }
};
using Arrange = void (*)(ButtonScene&);

void Nothing(ButtonScene&) {}
void NoModule(ButtonScene& scene) {
    QVERIFY(QFile::remove(QFile::decodeName((scene.program + ".ENU").c_str())));
}
void DamagedModule(ButtonScene& scene) {
    QFile module(QFile::decodeName((scene.program + ".ENU").c_str()));
    QVERIFY(module.resize(module.size() - 3));
}
// A package upgrade: a new file renamed over the running one.
void ProgramReplaced(ButtonScene& scene) {
    scene.replaceRunningFile();
    PutScript(scene.program, QByteArray(kMark) + "# new\n" + kGetsReady);
}
void ReplacedByNothingExecutable(ButtonScene& scene) {
    scene.replaceRunningFile();
    PutFile(scene.program, "not a program");
    ::chmod(scene.program.c_str(), 0644);
}
// The path gone; a file that merely carries the reported name is never
// started.
void FileNamedLikeTheDeletedProgram(ButtonScene& scene) {
    scene.replaceRunningFile();
    PutScript(scene.setup.reportedProgram, kMark);
}
void SameFileBackUnderItsName(ButtonScene& scene) {
    scene.setup.reportedProgram = scene.program + " (deleted)";
}
void ConfigFolderIsAFile(ButtonScene& scene) {
    QVERIFY(QDir().mkpath(scene.root.path() + "/cfg"));
    PutFile(scene.folder + "/cfg/Borland", {});
    scene.setup.storeFile = scene.folder + "/cfg/Borland/Locales";
    scene.other = "";
}
void LargeStore(ButtonScene& scene) {
    QFile file(QFile::decodeName(scene.setup.storeFile.c_str()));
    QVERIFY(file.open(QIODevice::Append));
    QVERIFY(file.resize(16 * 1024 * 1024 + 1));
    scene.otherSurvives = false;
}
// A store that the new value would push past the limit a reader takes.
void StoreAtItsLimit(ButtonScene& scene) {
    QFile file(QFile::decodeName(scene.setup.storeFile.c_str()));
    QVERIFY(file.open(QIODevice::Append));
    QVERIFY(file.write(QByteArray(16 * 1024 * 1024 - 4 - file.size(), ';') + "\n") > 0);
}
void WriteProtectedStore(ButtonScene& scene) {
    QCOMPARE(::chmod(scene.setup.storeFile.c_str(), 0444), 0);
}
// Another user's store, writable through a shared group.
void OtherUsersStore(ButtonScene& scene) {
    scene.cannotArrange = ::chown(scene.setup.storeFile.c_str(), 65534, ::getegid()) != 0;
    QCOMPARE(::chmod(scene.setup.storeFile.c_str(), 0664), 0);
}
// Another process holds the store folder's lock for as long as it lives.
void StoreLocked(ButtonScene& scene) {
    scene.holder = lumivar::test::HoldFolderLock(scene.folder + "/config/Borland");
    QVERIFY(scene.holder > 0);
}
void StartFails(ButtonScene& scene) {
    PutFile(scene.program, "no program and no script"); // ENOEXEC
}
void NewInstanceExits(ButtonScene& scene) {
    scene.failingStandIn("exit 1");
}
void NewInstanceClosesThePipeAndExits(ButtonScene& scene) {
    scene.failingStandIn("eval \"exec $LUMIVAR_READY_FD>&-\"; sleep 0.2; exit 0");
}
void NewInstanceKilled(ButtonScene& scene) {
    scene.failingStandIn("kill -SEGV $$");
}
void NewInstanceSaysOtherThings(ButtonScene& scene) {
    scene.failingStandIn(R"(printf 'busy\n' >&"$LUMIVAR_READY_FD"; kill -KILL $$)");
}
// A value the program does not read itself (too long for an override) is
// there before a switch that fails: it is put back as it was.
void UnreadableValueBeforeAFailure(ButtonScene& scene) {
    QVERIFY(!WriteLocaleValue(scene.setup.storeFile, scene.program, std::string("ENU\xff\n\"=x", 8)));
    scene.failingStandIn("exit 1");
}
void EnglishUser(ButtonScene& scene) {
    scene.setup.abbreviation = "ENU";
}
void NewInstanceComesUpGerman(ButtonScene& scene) {
    scene.speaks("DEU");
    scene.startTried = true;
}
void NewInstanceNeverReady(ButtonScene& scene) {
    scene.failingStandIn(kWaits);
}

// The window and its real button, joined to a switch of the scene's setup.
struct ButtonWindow {
    LanguageSwitch languageSwitch;
    LumivarWindow window;
    QPushButton* button = window.findChild<QPushButton*>("ButtonLanguage");
    QSignalSpy finished{&languageSwitch, &LanguageSwitch::finished};

    explicit ButtonWindow(const LanguageSwitchSetup& setup) : languageSwitch(setup) {
        ConnectLanguageButton(window, languageSwitch);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    void click(const QString& caption) const {
        button->setText(caption);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    bool waitForEnd() { return finished.size() == 1 || finished.wait(20000); }
};

} // namespace

Q_DECLARE_METATYPE(Arrange)

class LanguageTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir{QDir::tempPath() + "/lumivar language XXXXXX"};
    std::string program;

    std::string install(const std::string& override, const LocaleEnv& env = {"", "", "C"}) {
        RemoveTranslators();
        return InstallLanguageResources(*qApp, program, override, env, {});
    }

    void putModule(const QByteArray& content) {
        const QString path = QFile::decodeName(program.c_str()) + ".ENU";
        QFile::remove(path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    void putEnglishModule() {
        QFile module(QStringLiteral(LUMIVAR_LANGUAGE_MODULE));
        QVERIFY2(module.open(QIODevice::ReadOnly), LUMIVAR_LANGUAGE_MODULE);
        putModule(module.readAll());
    }

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        program = QFile::encodeName(dir.filePath("photo tools/lumivar")).toStdString();
        QVERIFY(QDir(dir.path()).mkpath("photo tools"));
    }
    void cleanup() { RemoveTranslators(); }

    void englishCaptions_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("labels");
        AddRow("Label4", "Label4", "Object size [mm]", "EditObjektGroesse");
        AddRow("Label5", "Label5", "Image size [mm]", "EditBildGroesse");
        AddRow("Label7", "Label7", "Angle of view", "EditBildwinkel");
        AddRow("Label1", "Label1", "Hyperfocal [m]", "EditHyperfokaleDistanz");
        AddRow("Label8", "Label8", "Near limit [m]", "EditMinDistanz");
        AddRow("LabelDistanz", "LabelDistanz", "Distance [m]", "EditDistanz");
        AddRow("Label2", "Label2", "Focal len. [mm]", "EditBrennweite");
        AddRow("LabelFaktor", "LabelFaktor", "Repro. ratio 1:", "EditVergrFaktor");
        AddRow("Label3", "Label3", "Aperture", "EditBlende");
        AddRow("Label9", "Label9", "Far limit [m]", "EditMaxDistanz");
        AddRow("Label6", "Label6",
               "FF: 24mm * 36mm,   APS: 15.8mm * 23.6mm,   1/1.7\": 5.7mm * 7.6mm,   1/1.8\": 5.32mm * 7.18mm", "");
        AddRow("ButtonRechneDistanz", "ButtonRechneDistanz", "Calculate", "");
        AddRow("ButtonRechneVergr", "ButtonRechneVergr", "Calculate", "");
        AddRow("ButtonLanguage", "ButtonLanguage", "Deutsch", "");
        AddRow("ButtonNeustart", "ButtonNeustart", "Clear", "");
    }
    void englishCaptions() {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QString, labels);
        putEnglishModule();
        QCOMPARE(install("ENU"), program + ".ENU");
        LumivarWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        auto* widget = window.findChild<QWidget*>(name);
        QVERIFY(widget);
        if (auto* label = qobject_cast<QLabel*>(widget))
            QCOMPARE(label->text(), caption);
        else
            QCOMPARE(qobject_cast<QPushButton*>(widget)->text(), caption);
        // The caption fits: inside the window and clear of its box, for the
        // two labels that turn bold also in bold.
        QVERIFY(window.rect().contains(widget->geometry()));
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
        for (QAction* action : window.presetMenu()->actions())
            formats << action->text().remove('&');
        QCOMPARE(formats, (QStringList{"1/2.3\"", "1/1.8\"", "1/1.7\"", "Samsung A55", "Nikon-1", "(Micro) Four Thirds",
                                       "APS (Nikon)", "Full frame"}));
        QStringList fullFrame;
        for (QAction* action : window.presetMenu()->actions().last()->menu()->actions())
            fullFrame << action->text().remove('&');
        QCOMPARE(fullFrame, (QStringList{"Width (36mm)", "Height (24mm)", "Diagonal (43.27mm)"}));
        // The texts written stay numbers with a decimal point.
        window.presetMenu()->findChild<QAction*>("Diagonale4327mm")->trigger();
        QCOMPARE(window.findChild<QLineEdit*>("EditBildGroesse")->text(), QString("43.27"));
    }

    void englishFaultMessages_data() {
        QTest::addColumn<FaultKind>("kind");
        QTest::addColumn<QString>("text");
        AddRow("invalid", FaultKind::InvalidOperation, "Invalid floating point operation");
        AddRow("zero", FaultKind::DivisionByZero, "Floating point division by zero");
        AddRow("overflow", FaultKind::Overflow, "Floating point overflow");
    }
    void englishFaultMessages() {
        QFETCH(FaultKind, kind);
        QFETCH(QString, text);
        putEnglishModule();
        QCOMPARE(install("ENU"), program + ".ENU");
        QCOMPARE(FaultText(kind), text);
    }

    void englishFaultShownByTheWindow() {
        putEnglishModule();
        QCOMPARE(install("ENU"), program + ".ENU");
        LumivarWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        ErrorCapture errors;
        auto* focal = window.findChild<QLineEdit*>("EditBrennweite");
        focal->setFocus();
        QTest::keyClicks(focal, "+NAN");
        QCOMPARE(errors.texts, QStringList{"Invalid floating point operation."});
    }

    // Modules that are there but do not load are passed over.
    void unloadableModuleLeavesTheWindowGerman_data() {
        QTest::addColumn<QByteArray>("content");
        AddRow("empty", QByteArray());
        AddRow("text", QByteArray("ENU\n"));
        const QByteArray magic("\x3c\xb8\x64\x18\xca\xef\x9c\x95\xcd\x21\x1c\xbf\x60\xa1\xbd\xdd", 16);
        AddRow("half a header", magic.left(8));
        AddRow("header and nonsense", magic + QByteArray("\x42\xff\xff\xff\xff", 5));
        AddRow("program", QByteArray("\x7f\x45\x4c\x46\x02\x01\x01", 7)); // an ELF header
    }
    void unloadableModuleLeavesTheWindowGerman() {
        QFETCH(QByteArray, content);
        putModule(content);
        QCOMPARE(install("ENU"), std::string());
        LumivarWindow window;
        QCOMPARE(window.findChild<QPushButton*>("ButtonLanguage")->text(), QString("English"));
        const std::string_view overflow = known::FaultMessage(FaultKind::Overflow);
        QCOMPARE(FaultText(FaultKind::Overflow), QString::fromUtf8(overflow.data(), qsizetype(overflow.size())));
    }

    void moduleThatIsNoPlainFileIsPassedOver() {
        const QString path = QFile::decodeName(program.c_str()) + ".ENU";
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
        QCOMPARE(install("", {"", "", "en_US.UTF-8"}), program + ".ENU");
        // Every English locale ends at the one English module.
        QCOMPARE(install("", {"", "", "en_GB.UTF-8"}), program + ".ENU");
        QCOMPARE(install("", {"", "", "de_DE.UTF-8"}), std::string());
    }

    // A module damaged in any one byte either does not load or answers every
    // lookup from inside its own bytes: every read the loader makes (the
    // structure check, Qt's loading and every text of the window looked up)
    // stays inside the file. Every byte of the file is changed in three ways;
    // the bytes lie flush against an inaccessible page after them, then
    // before them, which records any read past either end.
    void damagedModuleReadsOnlyItsOwnBytes() {
        QFile module(QStringLiteral(LUMIVAR_LANGUAGE_MODULE));
        QVERIFY(module.open(QIODevice::ReadOnly));
        const QByteArray original = module.readAll();
        QVERIFY(LanguageModuleFromData(original));
        QFile ts(QStringLiteral(LUMIVAR_TS_FILE));
        QVERIFY(ts.open(QIODevice::ReadOnly));
        QList<QPair<QByteArray, QByteArray>> texts; // context, source
        QXmlStreamReader xml(&ts);
        QByteArray context;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == QLatin1String("name"))
                context = xml.readElementText().toUtf8();
            else if (xml.name() == QLatin1String("source"))
                texts.append({context, xml.readElementText().toUtf8()});
        }
        QVERIFY(texts.size() > 40);
        // Loads the bytes from where they lie and looks every text up;
        // whether they loaded.
        const auto loadAndLookUp = [&](const unsigned char* bytes, qsizetype size) {
            const std::unique_ptr<QTranslator> translator =
                LanguageModuleFromData(QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), size));
            if (!translator)
                return false;
            for (const auto& [textContext, source] : texts)
                translator->translate(textContext.constData(), source.constData());
            return true;
        };
        for (const auto flush : {test::BoundsRecorder::Flush::End, test::BoundsRecorder::Flush::Start}) {
            const bool atEnd = flush == test::BoundsRecorder::Flush::End;
            test::BoundsRecorder bytes(std::size_t(original.size()), flush);
            // The recorder sees a stray read: one byte past the end, or before the start.
            const volatile unsigned char* placed = bytes.Place(original.constData(), std::size_t(original.size()));
            (void)placed[atEnd ? original.size() : -1];
            QCOMPARE(bytes.strays(), 1);
            QCOMPARE(bytes.firstStray(), atEnd ? std::ptrdiff_t(original.size()) : std::ptrdiff_t(-1));
            // The undamaged module reads only its own bytes.
            QVERIFY(loadAndLookUp(bytes.Place(original.constData(), std::size_t(original.size())), original.size()));
            QCOMPARE(bytes.strays(), 0);
            int loaded = 0;
            for (qsizetype i = 0; i < original.size(); ++i) {
                for (const int change : {0x01, 0x80, 0xFF}) {
                    QByteArray damaged = original;
                    damaged[i] = char(damaged[i] ^ change);
                    loaded +=
                        loadAndLookUp(bytes.Place(damaged.constData(), std::size_t(damaged.size())), damaged.size());
                    QVERIFY2(bytes.strays() == 0,
                             qPrintable(QString("byte %1 xor 0x%2: %3 reads outside the module, the first at "
                                                "offset %4 (module of %5 bytes)")
                                            .arg(i)
                                            .arg(change, 2, 16, QChar('0'))
                                            .arg(bytes.strays())
                                            .arg(qlonglong(bytes.firstStray()))
                                            .arg(original.size())));
                }
            }
            QVERIFY(loaded > 0); // changed texts still load, damaged structure does not
        }
    }

    // The language button, table of its paths: the caption decides the
    // override; checks come first, and any failure shows the error box and
    // leaves the store and the window as they were. Each row arranges its
    // fault in a function of its own (ButtonScene above).
    void languageButton_data() {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<Arrange>("arrange");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("error");
        AddRow("German window", "English", Arrange(Nothing), "ENU", "");
        // German: the override removed, or "DEU" where the user's language
        // would choose English again.
        AddRow("English window", "Deutsch", Arrange(Nothing), "", "");
        AddRow("English window, English user", "Deutsch", Arrange(EnglishUser), "DEU", "");
        AddRow("not exactly English", "english", Arrange(EnglishUser), "DEU", "");
        AddRow("English module missing", "English", Arrange(NoModule), "", "Das englische Sprachmodul fehlt");
        AddRow("English module damaged", "English", Arrange(DamagedModule), "", "Das englische Sprachmodul fehlt");
        AddRow("German needs no module", "Deutsch", Arrange(NoModule), "", "");
        AddRow("program file replaced: the new file starts", "English", Arrange(ProgramReplaced), "ENU", "");
        AddRow("replaced by nothing executable", "English", Arrange(ReplacedByNothingExecutable), "",
               "Programmdatei ist nicht mehr da");
        AddRow("file named like the deleted program", "Deutsch", Arrange(FileNamedLikeTheDeletedProgram), "",
               "Programmdatei ist nicht mehr da");
        AddRow("deleted, same file back under its name", "Deutsch", Arrange(SameFileBackUnderItsName), "", "");
        AddRow("config folder is a file", "English", Arrange(ConfigFolderIsAFile), "",
               "konnte nicht gespeichert werden");
        AddRow("store too large", "English", Arrange(LargeStore), "", "die Datei ist zu groß");
        AddRow("store at its limit", "English", Arrange(StoreAtItsLimit), "", "die Datei ist zu groß");
        AddRow("store write-protected", "English", Arrange(WriteProtectedStore), "", "die Datei ist schreibgeschützt");
        AddRow("store of another user", "English", Arrange(OtherUsersStore), "", "gehört einem anderen Benutzer");
        AddRow("store locked by another process", "Deutsch", Arrange(StoreLocked), "",
               "von einem anderen Programm gesperrt");
        AddRow("start fails", "English", Arrange(StartFails), "", "konnte nicht neu gestartet werden");
        AddRow("new instance ends before its window", "English", Arrange(NewInstanceExits), "", "Exit-Code 1");
        AddRow("new instance closes the pipe, exits 0", "English", Arrange(NewInstanceClosesThePipeAndExits), "",
               "Exit-Code 0");
        AddRow("new instance killed before its window", "Deutsch", Arrange(NewInstanceKilled), "",
               "Signal 11 (SIGSEGV)");
        AddRow("new instance says other things, dies", "Deutsch", Arrange(NewInstanceSaysOtherThings), "",
               "Signal 9 (SIGKILL)");
        AddRow("unreadable value before, put back", "English", Arrange(UnreadableValueBeforeAFailure), "",
               "Exit-Code 1");
        AddRow("new instance comes up German", "English", Arrange(NewInstanceComesUpGerman), "",
               "nicht in der gewählten Sprache (ENU)");
        AddRow("new instance never ready", "English", Arrange(NewInstanceNeverReady), "",
               "nach 3 Sekunden noch kein Fenster");
    }
    void languageButton() {
        QFETCH(QString, caption);
        QFETCH(Arrange, arrange);
        QFETCH(QString, stored);
        QFETCH(QString, error);
        ButtonScene scene;
        QVERIFY(scene.root.isValid());
        arrange(scene);
        if (QTest::currentTestFailed())
            return;
        if (scene.cannotArrange)
            QSKIP("this fault cannot be arranged here");
        const LanguageSwitchSetup& setup = scene.setup;
        const std::string before = ReadFile(setup.storeFile);
        if (!scene.startTried)
            scene.speaks(caption == "English" ? "ENU" : "DEU");

        // The window with a value in it, and its real button.
        ButtonWindow w(setup);
        auto* focal = w.window.findChild<QLineEdit*>("EditBrennweite");
        focal->setText("50");
        ErrorCapture errors;
        w.click(caption);
        QVERIFY(w.waitForEnd());
        scene.endHolder();

        QCOMPARE(QString::fromStdString(ReadLocaleOverride(setup.storeFile, scene.program)), stored);
        if (scene.otherSurvives)
            QCOMPARE(ReadLocaleOverride(setup.storeFile, "/opt/other"), scene.other);
        if (error.isEmpty()) {
            QCOMPARE(errors.texts, QStringList());
            QVERIFY(!w.window.isVisible()); // handed over to the new instance
            QVERIFY(scene.started());
            QVERIFY(scene.standIn() > 0 && ::kill(scene.standIn(), 0) == 0); // runs on
            return;
        }
        QCOMPARE(errors.texts.size(), 1);
        QVERIFY2(errors.texts[0].contains(error), qPrintable(errors.texts[0]));
        QVERIFY2(errors.texts[0].contains(scene.root.path()), qPrintable(errors.texts[0]));
        QVERIFY(w.window.isVisible());
        QVERIFY(w.button->isEnabled());
        QCOMPARE(w.window.cursor().shape(), Qt::ArrowCursor);
        QCOMPARE(focal->text(), QString("50"));
        QCOMPARE(scene.started(), scene.startTried);
        if (scene.standIn() > 0) { // ended and reaped
            QCOMPARE(::kill(scene.standIn(), 0), -1);
            QCOMPARE(errno, ESRCH);
        }
        QCOMPARE(ReadFile(setup.storeFile), before); // nothing written, or put back
    }

    // The new instance fails while the store's lock is held elsewhere: the
    // override cannot be put back, and the box says so, and where.
    void rollbackFailureIsReported() {
        ButtonScene scene;
        scene.failingStandIn(kWaits);
        ButtonWindow w(scene.setup);
        ErrorCapture errors;
        w.click("English");
        QTRY_VERIFY_WITH_TIMEOUT(scene.standIn() > 0, 10000);
        scene.holder = lumivar::test::HoldFolderLock(scene.folder + "/config/Borland");
        QVERIFY(scene.holder > 0);
        ::kill(scene.standIn(), SIGKILL);
        QVERIFY(w.waitForEnd());
        QCOMPARE(errors.texts.size(), 1);
        QVERIFY2(errors.texts[0].contains("Signal 9") &&
                     errors.texts[0].contains("konnte nicht zurückgesetzt werden") &&
                     errors.texts[0].contains(scene.root.path() + "/config/Borland: von einem "
                                                                  "anderen Programm gesperrt"),
                 qPrintable(errors.texts[0]));
        scene.endHolder();
        QCOMPARE(ReadLocaleOverride(scene.setup.storeFile, scene.program), std::string("ENU"));
    }

    // Another window switched meanwhile: the failed switch puts back only
    // its own value and leaves the other writer's newer one.
    void rollbackLeavesAnotherWritersValue() {
        ButtonScene scene;
        scene.failingStandIn(kWaits);
        ButtonWindow w(scene.setup);
        ErrorCapture errors;
        w.click("English");
        QTRY_VERIFY_WITH_TIMEOUT(scene.standIn() > 0, 10000);
        QVERIFY(!WriteLocaleOverride(scene.setup.storeFile, scene.program, "DEU"));
        ::kill(scene.standIn(), SIGKILL);
        QVERIFY(w.waitForEnd());
        QCOMPARE(errors.texts.size(), 1);
        QVERIFY(!errors.texts[0].contains("zurückgesetzt"));
        QCOMPARE(ReadLocaleOverride(scene.setup.storeFile, scene.program), std::string("DEU"));
    }

    // Two windows switch to English at once; the first one's new instance
    // dies after the second's has come up: the first one's undo leaves the
    // choice the second has confirmed.
    void undoLeavesTheSameChoiceOfAnotherWindow() {
        ButtonScene scene;
        PutScript(scene.program, QByteArray(kMark) + "[ \"$(cat \"$0.mode\")\" = wait ] && exec sleep 60\n"
                                                     "printf 'ready ENU\\n' >&\"$LUMIVAR_READY_FD\"; exec sleep 60\n");
        LanguageSwitch first(scene.setup), second(scene.setup);
        QSignalSpy firstDone{&first, &LanguageSwitch::finished}, secondDone{&second, &LanguageSwitch::finished};
        PutFile(scene.program + ".mode", "wait");
        first.start("English");
        QTRY_VERIFY_WITH_TIMEOUT(scene.standIn() > 0, 10000);
        const pid_t waiting = scene.standIn();
        QVERIFY(QFile::remove(QFile::decodeName((scene.program + ".pid").c_str())));
        PutFile(scene.program + ".mode", "ready");
        second.start("English");
        QVERIFY(secondDone.wait(20000));
        QCOMPARE(secondDone[0][0].value<SwitchResult>().kind, SwitchResult::Kind::Done);
        ::kill(waiting, SIGKILL);
        QVERIFY(firstDone.wait(20000));
        QCOMPARE(firstDone[0][0].value<SwitchResult>().kind, SwitchResult::Kind::Killed);
        QCOMPARE(ReadLocaleOverride(scene.setup.storeFile, scene.program), std::string("ENU"));
    }

    // The window closed while the new instance is stopped before its window:
    // the new instance is ended and reaped, the override put back, no box.
    void closingTheWindowDuringTheHandshake() {
        ButtonScene scene;
        scene.failingStandIn("kill -STOP $$");
        const std::string before = ReadFile(scene.setup.storeFile);
        ButtonWindow w(scene.setup);
        ErrorCapture errors;
        w.click("English");
        QTRY_VERIFY_WITH_TIMEOUT(scene.standIn() > 0, 10000);
        const pid_t pid = scene.standIn();
        const auto state = [pid] {
            const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
            const std::size_t close = stat.rfind(')');
            return close == std::string::npos ? '?' : stat.at(close + 2);
        };
        QTRY_COMPARE_WITH_TIMEOUT(state(), 'T', 10000);
        QVERIFY(w.window.close());
        QCOMPARE(w.finished.size(), 1);
        QVERIFY(!w.languageSwitch.isRunning());
        QCOMPARE(::kill(pid, 0), -1); // gone, and no zombie left
        QCOMPARE(errno, ESRCH);
        QCOMPARE(errors.texts, QStringList());
        QCOMPARE(ReadFile(scene.setup.storeFile), before);
    }

    // Neither HOME nor XDG_CONFIG_HOME: the box names what is missing, and
    // nothing is started or created.
    void switchWithoutHome() {
        ButtonScene scene;
        const QByteArray home = qgetenv("HOME"), xdg = qgetenv("XDG_CONFIG_HOME");
        qunsetenv("HOME");
        qunsetenv("XDG_CONFIG_HOME");
        scene.setup.storeFile.clear();
        ButtonWindow w(scene.setup);
        ErrorCapture errors;
        w.click("English");
        QVERIFY(w.waitForEnd());
        qputenv("HOME", home);
        if (!xdg.isNull())
            qputenv("XDG_CONFIG_HOME", xdg);
        QCOMPARE(errors.texts.size(), 1);
        QVERIFY2(errors.texts[0].contains("HOME"), qPrintable(errors.texts[0]));
        QVERIFY(!scene.started());
    }

    // While the store's lock is waited for, the window goes on: keys typed
    // meanwhile reach their box before the error box comes; the language
    // button is disabled and the cursor busy.
    void lockWaitKeepsTheWindowResponsive() {
        ButtonScene scene;
        StoreLocked(scene);
        ButtonWindow w(scene.setup);
        w.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        auto* focal = w.window.findChild<QLineEdit*>("EditBrennweite");
        focal->setFocus();
        QString shownOver;
        const ErrorPresenter previous =
            SetErrorPresenter([&](const QString&, const QString&) { shownOver = focal->text(); });
        bool busyMeanwhile = false;
        QTimer::singleShot(300, focal, [&] {
            busyMeanwhile = !w.button->isEnabled() && w.window.cursor().shape() == Qt::BusyCursor;
            QTest::keyClicks(focal, "35");
        });
        w.button->click();
        QVERIFY(w.waitForEnd());
        SetErrorPresenter(previous);
        QVERIFY(busyMeanwhile);
        QCOMPARE(shownOver, QString("35"));
        QCOMPARE(focal->text(), QString("35"));
    }

    // The real error box shows its text as it is: a folder named with markup
    // is not rendered.
    void errorBoxShowsPlainText() {
        const ErrorPresenter previous = SetErrorPresenter({});
        QMessageBox* shown = nullptr;
        Qt::TextFormat format = Qt::AutoText;
        QString text;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                shown = box;
                format = box->textFormat();
                text = box->text();
                box->accept();
            }
        });
        poll.start(20);
        ShowErrorBox("Das englische Sprachmodul fehlt oder ist beschädigt: /opt/<b>bold</b>/x.ENU");
        SetErrorPresenter(previous);
        QVERIFY(shown);
        QCOMPARE(format, Qt::PlainText);
        QCOMPARE(text, QString("Das englische Sprachmodul fehlt oder ist beschädigt: "
                               "/opt/<b>bold</b>/x.ENU."));
    }

    // The error texts of the button in the English window.
    void languageButtonErrorsInEnglish() {
        putEnglishModule();
        QCOMPARE(install("ENU"), program + ".ENU");
        using Kind = LanguageError::Kind;
        QCOMPARE(LanguageErrorText({Kind::Store, "/x", EWOULDBLOCK}),
                 QString("The language setting could not be saved: /x: locked by another program"));
        QCOMPARE(LanguageErrorText({Kind::NotRegularFile, "/x"}),
                 QString("The language setting could not be saved: /x: is not a regular file"));
        // Any other system error is told as the system tells it.
        QVERIFY(LanguageErrorText({Kind::Store, "/x", EINVAL}).endsWith(QString::fromLocal8Bit(std::strerror(EINVAL))));
        QVERIFY2(SwitchText({SwitchResult::Kind::ProgramGone, "/x"}).startsWith("The language cannot be switched"),
                 qPrintable(SwitchText({SwitchResult::Kind::ProgramGone, "/x"})));
        SwitchResult exited{SwitchResult::Kind::Exited, "/opt/x", "1"};
        exited.putBack = StoreFailureOf({Kind::OtherOwner, "/c/Locales"});
        const QString text = SwitchText(exited);
        for (const char* part : {"The program could not be restarted: /opt/x", "could not be put back",
                                 "/c/Locales: "
                                 "the file belongs to another user"})
            QVERIFY2(text.contains(part), qPrintable(text));
        QCOMPARE(SwitchText({SwitchResult::Kind::OtherLanguage, "/opt/x", "ENU"}),
                 QString("The program could not be restarted: /opt/x: the new instance did not come up in the "
                         "chosen language (ENU) and was ended"));
        for (const LanguageError& home : {LanguageError(Kind::NoHome), LanguageError(Kind::HomeNotEncoded, "/h\xff")})
            QVERIFY2(LanguageErrorText(home).contains("HOME") &&
                         !LanguageErrorText(home).contains(QString::fromUtf8("ä")),
                     qPrintable(LanguageErrorText(home)));
    }

    // An instance started by LaunchInstance writes the handshake once its
    // main window has been painted (not another window before it), then
    // closes the inherited pipe, and passes no pipe on.
    void newInstanceReportsWhenItsWindowIsUp() {
        int ends[2];
        QCOMPARE(::pipe(ends), 0);
        qputenv("LUMIVAR_READY_FD", QByteArray::number(ends[1]));
        QWidget window;
        ReportReadyWhenShown(window, "ENU");
        QVERIFY(!qEnvironmentVariableIsSet("LUMIVAR_READY_FD"));
        pollfd readEnd{ends[0], POLLIN, 0};
        QWidget box; // an error box at start
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QTest::qWait(100);
        QCOMPARE(::poll(&readEnd, 1, 0), 0); // not yet

        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE(::poll(&readEnd, 1, 0), 1);
        QVERIFY(readEnd.revents & POLLHUP);
        char message[16] = {};
        QCOMPARE(::read(ends[0], message, sizeof message), ssize_t(10));
        QCOMPARE(QByteArray(message), QByteArray("ready ENU\n"));
        ::close(ends[0]);
    }

    // A window that goes before it is painted closes the pipe without a word.
    void newInstanceWithoutWindowSaysNothing() {
        int ends[2];
        QCOMPARE(::pipe(ends), 0);
        qputenv("LUMIVAR_READY_FD", QByteArray::number(ends[1]));
        {
            QWidget window;
            ReportReadyWhenShown(window, "ENU");
        }
        char byte;
        QCOMPARE(::read(ends[0], &byte, 1), ssize_t(0));
        ::close(ends[0]);
    }

    // The instance that waited may be gone before this one is up (its window
    // was closed meanwhile): a handshake nobody reads ends nothing.
    void newInstanceOutlivesTheInstanceThatWaited() {
        int ends[2];
        QCOMPARE(::pipe(ends), 0);
        ::close(ends[0]);
        qputenv("LUMIVAR_READY_FD", QByteArray::number(ends[1]));
        QWidget window;
        ReportReadyWhenShown(window, "DEU");
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE(::fcntl(ends[1], F_GETFD), -1); // written and closed
        QVERIFY(window.isVisible());
    }
};

QTEST_MAIN(LanguageTest)
#include "test_language.moc"
