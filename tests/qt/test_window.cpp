// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// The main window on Qt's offscreen platform: what the user sees and does.
#include "errorbox.h"
#include "lumivarapplication.h"
#include "lumivarwindow.h"
#include "presets.h"
#include "testhelpers.h"

#include <QAccessible>
#include <QClipboard>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QtMath>
#include <algorithm>
#include <cmath>
#include <memory>

using namespace lumivar;
using namespace lumivar::test;

Q_DECLARE_METATYPE(lumivar::FaultKind)

namespace {

const QStringList kInputBoxes = InputBoxes();
const QStringList kResultBoxes = ResultBoxes();
const QStringList kButtons = WindowButtons();

// Waits for a popup menu (or, when none is expected, a moment), closes it and
// tells its object name and where it opened.
QString TakeOpenPopup(bool expectOne, QPoint* pos = nullptr) {
    if (expectOne)
        (void)QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; });
    else
        QTest::qWait(20);
    QWidget* popup = QApplication::activePopupWidget();
    if (!popup)
        return "none";
    if (pos)
        *pos = popup->pos();
    const QString name = popup->objectName();
    popup->close();
    return name;
}

// What a box shows after the typical event, as the tests know it.
QString TypicalEventShows(std::string_view box) {
    for (const known::Shown& shown : known::kTypicalEventShows)
        if (shown.box == box)
            return QString::fromUtf8(shown.text.data(), qsizetype(shown.text.size()));
    return "(not a box)";
}

} // namespace

class WindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<LumivarWindow> window;

    QLineEdit* box(const QString& name) { return window->findChild<QLineEdit*>(name); }
    QLabel* label(const QString& name) { return window->findChild<QLabel*>(name); }

    void show() {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }

    // A new window in English: `translator` holds the English module while
    // the window lives.
    void showEnglish(QTranslator& translator) {
        QVERIFY(translator.load(QStringLiteral(LUMIVAR_LANGUAGE_MODULE)));
        QCoreApplication::installTranslator(&translator);
        window = std::make_unique<LumivarWindow>();
        show();
    }

    // Replaces the text of a box the way a user does: select all, then type
    // (or delete when the new text is empty).
    void type(const QString& name, const QString& text) {
        QLineEdit* edit = box(name);
        QVERIFY2(edit, qPrintable(name));
        edit->setFocus();
        edit->selectAll();
        if (text.isEmpty())
            QTest::keyClick(edit, Qt::Key_Backspace);
        else
            QTest::keyClicks(edit, text);
    }

    // Runs steps like "@Diagonale4327mm; EditBrennweite=50; !ButtonNeustart":
    // a preset from the menu, typing into a box, clicking a button.
    void run(const QString& steps) {
        for (QString step : steps.split(';', Qt::SkipEmptyParts)) {
            step = step.trimmed();
            if (step.startsWith('@')) {
                auto* action = window->presetMenu()->findChild<QAction*>(step.mid(1));
                QVERIFY2(action, qPrintable(step));
                action->trigger();
            } else if (step.startsWith('!')) {
                auto* button = window->findChild<QPushButton*>(step.mid(1));
                QVERIFY2(button, qPrintable(step));
                QTest::mouseClick(button, Qt::LeftButton);
            } else {
                type(step.section('=', 0, 0), step.section('=', 1));
            }
        }
    }

    // A double click, once the events that typing left have been handled, as
    // they are long before a user's hand reaches the mouse.
    void doubleClick(QPoint at) {
        QCoreApplication::processEvents();
        QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {}, at);
    }

    // G just derived, R no solution, W the form's white, N the window colour.
    QColor expectedBackground(QChar code) {
        const TColor colour = code == 'G' ? clComputed : code == 'R' ? clNoSolution : code == 'W' ? clWhite : clWindow;
        return ExpectedBackground(colour, window->palette());
    }

    QColor shownBackground(QLineEdit* edit) {
        return edit->palette().color(edit->isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Base);
    }

private slots:
    void init() {
        window = std::make_unique<LumivarWindow>();
        show();
    }
    void cleanup() { window.reset(); }

    void startsEmptyWithFixedLayout() {
        QCOMPARE(window->objectName(), QString("LumivarForm"));
        QCOMPARE(window->windowTitle(), QString("Lumivar"));
        QCOMPARE(window->size(), QSize(530, 239));
        QCOMPARE(window->minimumSize(), QSize(530, 239));
        QCOMPARE(window->maximumSize(), QSize(530, 239));
        QVERIFY(!(window->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(window->windowFlags() & Qt::WindowMinimizeButtonHint);
        QCOMPARE(QApplication::focusWidget(), box("EditObjektGroesse"));
        for (const QString& name : kInputBoxes + kResultBoxes) {
            QVERIFY2(box(name), qPrintable(name));
            QVERIFY(box(name)->text().isEmpty());
            QVERIFY(box(name)->isEnabled());
            // Result boxes: no focus, no typing (no focus policy, read-only).
            QCOMPARE(box(name)->isReadOnly(), kResultBoxes.contains(name));
            QCOMPARE(box(name)->focusPolicy() == Qt::NoFocus, kResultBoxes.contains(name));
        }
        QVERIFY(!label("LabelDistanz")->font().bold());
        QVERIFY(!label("LabelFaktor")->font().bold());
        QTest::keyClicks(box("EditBildwinkel"), "5");
        QVERIFY(box("EditBildwinkel")->text().isEmpty());
        QVERIFY(window->form().EditBildwinkel.Text().empty());
    }

    void controlsSitWhereDesigned_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        // Labels size themselves: only their position is fixed.
        for (const known::Control& c : known::kControls)
            QTest::newRow(c.name.data()) << QString::fromUtf8(c.name.data(), qsizetype(c.name.size()))
                                         << QRect(c.left, c.top, c.width, c.height);
    }
    void controlsSitWhereDesigned() {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        auto* widget = window->findChild<QWidget*>(name);
        QVERIFY(widget);
        if (geometry.size().isNull())
            QCOMPARE(widget->pos(), geometry.topLeft());
        else
            QCOMPARE(widget->geometry(), geometry);
    }

    void captionsAreGerman_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("labels");
        const struct {
            const char *name, *caption, *labels;
        } rows[] = {
            {"Label4", "Objektgröße [mm]", "EditObjektGroesse"},
            {"Label5", "Bildgröße [mm]", "EditBildGroesse"},
            {"Label7", "Bildwinkel", "EditBildwinkel"},
            {"Label1", "Hyp. Entf. [m]", "EditHyperfokaleDistanz"},
            {"Label8", "Min Entf. [m]", "EditMinDistanz"},
            {"LabelDistanz", "Entfernung [m]", "EditDistanz"},
            {"Label2", "Brennweite [mm]", "EditBrennweite"},
            {"LabelFaktor", "Vergrößerung", "EditVergrFaktor"},
            {"Label3", "Blende", "EditBlende"},
            {"Label9", "Max. Entf. [m]", "EditMaxDistanz"},
            {"Label6", "KB: 24mm * 36mm,   APS: 15,8mm * 23,6mm,   1/1,7\": 5,7mm * 7,6mm,   1/1,8\": 5,32mm * 7,18mm",
             ""},
            {"ButtonRechneDistanz", "Berechnen", ""},
            {"ButtonRechneVergr", "Berechnen", ""},
            {"ButtonLanguage", "English", ""},
            {"ButtonNeustart", "Neustart", ""},
        };
        for (const auto& row : rows)
            AddRow(row.name, QString(row.name), QString(row.caption), QString(row.labels));
    }
    // Every caption as designed, without access keys; a screen reader announces
    // each box by its label's caption and each button by its own.
    void captionsAreGerman() {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QString, labels);
        auto* widget = window->findChild<QWidget*>(name);
        QVERIFY(widget);
        const QString shown = widget->property("text").toString();
        QCOMPARE(shown, caption);
        QVERIFY(!shown.contains('&'));
        if (auto* shownLabel = qobject_cast<QLabel*>(widget))
            QCOMPARE(shownLabel->buddy() ? shownLabel->buddy()->objectName() : QString(), labels);
        QAccessibleInterface* named = QAccessible::queryAccessibleInterface(labels.isEmpty() ? widget : box(labels));
        if (qobject_cast<QPushButton*>(widget))
            QCOMPARE(named->text(QAccessible::Name), caption);
        // A box's name begins with its caption's words (voice control finds
        // it by them) and says the unit in words, never in brackets.
        if (!labels.isEmpty()) {
            const QString words = caption.section(" [", 0, 0);
            const QString name = named->text(QAccessible::Name);
            QVERIFY2(name.startsWith(words), qPrintable(name));
            QVERIFY2(!name.contains('['), qPrintable(name));
            if (caption.endsWith("[mm]"))
                QVERIFY2(name.contains("in Millimetern"), qPrintable(name));
            if (caption.endsWith("[m]"))
                QVERIFY2(name.contains("in Metern"), qPrintable(name));
        }
    }

    void resultBoxesStayReadableToAssistiveTechnology() {
        run("EditBildGroesse=36; EditBrennweite=50");
        QAccessibleInterface* angle = QAccessible::queryAccessibleInterface(box("EditBildwinkel"));
        QCOMPARE(angle->text(QAccessible::Name), QString("Bildwinkel in Grad"));
        QCOMPARE(angle->text(QAccessible::Value), QString("39.60"));
        QVERIFY(angle->state().readOnly);
        QVERIFY(!angle->state().disabled);
        QVERIFY(!angle->state().focusable);
    }

    // The worked chains of the form (its tests and the session cases pin the
    // numbers): after each, every widget shows what the form holds.
    void workedChains_data() {
        QTest::addColumn<QString>("steps");

        const QString overview = known::kTypicalEventRun;
        AddRow("typical event", overview);
        AddRow("far limit close to the hyperfocal distance", overview + "; EditDistanz=10.8");
        AddRow("far limit infinite", overview + "; EditDistanz=11");
        AddRow("infinity and back", overview + "; EditDistanz=11; EditDistanz=5");
        AddRow("image size follows the rounded factor", "EditDistanz=1; EditBrennweite=50; EditObjektGroesse=500");
        AddRow("no solution", "EditBrennweite=50; EditDistanz=0.1");
        AddRow("distance from the factor", "EditBrennweite=50; EditVergrFaktor=10");
        AddRow("values follow the rounded texts",
               "EditBrennweite=50; EditObjektGroesse=36; EditBildGroesse=24; EditDistanz=3; EditDistanz=");
        AddRow("clear button", overview + "; !ButtonNeustart");
        AddRow("derived image size after clearing",
               overview + "; !ButtonNeustart; EditVergrFaktor=10; EditObjektGroesse=36");
        AddRow("angle of view", "EditBildGroesse=36; EditBrennweite=18");
    }
    void workedChains() {
        QFETCH(QString, steps);
        run(steps);
        const TLumivarForm& form = window->form();
        for (TEdit* edit : form.Edits()) {
            QLineEdit* widget = window->boxOf(*edit);
            const QString name = QString::fromUtf8(edit->Name());
            QVERIFY2(widget, qPrintable(name));
            QCOMPARE(widget->text(), QString::fromUtf8(edit->Text()));
            QVERIFY2(shownBackground(widget) == ExpectedBackground(edit->Color(), window->palette()), qPrintable(name));
        }
        QCOMPARE(label("LabelDistanz")->font().bold(), form.LabelDistanz.Bold());
        QCOMPARE(label("LabelFaktor")->font().bold(), form.LabelFaktor.Bold());
    }

    // The typical event as the user meets it: every box's text and colour and
    // the bold label, against the tests' fixed values.
    void typicalEventShowsTheKnownValues() {
        run(known::kTypicalEventRun);
        for (const known::Shown& shown : known::kTypicalEventShows) {
            QLineEdit* widget = box(QString::fromUtf8(shown.box.data(), qsizetype(shown.box.size())));
            QVERIFY2(widget, shown.box.data());
            QCOMPARE(widget->text(), TypicalEventShows(shown.box));
            const known::Rgb rgb = known::kLight.of(shown.colour);
            QVERIFY2(shownBackground(widget) == QColor(rgb.red, rgb.green, rgb.blue), shown.box.data());
        }
        QVERIFY(label(QString::fromUtf8(known::kTypicalEventBold.data()))->font().bold());
        QCOMPARE(label("LabelDistanz")->font().bold(), known::kTypicalEventBold == "LabelDistanz");
        QCOMPARE(label("LabelFaktor")->font().bold(), known::kTypicalEventBold == "LabelFaktor");
    }

    void typingKeepsTheCaret() {
        run("EditBrennweite=50; EditDistanz=5");
        QLineEdit* distance = box("EditDistanz");
        distance->setCursorPosition(0);
        QTest::keyClick(distance, Qt::Key_1); // "15"
        QCOMPARE(distance->text(), QString("15"));
        QCOMPARE(distance->cursorPosition(), 1);
        QCOMPARE(box("EditVergrFaktor")->text(), window->form().EditVergrFaktor.Text().c_str());
    }

    void presetMenuHoldsTheEightFormats() {
        QMenu* menu = window->presetMenu();
        QCOMPARE(menu->objectName(), QString("PopupMenu1"));
        const QList<QAction*> formats = menu->actions();
        const auto presets = PresetFormats();
        QCOMPARE(formats.size(), qsizetype(presets.size()));
        for (std::size_t i = 0; i < presets.size(); ++i) {
            QAction* format = formats[int(i)];
            QCOMPARE(format->objectName(), QString::fromUtf8(presets[i].name));
            QCOMPARE(format->text().remove('&'), QString::fromUtf8(presets[i].caption));
            const QList<QAction*> items = format->menu()->actions();
            QCOMPARE(items.size(), 3);
            for (int j = 0; j < 3; ++j) {
                QCOMPARE(items[j]->objectName(), QString::fromUtf8(presets[i].items[j].name));
                QCOMPARE(items[j]->text().remove('&'), QString::fromUtf8(presets[i].items[j].caption));
                QVERIFY(items[j]->shortcut().isEmpty() && !items[j]->isCheckable());
            }
        }
        QCOMPARE(formats.last()->menu()->actions().last()->text(), QString("&Diagonale (43,27mm)"));
    }

    void presetWritesItsTextAndRepeatingChangesNothing_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QChar>("colour");
        AddRow("new form", "", "Hhe24mm", "24", QChar('W'));
        AddRow("replaces a typed size", "EditBildGroesse=7", "Breite616mm", "6.16", QChar('W'));
        AddRow("same text as derived", "EditObjektGroesse=718; EditVergrFaktor=100", "Breite718mm", "7.18", QChar('G'));
    }
    void presetWritesItsTextAndRepeatingChangesNothing() {
        QFETCH(QString, before);
        QFETCH(QString, preset);
        QFETCH(QString, text);
        QFETCH(QChar, colour);
        run(before);
        run("@" + preset);
        QCOMPARE(box("EditBildGroesse")->text(), text);
        QCOMPARE(shownBackground(box("EditBildGroesse")), expectedBackground(colour));

        QList<std::shared_ptr<QSignalSpy>> spies;
        QStringList shown;
        for (QLineEdit* edit : window->findChildren<QLineEdit*>()) {
            spies << std::make_shared<QSignalSpy>(edit, &QLineEdit::textChanged);
            shown << edit->text() + shownBackground(edit).name();
        }
        const bool derived = window->form().ImageSizeDerived();
        run("@" + preset);
        QStringList after;
        for (QLineEdit* edit : window->findChildren<QLineEdit*>())
            after << edit->text() + shownBackground(edit).name();
        QCOMPARE(after, shown);
        for (const auto& spy : spies)
            QCOMPARE(spy->count(), 0);
        QCOMPARE(window->form().ImageSizeDerived(), derived);
    }

    void contextMenus_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("menu");
        AddRow("EditBildGroesse", "EditBildGroesse", "PopupMenu1");
        for (const QString& name : kInputBoxes)
            if (name != "EditBildGroesse")
                AddRow(qPrintable(name), name, "qt_edit_menu");
        for (const QString& name : kResultBoxes)
            AddRow(qPrintable(name), name, "ResultMenu");
        AddRow("Label5", "Label5", "none");
    }
    // A right click opens the preset menu at the pointer in the image-size
    // box only; the other input boxes keep the standard edit menu, the result
    // boxes have their copy menu.
    void contextMenus() {
        QFETCH(QString, name);
        QFETCH(QString, menu);
        auto* widget = window->findChild<QWidget*>(name);
        const QPoint at = widget->mapTo(window.get(), QPoint(10, 8));
        // The menu opens on the press (its release would go to the menu).
        QTest::mousePress(window->windowHandle(), Qt::RightButton, {}, at);
        QPoint opened;
        QCOMPARE(TakeOpenPopup(menu != "none", &opened), menu);
        QTest::mouseRelease(window->windowHandle(), Qt::RightButton, {}, at);
        if (menu != "none" && menu != "qt_edit_menu")
            QCOMPARE(opened, window->mapToGlobal(at));
    }

    // The keyboard's context-menu command: the menu key (which the X11
    // platform turns into a keyboard context-menu event) or Shift+F10.
    void keyboardOpensThePresetMenu_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("menuKey");
        QTest::addColumn<QString>("menu");
        AddRow("menu key", "EditBildGroesse", true, "PopupMenu1");
        AddRow("shift+F10", "EditBildGroesse", false, "PopupMenu1");
        AddRow("menu key elsewhere", "EditDistanz", true, "qt_edit_menu");
        AddRow("shift+F10 elsewhere", "EditDistanz", false, "qt_edit_menu");
    }
    void keyboardOpensThePresetMenu() {
        QFETCH(QString, name);
        QFETCH(bool, menuKey);
        QFETCH(QString, menu);
        QLineEdit* edit = box(name);
        edit->setFocus();
        if (menuKey) {
            QContextMenuEvent event(QContextMenuEvent::Keyboard, edit->rect().center(),
                                    edit->mapToGlobal(edit->rect().center()));
            QCoreApplication::sendEvent(edit, &event);
        } else {
            QTest::keyClick(window->windowHandle(), Qt::Key_F10, Qt::ShiftModifier);
        }
        QPoint opened;
        QCOMPARE(TakeOpenPopup(menu != "none", &opened), menu);
        if (menu == "PopupMenu1")
            QCOMPARE(opened, edit->mapToGlobal(QPoint(0, 0)));
    }

    void presetMenuChoosesWithTheKeyboard() {
        box("EditBildGroesse")->setFocus();
        QTest::keyClick(window->windowHandle(), Qt::Key_F10, Qt::ShiftModifier);
        QMenu* menu = window->presetMenu();
        QTRY_VERIFY(menu->isVisible());
        // The last format, Kleinbild: Up wraps to it, Right opens it, Down
        // twice reaches the diagonal.
        QTest::keyClick(menu, Qt::Key_Up);
        QTest::keyClick(menu, Qt::Key_Right);
        QMenu* submenu = menu->actions().last()->menu();
        QTRY_VERIFY(submenu->isVisible());
        QTest::keyClick(submenu, Qt::Key_Down);
        QTest::keyClick(submenu, Qt::Key_Down);
        QTest::keyClick(submenu, Qt::Key_Return);
        QTRY_COMPARE(box("EditBildGroesse")->text(), QString("43.27"));
    }

    void tabOrderSkipsTheResultBoxes() {
        run("EditObjektGroesse=36; EditBildGroesse=24; EditBrennweite=50");
        box("EditObjektGroesse")->setFocus();
        const QStringList expected = {"EditBildGroesse", "EditDistanz",         "EditBrennweite",    "EditVergrFaktor",
                                      "EditBlende",      "ButtonRechneDistanz", "ButtonRechneVergr", "ButtonLanguage",
                                      "ButtonNeustart",  "EditObjektGroesse"};
        for (const QString& name : expected) {
            QTest::keyClick(window->windowHandle(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget()->objectName(), name);
            // Entering a box with the keyboard selects its whole text.
            if (auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget()))
                QCOMPARE(edit->selectedText(), edit->text());
        }
    }

    void enterAndEscPressNoButton() {
        run("EditBrennweite=50; EditDistanz=5");
        QList<std::shared_ptr<QSignalSpy>> spies;
        for (const QString& name : kButtons)
            spies << std::make_shared<QSignalSpy>(window->findChild<QPushButton*>(name), &QPushButton::clicked);
        for (const QString& name : kInputBoxes) {
            box(name)->setFocus();
            for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
                QTest::keyClick(window->windowHandle(), key);
        }
        for (const auto& spy : spies)
            QCOMPARE(spy->count(), 0);
        QCOMPARE(box("EditDistanz")->text(), QString("5"));
    }

    void languageButtonOnlySignals() {
        QSignalSpy spy(window.get(), &LumivarWindow::languageButtonClicked);
        run("EditBrennweite=50; !ButtonLanguage");
        QCOMPARE(spy.count(), 1);
        QCOMPARE(box("EditBrennweite")->text(), QString("50"));
    }

    // A fault shows the error box; then the window takes input again.
    void faultShowsTheErrorBoxAndTheWindowGoesOn() {
        ErrorCapture errors;
        run(known::kTypicalEventRun);
        QVERIFY(errors.texts.isEmpty());
        run("EditBrennweite=+NAN");
        QCOMPARE(errors.captions, QStringList{QString::fromUtf8(known::kFaultCaption.data())});
        QCOMPARE(errors.texts, QStringList{KnownFaultMessage(FaultKind::InvalidOperation) + '.'});
        run("EditBrennweite=50; EditDistanz=5.0");
        QCOMPARE(box("EditVergrFaktor")->text(), TypicalEventShows("EditVergrFaktor"));
        QCOMPARE(box("EditMaxDistanz")->text(), TypicalEventShows("EditMaxDistanz"));
        QCOMPARE(errors.texts.size(), 1);
    }

    void faultMessagesAndCaptions_data() {
        QTest::addColumn<FaultKind>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("text");
        const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
        const QString box = QString::fromUtf8(known::kFaultCaption.data());
        AddRow("invalid", FaultKind::InvalidOperation, box, KnownFaultMessage(FaultKind::InvalidOperation) + '.');
        AddRow("zero", FaultKind::DivisionByZero, box, KnownFaultMessage(FaultKind::DivisionByZero) + '.');
        AddRow("overflow", FaultKind::Overflow, box, KnownFaultMessage(FaultKind::Overflow) + '.');
        // The runtime's report, not the error box: no full stop added.
        AddRow("pow", FaultKind::PowOverflow, program, KnownFaultMessage(FaultKind::PowOverflow));
    }
    // The German window shows each fault's message as the tests know it.
    void faultMessagesAndCaptions() {
        QFETCH(FaultKind, kind);
        QFETCH(QString, caption);
        QFETCH(QString, text);
        QCOMPARE(FaultText(kind), KnownFaultMessage(kind));
        ErrorCapture errors;
        ShowFault(kind);
        QCOMPARE(errors.captions, QStringList{caption});
        QCOMPARE(errors.texts, QStringList{text});
    }

    void errorBoxText_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("text");
        AddRow("letter", "Fehler", "Fehler.");
        AddRow("digit", "Fehler 7", "Fehler 7.");
        AddRow("colon", "Fehler:", "Fehler:.");
        AddRow("umlaut", "Überlauf", "Überlauf.");
        AddRow("full stop", "Fehler.", "Fehler.");
        AddRow("exclamation", "Fehler!", "Fehler!");
        AddRow("parenthesis", "(Fehler)", "(Fehler)");
        AddRow("blank", "Fehler ", "Fehler ");
        AddRow("empty", "", "");
    }
    void errorBoxText() {
        QFETCH(QString, message);
        QFETCH(QString, text);
        QCOMPARE(ErrorBoxText(message), text);
    }

    // The real box: critical, modal, captioned, one OK button.
    void errorBoxIsAModalCriticalBox() {
        QString caption, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QList<QAbstractButton*> buttons;
        bool modal = false;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            caption = box->windowTitle();
            text = box->text();
            icon = box->icon();
            buttons = box->buttons();
            modal = box->windowModality() == Qt::ApplicationModal;
            box->button(QMessageBox::Ok)->click();
        });
        ShowErrorBox("Gleitkommaüberlauf");
        QCOMPARE(caption, QString("Lumivar"));
        QCOMPARE(text, QString("Gleitkommaüberlauf."));
        QCOMPARE(icon, QMessageBox::Critical);
        QCOMPARE(buttons.size(), 1);
        QVERIFY(modal);
    }

    // An exception escaping an event handler is shown, and the program goes on.
    void exceptionInAHandlerIsShown() {
        struct Thrower : QObject {
            bool event(QEvent* e) override {
                if (e->type() == QEvent::User)
                    throw std::runtime_error("Kaputt");
                return QObject::event(e);
            }
        } thrower;
        ErrorCapture errors;
        QEvent event(QEvent::User);
        QCoreApplication::sendEvent(&thrower, &event);
        QCOMPARE(errors.texts, QStringList{"Kaputt."});
        QCOMPARE(errors.captions, QStringList{"Lumivar"});
    }

    // With the font in use, every label ends left of its box (plain and bold),
    // and no caption is clipped.
    void labelsFitBesideTheirBoxes() {
        QCOMPARE(QFontInfo(window->font()).family(), QString("Liberation Sans"));
        auto check = [this] {
            for (QLabel* lab : window->findChildren<QLabel*>()) {
                const QFontMetrics metrics(lab->font());
                QVERIFY2(lab->width() >= metrics.horizontalAdvance(lab->text()), qPrintable(lab->objectName()));
                QVERIFY2(lab->height() >= metrics.height(), qPrintable(lab->objectName()));
                if (QWidget* buddy = lab->buddy())
                    QVERIFY2(lab->geometry().right() < buddy->x(), qPrintable(lab->objectName()));
                else
                    QVERIFY(lab->geometry().right() < window->width());
            }
            for (QPushButton* button : window->findChildren<QPushButton*>())
                QVERIFY(QFontMetrics(button->font()).horizontalAdvance(button->text()) + 8 < button->width());
        };
        check();
        run("EditBrennweite=50; EditDistanz=5"); // LabelFaktor bold
        QVERIFY(label("LabelFaktor")->font().bold());
        check();
        run("EditVergrFaktor=10"); // LabelDistanz bold
        QVERIFY(label("LabelDistanz")->font().bold());
        check();
    }

    void captionsKeepAGapBeforeTheirBoxes_data() {
        QTest::addColumn<bool>("english");
        QTest::addColumn<int>("minimumGap"); // in pixels of the window's layout
        // The English captions are ours and keep two pixels. The German ones
        // are fixed; in Liberation Sans "Objektgröße [mm]" leaves one pixel at
        // 1x and 1.5x and two at 2x, so they are held to not touching.
        AddRow("German", false, 1);
        AddRow("English", true, 2);
    }
    // As the window is drawn (at the scale QT_SCALE_FACTOR gives, 1 unless
    // set: ctest runs this at 1.5 and 2 too), the ink of every caption ends
    // the minimum gap or more left of its box, plain and bold. Ink is a pixel
    // clearly darker or lighter than the window's background.
    void captionsKeepAGapBeforeTheirBoxes() {
        QFETCH(bool, english);
        QFETCH(int, minimumGap);
        QTranslator translator;
        if (english) {
            window.reset();
            showEnglish(translator);
        }
        const qreal scale = window->devicePixelRatioF();
        const int minimum = qFloor(minimumGap * scale);
        QStringList gaps, tooClose;
        auto check = [&] {
            const QImage image = window->grab().toImage();
            const int background = qGray(window->palette().color(QPalette::Window).rgb());
            for (QLabel* lab : window->findChildren<QLabel*>()) {
                QWidget* buddy = lab->buddy();
                if (!buddy)
                    continue;
                const int boxLeft = qRound(buddy->x() * scale);
                int inkRight = -1;
                for (int y = qRound(lab->y() * scale); y <= qRound(lab->geometry().bottom() * scale); ++y)
                    for (int x = qRound(lab->x() * scale); x < boxLeft; ++x)
                        if (qAbs(qGray(image.pixel(x, y)) - background) > 48)
                            inkRight = qMax(inkRight, x);
                const QString caption = lab->text() + (lab->font().bold() ? " (bold)" : "");
                const int gap = boxLeft - 1 - inkRight;
                gaps << QString("%1: %2").arg(caption).arg(inkRight < 0 ? QString("no ink") : QString::number(gap));
                if (inkRight < 0 || gap < minimum)
                    tooClose << gaps.last();
            }
        };
        check();
        run("EditBrennweite=50; EditDistanz=5"); // LabelFaktor bold
        check();
        run("EditVergrFaktor=10"); // LabelDistanz bold
        check();
        gaps.removeDuplicates();
        tooClose.removeDuplicates();
        qInfo("gaps in pixels at scale %g: %s", scale, qPrintable(gaps.join(", ")));
        QVERIFY2(tooClose.isEmpty(),
                 qPrintable(
                     QString("fewer than %1 pixels at scale %2: %3").arg(minimum).arg(scale).arg(tooClose.join(", "))));
    }

    void boxesShowTheirColoursReadably_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("switchLater");
        AddRow("light desktop", false, false);
        AddRow("dark desktop", true, false);
        AddRow("switched to dark while running", true, true);
    }
    // Every box shows exactly the form's background with text of at least
    // 4.5:1 contrast, enabled or not, on a light or a dark desktop.
    void boxesShowTheirColoursReadably() {
        QFETCH(bool, dark);
        QFETCH(bool, switchLater);
        const QPalette original = QApplication::palette();
        if (dark && !switchLater) {
            QApplication::setPalette(DarkPalette());
            window = std::make_unique<LumivarWindow>();
            show();
        }
        // Green results, a red factor, a white distance, window-coloured inputs.
        run(known::kTypicalEventRun + QString("; EditDistanz=0.1"));
        if (dark && switchLater) {
            QApplication::setPalette(DarkPalette());
            QCoreApplication::processEvents(); // the new palette reaches the widgets
        }
        const auto& edits = window->form().Edits();
        QSet<QString> colours;
        for (TEdit* edit : edits) {
            QLineEdit* widget = window->boxOf(*edit);
            const auto group = widget->isEnabled() ? QPalette::Active : QPalette::Disabled;
            const QColor background = widget->palette().color(group, QPalette::Base);
            const QColor text = widget->palette().color(group, QPalette::Text);
            const QColor expected = ExpectedBackground(edit->Color(), window->palette());
            colours << QString::fromStdString(ColorName(edit->Color()));
            QCOMPARE(background, expected);
            QVERIFY2(Contrast(text, background) >= 4.5, qPrintable(widget->objectName()));
            // What is painted is that background.
            const QImage image = widget->grab().toImage();
            QCOMPARE(image.pixelColor(image.width() - 6, image.height() / 2), expected);
        }
        QCOMPARE(colours, (QSet<QString>{"clComputed", "clNoSolution", "clWhite", "clWindow"}));
        if (dark)
            QVERIFY(Luminance(window->palette().color(QPalette::Base)) < 0.1);
        QApplication::setPalette(original);
    }

    // A dark desktop: a box the user typed into (the form's white) looks like
    // one never touched (the window colour); derived and no-solution boxes
    // keep green and red, in deep shades, with readable text.
    // The colours are chosen by their contrast, with the sRGB curve tabled
    // when the program is compiled: every channel value as the curve's own
    // formula gives it, and the fixed ends of the scale.
    void contrastFollowsTheSrgbCurve() {
        for (int value = 0; value <= 255; ++value) {
            const double s = value / 255.0;
            const double linear = s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
            const double luminance = Luminance(QColor(value, value, value));
            QVERIFY2(std::abs(luminance - linear) <= 1e-12 * std::max(linear, 1e-3),
                     qPrintable(QString::number(value)));
        }
        QCOMPARE(Contrast(Qt::black, Qt::white), 21.0);
        QCOMPARE(Contrast(Qt::white, Qt::white), 1.0);
        // #767676 is the darkest grey that still reads at 4.5 on white.
        QVERIFY(Contrast(QColor(0x76, 0x76, 0x76), Qt::white) >= 4.5);
        QVERIFY(Contrast(QColor(0x77, 0x77, 0x77), Qt::white) < 4.5);
    }

    void darkDesktopHasNoWhiteBoxes() {
        const QPalette original = QApplication::palette();
        QApplication::setPalette(DarkPalette());
        window = std::make_unique<LumivarWindow>();
        show();
        run("EditBrennweite=50; EditDistanz=5; EditVergrFaktor=10; EditDistanz=0.1");
        QCOMPARE(window->form().EditDistanz.Color(), clWhite);
        QCOMPARE(window->form().EditObjektGroesse.Color(), clWindow);
        const QColor typed = shownBackground(box("EditDistanz"));
        QCOMPARE(typed, shownBackground(box("EditObjektGroesse")));
        QCOMPARE(typed, QColor(30, 30, 30));
        QCOMPARE(window->form().EditVergrFaktor.Color(), clNoSolution);
        const QColor red = shownBackground(box("EditVergrFaktor"));
        QVERIFY(red.red() > 2 * red.green() && Luminance(red) < 0.2);
        run("EditDistanz=5");
        const QColor green = shownBackground(box("EditVergrFaktor"));
        QVERIFY(green.green() > 2 * green.red() && Luminance(green) < 0.2);
        for (QLineEdit* edit : window->findChildren<QLineEdit*>()) {
            const QColor text = edit->palette().color(QPalette::Active, QPalette::Text);
            QVERIFY2(Contrast(text, shownBackground(edit)) >= 4.5, qPrintable(edit->objectName()));
        }
        QApplication::setPalette(original);
    }

    // A result can be selected with the mouse and copied from its menu; the
    // box still takes neither the focus nor typing nor pasting.
    void resultBoxesCanBeSelectedAndCopied() {
        run(known::kTypicalEventRun);
        QLineEdit* hyperfocal = box("EditHyperfokaleDistanz");
        QCOMPARE(hyperfocal->text(), QString("10.883"));
        QWidget* focused = QApplication::focusWidget();

        // Drag across the box from its left edge to its right edge.
        QWindow* handle = window->windowHandle();
        const QPoint from = hyperfocal->mapTo(window.get(), QPoint(3, hyperfocal->height() / 2));
        const QPoint to = hyperfocal->mapTo(window.get(), QPoint(hyperfocal->width() - 3, hyperfocal->height() / 2));
        QTest::mousePress(handle, Qt::LeftButton, {}, from);
        QTest::mouseMove(handle, (from + to) / 2);
        QTest::mouseMove(handle, to);
        QTest::mouseRelease(handle, Qt::LeftButton, {}, to);
        QCOMPARE(hyperfocal->selectedText(), QString("10.883"));
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (clipboard->supportsSelection()) // the X primary selection
            QCOMPARE(clipboard->text(QClipboard::Selection), QString("10.883"));
        QCOMPARE(QApplication::focusWidget(), focused);

        // Its menu copies it.
        clipboard->setText("other");
        QTest::mousePress(handle, Qt::RightButton, {}, from);
        QTRY_VERIFY(QApplication::activePopupWidget());
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QCOMPARE(menu->objectName(), QString("ResultMenu"));
        QStringList captions;
        for (QAction* action : menu->actions())
            captions << action->text();
        QCOMPARE(captions, (QStringList{"Kopieren", "Alles auswählen"}));
        menu->actions().at(0)->trigger();
        menu->close();
        QTest::mouseRelease(handle, Qt::RightButton, {}, from);
        QCOMPARE(clipboard->text(), QString("10.883"));

        // "Alles auswählen" on another result, then "Kopieren".
        QLineEdit* angle = box("EditBildwinkel");
        QMenu* angleMenu = window->resultMenu(angle);
        angleMenu->findChild<QAction*>("ResultSelectAll")->trigger();
        QCOMPARE(angle->selectedText(), QString("46.80"));
        window->resultMenu(angle)->findChild<QAction*>("ResultCopy")->trigger();
        QCOMPARE(clipboard->text(), QString("46.80"));

        // Typing, pasting, deleting and middle clicks change nothing.
        clipboard->setText("99");
        for (QLineEdit* result : {hyperfocal, angle}) {
            const QString before = result->text();
            QTest::keyClicks(result, "7");
            QTest::keyClick(result, Qt::Key_V, Qt::ControlModifier);
            QTest::keyClick(result, Qt::Key_Backspace);
            QTest::mouseClick(result, Qt::MiddleButton);
            QCOMPARE(result->text(), before);
            QCOMPARE(QString::fromStdString(window->form().EditHyperfokaleDistanz.Text()), QString("10.883"));
        }
        QCOMPARE(QApplication::focusWidget(), focused);
    }

    // Pasting the text a derived box already shows over its selection is an
    // edit: the box becomes the given one (white, the other label bold), and
    // a new focal length then re-derives the factor, not the distance.
    void pastingTheSameTextOverADerivedBoxMakesItGiven() {
        run("EditBrennweite=50; EditVergrFaktor=10");
        QLineEdit* distance = box("EditDistanz");
        QCOMPARE(distance->text(), QString("0.605"));
        QCOMPARE(shownBackground(distance), expectedBackground('G'));
        QVERIFY(label("LabelDistanz")->font().bold());
        QGuiApplication::clipboard()->setText("0.605");
        distance->setFocus();
        distance->selectAll();
        QTest::keyClick(distance, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(distance->text(), QString("0.605"));
        QCOMPARE(window->form().EditDistanz.Color(), clWhite);
        QCOMPARE(shownBackground(distance), expectedBackground('W'));
        QVERIFY(label("LabelFaktor")->font().bold());
        QVERIFY(!label("LabelDistanz")->font().bold());
        run("EditBrennweite=35");
        QCOMPARE(distance->text(), QString("0.605"));
        QCOMPARE(shownBackground(box("EditVergrFaktor")), expectedBackground('G'));
    }

    // Every entry of the preset menu has an access key, its first letter or
    // digit not taken before it in the same menu; the keys choose the entries.
    void presetMenuAccessKeys_data() {
        QTest::addColumn<bool>("english");
        QTest::addColumn<QString>("formatKeys");
        QTest::addColumn<QString>("itemKeys");
        AddRow("German", false, "187snmak", "bhd");
        AddRow("English", true, "187snmaf", "whd");
    }
    void presetMenuAccessKeys() {
        QFETCH(bool, english);
        QFETCH(QString, formatKeys);
        QFETCH(QString, itemKeys);
        QTranslator translator;
        if (english)
            showEnglish(translator);
        auto key = [](const QAction* action) {
            const QString text = action->text();
            const qsizetype at = text.indexOf('&');
            return at >= 0 && at + 1 < text.size() ? text[at + 1].toLower() : QChar();
        };
        QMenu* menu = window->presetMenu();
        const QList<QAction*> formats = menu->actions();
        QString keys;
        for (QAction* format : formats)
            keys += key(format);
        QCOMPARE(keys, formatKeys);
        for (int f = 0; f < formats.size(); ++f) {
            QMenu* submenu = formats[f]->menu();
            keys.clear();
            for (QAction* item : submenu->actions())
                keys += key(item);
            QCOMPARE(keys, itemKeys);
            for (int i = 0; i < int(submenu->actions().size()); ++i) {
                run("!ButtonNeustart");
                box("EditBildGroesse")->setFocus();
                QTest::keyClick(window->windowHandle(), Qt::Key_F10, Qt::ShiftModifier);
                QTRY_VERIFY(menu->isVisible());
                QTest::keyClick(menu, formatKeys[f].toLatin1());
                QTRY_VERIFY(submenu->isVisible());
                QTest::keyClick(submenu, itemKeys[i].toLatin1());
                const PresetItem& item = PresetFormats()[std::size_t(f)].items[std::size_t(i)];
                QTRY_COMPARE(box("EditBildGroesse")->text(), QString::fromUtf8(item.text));
                QTRY_VERIFY(!QApplication::activePopupWidget());
            }
        }
        if (english) {
            QCoreApplication::removeTranslator(&translator);
            window.reset(); // its menu speaks English
        }
    }

    // The copy keys copy a result selected with the mouse when the box with
    // the focus has no selection of its own; a selection made later in that
    // box wins, as does one made later in the result again.
    void copyKeysCopyASelectedResult() {
        run(known::kTypicalEventRun);
        QLineEdit* distance = box("EditDistanz");
        QCOMPARE(QApplication::focusWidget(), distance);
        QVERIFY(!distance->hasSelectedText());
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->setText("old");
        QTest::keyClick(window->windowHandle(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(clipboard->text(), QString("old")); // nothing selected anywhere

        QLineEdit* hyperfocal = box("EditHyperfokaleDistanz");
        const QPoint at = hyperfocal->mapTo(window.get(), QPoint(10, hyperfocal->height() / 2));
        doubleClick(at);
        QCOMPARE(hyperfocal->selectedText(), QString("10.883"));
        QCOMPARE(QApplication::focusWidget(), distance);
        QTest::keyClick(window->windowHandle(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(clipboard->text(), QString("10.883"));

        // The focused box's own selection: it is copied, the result's is gone.
        distance->selectAll();
        QVERIFY(!hyperfocal->hasSelectedText());
        QTest::keyClick(window->windowHandle(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(clipboard->text(), QString("5"));

        // With the focus on a button.
        doubleClick(at);
        QVERIFY(!distance->hasSelectedText());
        box("EditMinDistanz")->selectAll(); // the last selection counts
        QVERIFY(!hyperfocal->hasSelectedText());
        window->findChild<QPushButton*>("ButtonNeustart")->setFocus();
        QTest::keyClick(window->windowHandle(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(clipboard->text(), QString("3.437"));
        QCOMPARE(box("EditMinDistanz")->text(), QString("3.437")); // nothing pressed
    }

    void doubleClickSelectsTheWholeNumber_data() {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("at"); // the character clicked
        QTest::addColumn<QString>("selected");
        const QString overview = known::kTypicalEventRun;
        AddRow("result after its point", overview, "EditHyperfokaleDistanz", 4, "10.883");
        AddRow("typed, on the exponent", "EditBlende=-2.5e-3", "EditBlende", 5, "-2.5e-3");
        AddRow("typed, on the sign", "EditBlende=-2.5e-3", "EditBlende", 0, "-2.5e-3");
        AddRow("infinity", overview + "; EditDistanz=11", "EditMaxDistanz", 0, "\u221E");
        AddRow("signed infinity", "EditBrennweite=+INF", "EditBrennweite", 2, "+INF");
        AddRow("second of two numbers", "EditObjektGroesse=12 3.5", "EditObjektGroesse", 4, "3.5");
    }
    void doubleClickSelectsTheWholeNumber() {
        QFETCH(QString, steps);
        QFETCH(QString, name);
        QFETCH(int, at);
        QFETCH(QString, selected);
        run(steps);
        QLineEdit* edit = box(name);
        const QString text = edit->text();
        // On the character: just left of its middle, where the nearest caret
        // position turns from before it to after it.
        QPoint on(0, edit->height() / 2);
        while (on.x() < edit->width() && edit->cursorPositionAt(on) <= at)
            on.rx() += 1;
        doubleClick(edit->mapTo(window.get(), on - QPoint(1, 0)));
        QCOMPARE(edit->selectedText(), selected);
        QCOMPARE(edit->text(), text);
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (clipboard->supportsSelection()) // the X primary selection
            QCOMPARE(clipboard->text(QClipboard::Selection), selected);
    }

    void accessibleDescriptionsTellTheState_data() {
        QTest::addColumn<bool>("english");
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("expected"); // box=description; ...
        const QString overview = known::kTypicalEventRun;
        AddRow("new form", false, "",
               "EditObjektGroesse=Eingabe; EditDistanz=Eingabe; EditBildwinkel=Ergebnis; EditMaxDistanz=Ergebnis");
        AddRow("typed distance", false, overview,
               "EditDistanz=Eingabe; EditBildGroesse=Eingabe; EditVergrFaktor=berechnet, folgt der Brennweite; "
               "EditHyperfokaleDistanz=berechnet; EditMaxDistanz=berechnet");
        AddRow("typed factor", false, "EditBrennweite=50; EditVergrFaktor=10",
               "EditVergrFaktor=Eingabe; EditDistanz=berechnet, folgt der Brennweite");
        AddRow("no solution", false, "EditBrennweite=50; EditDistanz=0.1",
               "EditVergrFaktor=keine Lösung, folgt der Brennweite; EditDistanz=Eingabe");
        AddRow("infinity", false, overview + "; EditDistanz=11",
               "EditMaxDistanz=berechnet, unendlich; EditMinDistanz=berechnet");
        AddRow("cleared", false, overview + "; !ButtonNeustart",
               "EditVergrFaktor=Eingabe; EditMaxDistanz=Ergebnis; EditBildGroesse=Eingabe");
        AddRow("English", true, overview + "; EditDistanz=11",
               "EditDistanz=input; EditVergrFaktor=derived, follows the focal length; EditMaxDistanz=derived, "
               "infinity; EditObjektGroesse=input");
        AddRow("English, no solution", true, "EditBrennweite=50; EditDistanz=0.1",
               "EditVergrFaktor=no solution, follows the focal length");
        AddRow("English results", true, "", "EditBildwinkel=result");
    }
    // A screen reader hears each box's state in the window's language, not
    // only its colour; the captions stay as designed.
    void accessibleDescriptionsTellTheState() {
        QFETCH(bool, english);
        QFETCH(QString, steps);
        QFETCH(QString, expected);
        QTranslator translator;
        if (english)
            showEnglish(translator);
        run(steps);
        for (const QString& item : expected.split(';', Qt::SkipEmptyParts)) {
            const QString name = item.section('=', 0, 0).trimmed();
            QVERIFY2(box(name), qPrintable(name));
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(box(name));
            QCOMPARE(accessible->text(QAccessible::Description), item.section('=', 1));
            QCOMPARE(accessible->text(QAccessible::Name), box(name)->accessibleName());
            QCOMPARE(accessible->text(QAccessible::Value), box(name)->text());
        }
        if (english) {
            QCoreApplication::removeTranslator(&translator);
            window.reset();
        }
    }

    // The two "Berechnen" buttons keep their caption as their name and are
    // told apart by what they compute.
    void calculateButtonsAreToldApart() {
        auto description = [this](const char* name) {
            return QAccessible::queryAccessibleInterface(window->findChild<QPushButton*>(name))
                ->text(QAccessible::Description);
        };
        QCOMPARE(description("ButtonRechneDistanz"),
                 QString("Berechnet die Entfernung aus Vergrößerung und Brennweite"));
        QCOMPARE(description("ButtonRechneVergr"),
                 QString("Berechnet die Vergrößerung aus Entfernung und Brennweite, sonst aus "
                         "Objekt- und Bildgröße"));
        QTranslator translator;
        showEnglish(translator);
        QCOMPARE(window->findChild<QPushButton*>("ButtonRechneDistanz")->text(), QString("Calculate"));
        QCOMPARE(description("ButtonRechneDistanz"),
                 QString("Calculates the distance from the reproduction ratio and the focal length"));
        QCOMPARE(description("ButtonRechneVergr"),
                 QString("Calculates the reproduction ratio from the distance and the focal length, "
                         "else from the object and image size"));
        QCoreApplication::removeTranslator(&translator);
        window.reset();
    }

    void accessibleWritesGoTheUsersWay_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("text");  // the text written, or the range deleted
        QTest::addColumn<QString>("typed"); // what the user would type for the same; empty: refused
        AddRow("Blende, set", "EditBlende", "set", "2", "2");
        AddRow("Blende, replace", "EditBlende", "replace", "11", "11");
        AddRow("Blende, insert", "EditBlende", "insert", "1", "81");
        AddRow("Blende, delete", "EditBlende", "delete", "", "");
        AddRow("factor, set", "EditVergrFaktor", "set", "50", "50");
        AddRow("result, set", "EditHyperfokaleDistanz", "set", "999 TYPED INTO RESULT", "");
        AddRow("result, replace", "EditHyperfokaleDistanz", "replace", "1", "");
        AddRow("result, insert", "EditMaxDistanz", "insert", "7", "");
        AddRow("result, delete", "EditBildwinkel", "delete", "", "");
    }
    // A write through the accessibility interface (a screen reader, voice
    // input, a test tool) into an input box is the user's edit: the window
    // ends exactly as after typing it. A result box keeps the form's text.
    void accessibleWritesGoTheUsersWay() {
        QFETCH(QString, name);
        QFETCH(QString, way);
        QFETCH(QString, text);
        QFETCH(QString, typed);
        const QString overview = known::kTypicalEventRun;
        auto shown = [this] {
            QStringList all;
            for (QLineEdit* edit : window->findChildren<QLineEdit*>())
                all << edit->objectName() + '=' + edit->text() + ':' + shownBackground(edit).name() + ':' +
                           edit->accessibleDescription();
            all << QString::number(label("LabelDistanz")->font().bold())
                << QString::number(label("LabelFaktor")->font().bold());
            return all;
        };
        // What typing gives, or the window as it was for a refused write.
        QStringList expected;
        run(overview);
        if (name == "EditBlende" && way == "delete")
            run(name + "=");
        else if (!typed.isEmpty())
            run(name + '=' + typed);
        expected = shown();

        window = std::make_unique<LumivarWindow>();
        show();
        run(overview);
        box("EditObjektGroesse")->setFocus();
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(box(name));
        QAccessibleEditableTextInterface* editable = accessible->editableTextInterface();
        QVERIFY(editable);
        const int length = int(box(name)->text().size());
        if (way == "set")
            accessible->setText(QAccessible::Value, text);
        else if (way == "replace")
            editable->replaceText(0, length, text);
        else if (way == "insert")
            editable->insertText(length, text);
        else
            editable->deleteText(0, length);
        QCOMPARE(shown(), expected);
        for (TEdit* edit : window->form().Edits())
            QCOMPARE(window->boxOf(*edit)->text(), QString::fromStdString(edit->Text()));
    }

    void pastedTextShowsAsTheFormHoldsIt_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("caret"); // -1: paste over the whole text
        QTest::addColumn<QString>("pasted");
        AddRow("lone high surrogate", "", -1, QString("2") + QChar(0xD800) + "4");
        AddRow("lone low surrogate", "", -1, QString(QChar(0xDC00)) + "7");
        AddRow("only a surrogate", "8", -1, QString(QChar(0xD800)));
        AddRow("into a number", "e0.INF.e-024", 10, QString(QChar(0xD800)));
        AddRow("at the end", "5", 1, QString(QChar(0xDBFF)));
        AddRow("a whole pair stays", "", -1, QString("5") + QChar(0xD83D) + QChar(0xDE00));
    }
    // Qt turns a lone UTF-16 surrogate into something else on its way to the
    // form (dropped, or a replacement character, depending on the version);
    // the box then shows what the form holds, and the caret stays where the
    // paste left it.
    void pastedTextShowsAsTheFormHoldsIt() {
        QFETCH(QString, before);
        QFETCH(int, caret);
        QFETCH(QString, pasted);
        run("EditBrennweite=50; EditDistanz=5; EditBlende=" + before);
        QLineEdit* blende = box("EditBlende");
        blende->setFocus();
        if (caret < 0)
            blende->selectAll();
        else
            blende->setCursorPosition(caret);
        QGuiApplication::clipboard()->setText(pasted);
        QTest::keyClick(blende, Qt::Key_V, Qt::ControlModifier);
        const QString held = QString::fromStdString(window->form().EditBlende.Text());
        QCOMPARE(blende->text(), held);
        QVERIFY(blende->text().isValidUtf16());
        // The caret stays behind the pasted text, within what the box shows.
        const qsizetype pasteEnd = std::max(caret, 0) + pasted.size();
        QCOMPARE(blende->cursorPosition(), int(std::min(pasteEnd, held.size())));
    }

    // The menus are the window's own and show in its font, whatever font the
    // desktop gives menus.
    void menusUseTheWindowFont() {
        const QFont desktopMenus("DejaVu Serif", 14);
        QApplication::setFont(desktopMenus, "QMenu");
        window = std::make_unique<LumivarWindow>();
        show();
        QList<QMenu*> menus = {window->presetMenu(), window->resultMenu(box("EditBildwinkel"))};
        for (QAction* format : window->presetMenu()->actions())
            menus << format->menu();
        for (QMenu* menu : menus) {
            QCOMPARE(menu->font(), window->font());
            QCOMPARE(QFontInfo(menu->font()).family(), QString("Liberation Sans"));
        }
        QApplication::setFont(QFont(), "QMenu");
    }

    // --- What a screen reader is told without being asked ---------------------

    void announcementsAfterAPause_data() {
        QTest::addColumn<bool>("english");
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("heard");    // phrases the announcement holds, "|" between
        QTest::addColumn<QString>("notHeard"); // words it must not hold
        const QString overview = known::kTypicalEventRun;
        AddRow("typical", false, overview,
               "Bildgröße 43,27 Millimeter|Bildwinkel 46,80 Grad|Hyperfokale Distanz 10,883 Meter|Nahgrenze 3,437 "
               "Meter|Ferngrenze 9,171 Meter|Vergrößerung 97,99",
               "Brennweite|Blende|Entfernung");
        AddRow("English", true, overview,
               "Image size 43.27 millimetres|Angle of view 46.80 degrees|Hyperfocal distance 10.883 metres|Near limit "
               "3.437 metres|Far limit 9.171 metres|Reproduction ratio 97.99",
               "Focal|Aperture|Distance");
        AddRow("infinity", false, overview + "; EditDistanz=11", "Ferngrenze unendlich|Nahgrenze 5,483 Meter", "∞");
        AddRow("English infinity", true, overview + "; EditDistanz=11", "Far limit infinity", "∞");
        AddRow("no solution", false, "EditBrennweite=50; EditDistanz=0.1", "Vergrößerung keine Lösung", "Entfernung");
        AddRow("English no solution", true, "EditBrennweite=50; EditDistanz=0.1", "Reproduction ratio no solution",
               "Distance");
    }
    // Once the user pauses, the values that changed are announced once, in
    // one short message; what the user typed is not repeated.
    void announcementsAfterAPause() {
        QFETCH(bool, english);
        QFETCH(QString, steps);
        QFETCH(QString, heard);
        QFETCH(QString, notHeard);
        QTranslator translator;
        if (english)
            showEnglish(translator);
        QSignalSpy announced(window.get(), &LumivarWindow::announced);
        run(steps);
        QCOMPARE(announced.count(), 0); // typing goes on: nothing yet
        QTRY_COMPARE_WITH_TIMEOUT(announced.count(), 1, 5 * LumivarWindow::kAnnouncePauseMs);
        QTest::qWait(2 * LumivarWindow::kAnnouncePauseMs);
        QCOMPARE(announced.count(), 1); // once
        const QString message = announced.first().first().toString();
        const QStringList phrases = message.split(", ");
        for (const QString& phrase : heard.split('|'))
            QVERIFY2(phrases.contains(phrase), qPrintable(message));
        for (const QString& word : notHeard.split('|'))
            QVERIFY2(!message.contains(word), qPrintable(message));
        if (english) {
            QCoreApplication::removeTranslator(&translator);
            window.reset();
        }
    }

    // Of the box the user types in, only a new state is news: the derived
    // factor that the user overwrites turns to input.
    void focusedBoxStateIsAnnounced() {
        QSignalSpy announced(window.get(), &LumivarWindow::announced);
        run("EditBrennweite=50; EditDistanz=5");
        QTRY_COMPARE_WITH_TIMEOUT(announced.count(), 1, 5 * LumivarWindow::kAnnouncePauseMs);
        QVERIFY2(announced.last().first().toString().contains("Vergrößerung 97,99"),
                 qPrintable(announced.last().first().toString()));
        run("EditVergrFaktor=10");
        QTRY_COMPARE_WITH_TIMEOUT(announced.count(), 2, 5 * LumivarWindow::kAnnouncePauseMs);
        const QStringList phrases = announced.last().first().toString().split(", ");
        QVERIFY2(phrases.contains("Vergrößerung Eingabe"), qPrintable(phrases.join(" | ")));
        QVERIFY2(!phrases.join(' ').contains("Vergrößerung 10"), qPrintable(phrases.join(" | ")));
    }

    // The results without the mouse: Ctrl+Shift+C copies them with their
    // captions, Ctrl+Shift+R reads them out; the focus stays where it was.
    void resultsFromTheKeyboard() {
        QSignalSpy announced(window.get(), &LumivarWindow::announced);
        QTest::keyClick(box("EditObjektGroesse"), Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(announced.count(), 1);
        QCOMPARE(announced.last().first().toString(), QString("Keine Ergebnisse"));
        run(known::kTypicalEventRun + QString("; EditDistanz=11"));
        QLineEdit* focused = box("EditDistanz");
        QVERIFY(focused->hasFocus());
        QTest::keyClick(focused, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        const QStringList copied = QGuiApplication::clipboard()->text().split('\n');
        QCOMPARE(copied.size(), 4);
        for (const char* line :
             {"Bildwinkel\t46.80", "Hyp. Entf. [m]\t10.883", "Min Entf. [m]\t5.483", "Max. Entf. [m]\t∞"})
            QVERIFY2(copied.contains(QString::fromUtf8(line)), qPrintable(copied.join(" | ")));
        QTest::keyClick(focused, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(announced.last().first().toString(),
                 QString("Bildwinkel 46,80 Grad, Hyperfokale Distanz 10,883 Meter, Nahgrenze "
                         "5,483 Meter, Ferngrenze unendlich"));
        QVERIFY(focused->hasFocus());
        QCOMPARE(focused->text(), QString("11"));
    }
};

int main(int argc, char* argv[]) {
    LumivarApplication app(argc, argv);
    // The same look everywhere the tests run.
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    WindowTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_window.moc"
