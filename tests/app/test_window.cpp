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
#include <memory>

using namespace lumivar;
using namespace lumivar::test;

// Makes FaultKind usable as a column type in the test tables. The macro has to stand outside any
// namespace.
Q_DECLARE_METATYPE(lumivar::FaultKind)

namespace {

// These lists are filled along with the program's statics, before main builds the application, so
// the helpers behind them must not need a widget.
const QStringList kInputBoxes = InputBoxes();
const QStringList kResultBoxes = ResultBoxes();
const QStringList kButtons = WindowButtons();

// Waits for a popup menu (or, when none is expected, a moment), closes it and
// tells its object name and where it opened.
QString TakeOpenPopup(bool expectOne, QPoint* pos = nullptr) {
    // The result of the wait is dropped on purpose: after a timeout the function returns "none",
    // and the caller's comparison then shows which menu was missing.
    if (expectOne)
        (void)QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; });
    else
        QTest::qWait(20);
    QWidget* popup = QApplication::activePopupWidget();
    if (!popup)
        return "none";
    if (pos)
        *pos = popup->pos();
    // The name is read before closing, because a popup may delete itself on close, as the standard
    // menu of a line edit does.
    const QString name = popup->objectName();
    popup->close();
    return name;
}

} // namespace

// Qt Test runs the private slots as tests, calling init and cleanup around each one and around
// each row of its _data table. The tests drive a real window with key and mouse events, then
// compare the widgets with the form behind it, with the preset table or with fixed texts.
class WindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<LumivarWindow> window;

    // Gives null for an unknown name, so a test that takes names from a table checks the result
    // first.
    QLineEdit* box(const QString& name) { return window->findChild<QLineEdit*>(name); }
    QLabel* label(const QString& name) { return window->findChild<QLabel*>(name); }

    // Waits until the window is exposed and active, since focus and keys sent through the window
    // depend on it. A failing QVERIFY in a helper leaves only the helper: the failure is recorded,
    // but the calling test runs on.
    void show() {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QApplication::setActiveWindow(window.get());
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }

    // Replaces the text of a box the way a user does: select all, then type
    // (or delete when the new text is empty).
    void type(const QString& name, const QString& text) {
        QLineEdit* edit = box(name);
        QVERIFY2(edit, qPrintable(name));
        // The first key replaces the selected text and the others extend it, so the window sees
        // the intermediate texts too: typing 10.8 passes through 1, 10 and 10. on the way.
        edit->setFocus();
        edit->selectAll();
        // Typing an empty string would send no key at all, so the selection is deleted with
        // Backspace. In a box that is already empty this changes nothing.
        if (text.isEmpty())
            QTest::keyClick(edit, Qt::Key_Backspace);
        else
            QTest::keyClicks(edit, text);
    }

    // Runs steps like "@Diagonale4327mm; EditBrennweite=50; !ButtonNeustart":
    // a preset from the menu, typing into a box, clicking a button.
    void run(const QString& steps) {
        // Empty parts are skipped, so an empty step string, as in the "new form" row, does
        // nothing.
        for (QString step : steps.split(';', Qt::SkipEmptyParts)) {
            step = step.trimmed();
            if (step.startsWith('@')) {
                // The search goes down through the submenus, so a step names an entry directly,
                // without its format.
                QAction* action = window->presetMenu()->findChild<QAction*>(step.mid(1));
                QVERIFY2(action, qPrintable(step));
                action->trigger();
            } else if (step.startsWith('!')) {
                QPushButton* button = window->findChild<QPushButton*>(step.mid(1));
                QVERIFY2(button, qPrintable(step));
                QTest::mouseClick(button, Qt::LeftButton);
            } else {
                // The text is everything after the first equals sign. "EditDistanz=" therefore
                // means an empty text and clears the box.
                type(step.section('=', 0, 0), step.section('=', 1));
            }
        }
    }

    // G just derived, R no solution, W the form's white, N the window colour.
    QColor expectedBackground(QChar code) {
        const TColor colour = code == 'G'   ? clComputed
                              : code == 'R' ? clNoSolution
                              : code == 'W' ? clWhite
                                            : clWindow;
        // The form's colour is translated through the palette because a box does not show it
        // literally: on a dark desktop the form's white appears as a dark shade.
        return ExpectedBackground(colour, window->palette());
    }

    QColor shownBackground(QLineEdit* edit) {
        // The colour group is chosen by hand, so the answer depends on whether the box is enabled
        // and not on whether the window happens to be active.
        return edit->palette().color(edit->isEnabled() ? QPalette::Active : QPalette::Disabled,
                                     QPalette::Base);
    }

private slots:
    // A new window for each test and each row means that no typed value, colour or derived state
    // carries over.
    void init() {
        window = std::make_unique<LumivarWindow>();
        show();
    }
    void cleanup() { window.reset(); }

    void startsEmptyWithFixedLayout() {
        QCOMPARE(window->objectName(), QString("LumivarForm"));
        QCOMPARE(window->windowTitle(), QString("Lumivar"));
        // Equal size, minimum and maximum keep the user from resizing the window.
        QCOMPARE(window->size(), QSize(530, 239));
        QCOMPARE(window->minimumSize(), QSize(530, 239));
        QCOMPARE(window->maximumSize(), QSize(530, 239));
        QVERIFY(!(window->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(window->windowFlags() & Qt::WindowMinimizeButtonHint);
        QCOMPARE(QApplication::focusWidget(), box("EditObjektGroesse"));
        // Comparing with contains() checks both directions: result boxes must be read-only and
        // input boxes must not be.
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
        // The key goes straight to the widget, past focus and focus policy, so it is the read-only
        // state that has to refuse it.
        QTest::keyClicks(box("EditBildwinkel"), "5");
        QVERIFY(box("EditBildwinkel")->text().isEmpty());
        QVERIFY(window->form().EditBildwinkel.Text().empty());
    }

    void controlsSitWhereDesigned_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        // Two columns of boxes at x 96 and 320, with rows 32 pixels apart from y 24 to 152; all
        // boxes are 121 by 21.
        const QList<std::pair<const char*, QPoint>> edits = {
            {"EditObjektGroesse", {96, 24}}, {"EditBildGroesse", {96, 56}},
            {"EditBildwinkel", {96, 88}},    {"EditHyperfokaleDistanz", {96, 120}},
            {"EditMinDistanz", {96, 152}},   {"EditDistanz", {320, 24}},
            {"EditBrennweite", {320, 56}},   {"EditVergrFaktor", {320, 88}},
            {"EditBlende", {320, 120}},      {"EditMaxDistanz", {320, 152}}};
        for (auto [name, at] : edits)
            // clang-format off
            QTest::newRow(name) << QString(name) << QRect(at, QSize(121, 21));
            // clang-format on
        const QList<std::pair<const char*, QPoint>> buttons = {{"ButtonRechneDistanz", {448, 24}},
                                                               {"ButtonRechneVergr", {448, 88}},
                                                               {"ButtonLanguage", {8, 208}},
                                                               {"ButtonNeustart", {448, 208}}};
        for (auto [name, at] : buttons)
            // clang-format off
            QTest::newRow(name) << QString(name) << QRect(at, QSize(75, 25));
            // clang-format on
        const QList<std::pair<const char*, QPoint>> labels = {
            {"Label4", {8, 24}},    {"Label5", {8, 56}},        {"Label7", {8, 88}},
            {"Label1", {8, 120}},   {"Label8", {8, 152}},       {"LabelDistanz", {232, 24}},
            {"Label2", {232, 56}},  {"LabelFaktor", {232, 88}}, {"Label3", {232, 120}},
            {"Label9", {232, 152}}, {"Label6", {8, 184}}};
        for (auto [name, at] : labels) // labels size themselves: only the position is fixed
            // clang-format off
            QTest::newRow(name) << QString(name) << QRect(at, QSize());
            // clang-format on
    }
    void controlsSitWhereDesigned() {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QWidget* widget = window->findChild<QWidget*>(name);
        QVERIFY(widget);
        // A default QSize is -1 by -1 and counts as empty. The label rows use it to say that only
        // the position is checked.
        if (geometry.size().isEmpty())
            QCOMPARE(widget->pos(), geometry.topLeft());
        else
            QCOMPARE(widget->geometry(), geometry);
    }

    void captionsAreGerman_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        // The box that a label names, or empty for the format note Label6 and for the buttons.
        QTest::addColumn<QString>("labels");
        // clang-format off
        const struct { const char *name, *caption, *labels; } rows[] = {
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
            {"Label6", "KB: 24mm * 36mm,   APS: 15,8mm * 23,6mm,   1/1,7\": 5,7mm * 7,6mm,   1/1,8\": 5,32mm * 7,18mm", ""},
            {"ButtonRechneDistanz", "Berechnen", ""},
            {"ButtonRechneVergr", "Berechnen", ""},
            {"ButtonLanguage", "English", ""},
            {"ButtonNeustart", "Neustart", ""},
        };
        // clang-format on
        for (const auto& row : rows)
            // clang-format off
            QTest::newRow(row.name) << QString(row.name) << QString(row.caption) << QString(row.labels);
            // clang-format on
    }
    // Every caption as designed, without access keys; a screen reader announces
    // each box by its label's caption and each button by its own.
    void captionsAreGerman() {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QString, labels);
        QWidget* widget = window->findChild<QWidget*>(name);
        QVERIFY(widget);
        // Reading the text as a property works for labels and buttons alike, without a cast.
        const QString shown = widget->property("text").toString();
        QCOMPARE(shown, caption);
        QVERIFY(!shown.contains('&'));
        // For a label with a box, the box itself is queried: its accessible name has to come from
        // the label. Label6 has no box and is no button, so only its visible text is checked.
        QAccessibleInterface* named =
            QAccessible::queryAccessibleInterface(labels.isEmpty() ? widget : box(labels));
        if (!labels.isEmpty() || qobject_cast<QPushButton*>(widget))
            QCOMPARE(named->text(QAccessible::Name), caption);
    }

    void resultBoxesStayReadableToAssistiveTechnology() {
        run("EditBildGroesse=36; EditBrennweite=50");
        QAccessibleInterface* angle = QAccessible::queryAccessibleInterface(box("EditBildwinkel"));
        QCOMPARE(angle->text(QAccessible::Name), QString("Bildwinkel"));
        // The angle is 2 * atan(36 / (2 * 50)) = 39.598 degrees, shown with two decimals.
        QCOMPARE(angle->text(QAccessible::Value), QString("39.60"));
        // Read-only and not disabled is the point here: the value stays available as an ordinary
        // text that cannot be changed.
        QVERIFY(angle->state().readOnly);
        QVERIFY(!angle->state().disabled);
        QVERIFY(!angle->state().focusable);
    }

    // The worked chains of the form (its tests and the session cases pin the
    // numbers): after each, every widget shows what the form holds.
    void workedChains_data() {
        QTest::addColumn<QString>("steps");

        // The other rows append steps to this chain. A later EditDistanz replaces the 5 as if the
        // user had typed over it.
        const QString overview = "@Diagonale4327mm; EditBrennweite=50; EditBlende=8; EditDistanz=5";
        // clang-format off
        QTest::newRow("typical event") << overview;
        // With these inputs the hyperfocal distance is 10.883 m. 10.8 lies just below it, so the
        // far limit is still finite; 11 in the next row lies beyond it.
        QTest::newRow("far limit close to the hyperfocal distance") << overview + "; EditDistanz=10.8";
        QTest::newRow("far limit infinite") << overview + "; EditDistanz=11";
        QTest::newRow("infinity and back") << overview + "; EditDistanz=11; EditDistanz=5";
        QTest::newRow("image size follows the rounded factor") << "EditDistanz=1; EditBrennweite=50; EditObjektGroesse=500";
        // A thin lens needs at least four focal lengths between object and image, here 0.2 m, so
        // 0.1 m has no solution.
        QTest::newRow("no solution") << "EditBrennweite=50; EditDistanz=0.1";
        // The distance is f * (2 + m + 1/m). With f = 50 mm and m = 10 that is 50 * 12.1 = 605 mm,
        // the 0.605 m that the paste test further down expects.
        QTest::newRow("distance from the factor") << "EditBrennweite=50; EditVergrFaktor=10";
        QTest::newRow("values follow the rounded texts") << "EditBrennweite=50; EditObjektGroesse=36; EditBildGroesse=24; EditDistanz=3; EditDistanz=";
        QTest::newRow("clear button") << overview + "; !ButtonNeustart";
        QTest::newRow("derived image size after clearing") << overview + "; !ButtonNeustart; EditVergrFaktor=10; EditObjektGroesse=36";
        // A size of twice the focal length gives 2 * atan(1), a right angle.
        QTest::newRow("angle of view") << "EditBildGroesse=36; EditBrennweite=18";
        // clang-format on
    }
    void workedChains() {
        QFETCH(QString, steps);
        run(steps);
        const TLumivarForm& form = window->form();
        // The widgets are compared with the form and not with fixed numbers, so this test finds a
        // widget that missed an update, not a wrong calculation.
        for (TEdit* edit : form.Edits()) {
            QLineEdit* widget = window->boxOf(*edit);
            const QString name = QString::fromUtf8(edit->Name());
            QVERIFY2(widget, qPrintable(name));
            QCOMPARE(widget->text(), QString::fromUtf8(edit->Text()));
            QVERIFY2(shownBackground(widget) == ExpectedBackground(edit->Color(), window->palette()),
                     qPrintable(name));
        }
        // Bold marks the derived one of the two linked values: after typing a distance it is the
        // factor's label, after typing a factor the distance's.
        QCOMPARE(label("LabelDistanz")->font().bold(), form.LabelDistanz.Bold());
        QCOMPARE(label("LabelFaktor")->font().bold(), form.LabelFaktor.Bold());
    }

    void typingKeepsTheCaret() {
        run("EditBrennweite=50; EditDistanz=5");
        QLineEdit* distance = box("EditDistanz");
        // The 1 goes in front of the 5, which leaves the caret at 1. Writing the text back into
        // the box with setText would move it to the end, position 2.
        distance->setCursorPosition(0);
        QTest::keyClick(distance, Qt::Key_1); // "15"
        QCOMPARE(distance->text(), QString("15"));
        QCOMPARE(distance->cursorPosition(), 1);
        // The factor must already follow the new distance of 15, so the caret is kept although the
        // window has recalculated.
        QCOMPARE(box("EditVergrFaktor")->text(), window->form().EditVergrFaktor.Text().c_str());
    }

    void presetMenuHoldsTheEightFormats() {
        QMenu* menu = window->presetMenu();
        QCOMPARE(menu->objectName(), QString("PopupMenu1"));
        const QList<QAction*> formats = menu->actions();
        const auto presets = PresetFormats();
        // The sizes are compared before the loop because it uses one index for both the menu and
        // the preset table.
        QCOMPARE(formats.size(), qsizetype(presets.size()));
        for (std::size_t i = 0; i < presets.size(); ++i) {
            QAction* format = formats[int(i)];
            QCOMPARE(format->objectName(), QString::fromUtf8(presets[i].name));
            // The table's captions carry no access key, so the menu's ampersand is removed from a
            // copy of the text. The keys have their own test, presetMenuAccessKeys.
            QCOMPARE(format->text().remove('&'), QString::fromUtf8(presets[i].caption));
            const QList<QAction*> items = format->menu()->actions();
            QCOMPARE(items.size(), 3);
            for (int j = 0; j < 3; ++j) {
                QCOMPARE(items[j]->objectName(), QString::fromUtf8(presets[i].items[j].name));
                QCOMPARE(items[j]->text().remove('&'),
                         QString::fromUtf8(presets[i].items[j].caption));
                QVERIFY(items[j]->shortcut().isEmpty() && !items[j]->isCheckable());
            }
        }
        // One entry is pinned literally, ampersand included, so that menu and table cannot drift
        // away together unnoticed.
        QCOMPARE(formats.last()->menu()->actions().last()->text(), QString("&Diagonale (43,27mm)"));
    }

    void presetWritesItsTextAndRepeatingChangesNothing_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QChar>("colour");
        // clang-format off
        QTest::newRow("new form") << "" << "Hhe24mm" << "24" << QChar('W');
        QTest::newRow("replaces a typed size") << "EditBildGroesse=7" << "Breite616mm" << "6.16" << QChar('W');
        // 718 / 100 gives a derived 7.18, the very text of the preset. Choosing the preset must
        // then leave the box derived and green, not turn it into a typed value.
        QTest::newRow("same text as derived") << "EditObjektGroesse=718; EditVergrFaktor=100" << "Breite718mm" << "7.18" << QChar('G');
        // clang-format on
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

        // The spies are held by shared pointers because a QSignalSpy cannot be copied into a list.
        QList<std::shared_ptr<QSignalSpy>> spies;
        QStringList shown;
        for (QLineEdit* edit : window->findChildren<QLineEdit*>()) {
            spies << std::make_shared<QSignalSpy>(edit, &QLineEdit::textChanged);
            // Text and background are joined into one string, so a box that changes only its
            // colour is noticed as well.
            shown << edit->text() + shownBackground(edit).name();
        }
        const bool derived = window->form().ImageSizeDerived();
        // The second choice of the same preset is the one under test; the first only brought the
        // window into its state.
        run("@" + preset);
        QStringList after;
        for (QLineEdit* edit : window->findChildren<QLineEdit*>())
            after << edit->text() + shownBackground(edit).name();
        QCOMPARE(after, shown);
        // Equal texts before and after would hide a box that was changed and set back. The signal
        // count shows that no text changed even for a moment.
        for (const auto& spy : spies)
            QCOMPARE(spy->count(), 0);
        QCOMPARE(window->form().ImageSizeDerived(), derived);
    }

    void contextMenus_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("menu");
        // clang-format off
        QTest::newRow("EditBildGroesse") << "EditBildGroesse" << "PopupMenu1";
        for (const QString& name : kInputBoxes)
            if (name != "EditBildGroesse")
                QTest::newRow(qPrintable(name)) << name << "qt_edit_menu";
        for (const QString& name : kResultBoxes)
            QTest::newRow(qPrintable(name)) << name << "ResultMenu";
        // A right click on the label beside the image-size box must not open the preset menu.
        QTest::newRow("Label5") << "Label5" << "none";
        // clang-format on
    }
    // A right click opens the preset menu at the pointer in the image-size
    // box only; the other input boxes keep the standard edit menu, the result
    // boxes have their copy menu.
    void contextMenus() {
        QFETCH(QString, name);
        QFETCH(QString, menu);
        QWidget* widget = window->findChild<QWidget*>(name);
        // The press goes to the window and not to the widget, so that Qt finds the widget under
        // the pointer and creates the context-menu event itself, as for a real click.
        const QPoint at = widget->mapTo(window.get(), QPoint(10, 8));
        // The menu opens on the press (its release would go to the menu).
        QTest::mousePress(window->windowHandle(), Qt::RightButton, {}, at);
        QPoint opened;
        QCOMPARE(TakeOpenPopup(menu != "none", &opened), menu);
        QTest::mouseRelease(window->windowHandle(), Qt::RightButton, {}, at);
        // Only the program's own menus are held to the exact pointer position; the place of the
        // standard edit menu is left to Qt.
        if (menu != "none" && menu != "qt_edit_menu")
            QCOMPARE(opened, window->mapToGlobal(at));
    }

    // The keyboard's context-menu command: the menu key (which the X11
    // platform turns into a keyboard context-menu event) or Shift+F10.
    void keyboardOpensThePresetMenu_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("menuKey");
        QTest::addColumn<QString>("menu");
        // clang-format off
        QTest::newRow("menu key") << "EditBildGroesse" << true << "PopupMenu1";
        QTest::newRow("shift+F10") << "EditBildGroesse" << false << "PopupMenu1";
        QTest::newRow("menu key elsewhere") << "EditDistanz" << true << "qt_edit_menu";
        QTest::newRow("shift+F10 elsewhere") << "EditDistanz" << false << "qt_edit_menu";
        // clang-format on
    }
    void keyboardOpensThePresetMenu() {
        QFETCH(QString, name);
        QFETCH(bool, menuKey);
        QFETCH(QString, menu);
        QLineEdit* edit = box(name);
        edit->setFocus();
        if (menuKey) {
            // The event is sent by hand, since the offscreen platform does not stand in for X11
            // here. Its position is the centre of the box, away from where the menu is expected.
            QContextMenuEvent event(QContextMenuEvent::Keyboard, edit->rect().center(),
                                    edit->mapToGlobal(edit->rect().center()));
            QCoreApplication::sendEvent(edit, &event);
        } else {
            // Sent to the window, so the key reaches the box through the focus set above.
            QTest::keyClick(window->windowHandle(), Qt::Key_F10, Qt::ShiftModifier);
        }
        QPoint opened;
        QCOMPARE(TakeOpenPopup(menu != "none", &opened), menu);
        // From the keyboard the preset menu opens at the top left corner of the box, whatever
        // position the event carries.
        if (menu == "PopupMenu1")
            QCOMPARE(opened, edit->mapToGlobal(QPoint(0, 0)));
    }

    void presetMenuChoosesWithTheKeyboard() {
        box("EditBildGroesse")->setFocus();
        QTest::keyClick(window->windowHandle(), Qt::Key_F10, Qt::ShiftModifier);
        QMenu* menu = window->presetMenu();
        // Menus open through the event loop, so the test polls until this one is visible; a key
        // sent too early would not reach it.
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
        // The box gets the number with a decimal point, although the caption of the entry shows
        // 43,27mm with a comma.
        QTRY_COMPARE(box("EditBildGroesse")->text(), QString("43.27"));
    }

    void tabOrderSkipsTheResultBoxes() {
        // Filled boxes give the selection check below something to compare; for an empty box it
        // only compares two empty strings.
        run("EditObjektGroesse=36; EditBildGroesse=24; EditBrennweite=50");
        box("EditObjektGroesse")->setFocus();
        // Six input boxes and four buttons, ending where the walk began. That the circle closes
        // shows that no result box is a stop.
        const QStringList expected = {"EditBildGroesse",   "EditDistanz",    "EditBrennweite",
                                      "EditVergrFaktor",   "EditBlende",     "ButtonRechneDistanz",
                                      "ButtonRechneVergr", "ButtonLanguage", "ButtonNeustart",
                                      "EditObjektGroesse"};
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
        // Watching the clicked signal catches a button pressed by the keyboard even if its
        // calculation would leave the values as they are.
        QList<std::shared_ptr<QSignalSpy>> spies;
        for (const QString& name : kButtons)
            spies << std::make_shared<QSignalSpy>(window->findChild<QPushButton*>(name),
                                                  &QPushButton::clicked);
        for (const QString& name : kInputBoxes) {
            box(name)->setFocus();
            // Return and Enter on the number pad are different keys in Qt, so both are tried in
            // every input box.
            for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
                QTest::keyClick(window->windowHandle(), key);
        }
        for (const auto& spy : spies)
            QCOMPARE(spy->count(), 0);
        QCOMPARE(box("EditDistanz")->text(), QString("5"));
    }

    void languageButtonOnlySignals() {
        // The click is passed on exactly once, and the values typed so far stay in their boxes.
        QSignalSpy spy(window.get(), &LumivarWindow::languageButtonClicked);
        run("EditBrennweite=50; !ButtonLanguage");
        QCOMPARE(spy.count(), 1);
        QCOMPARE(box("EditBrennweite")->text(), QString("50"));
    }

    // A fault shows the error box; then the window takes input again.
    void faultShowsTheErrorBoxAndTheWindowGoesOn() {
        // While this object lives, reports are collected in its lists. A real modal box would stop
        // the test until someone closed it.
        ErrorCapture errors;
        run("@Diagonale4327mm; EditBrennweite=50; EditBlende=8; EditDistanz=5");
        QVERIFY(errors.texts.isEmpty());
        // The box takes +, +N and +NA on the way to +NAN. The lists below hold one entry, so the
        // unfinished texts raise no fault of their own.
        run("EditBrennweite=+NAN");
        QCOMPARE(errors.captions, QStringList{"Lumivar"});
        QCOMPARE(errors.texts, QStringList{"Ungültige Gleitkommaoperation."});
        run("EditBrennweite=50; EditDistanz=5.0");
        // 5 m is 100 focal lengths of 50 mm, so m + 1/m = 98, which gives a factor of 97.99.
        QCOMPARE(box("EditVergrFaktor")->text(), QString("97.99"));
        QCOMPARE(box("EditMaxDistanz")->text(), QString("9.171"));
        // Still one report: the fault left nothing behind that would raise it again during later
        // input.
        QCOMPARE(errors.texts.size(), 1);
    }

    void faultMessagesAndCaptions_data() {
        QTest::addColumn<FaultKind>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("text");
        // The pow report is captioned with the name of the running executable, so the expected
        // caption is taken from there and not written down.
        const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
        // clang-format off
        QTest::newRow("invalid") << FaultKind::InvalidOperation << "Lumivar" << "Ungültige Gleitkommaoperation.";
        QTest::newRow("zero") << FaultKind::DivisionByZero << "Lumivar" << "Gleitkommadivision durch Null.";
        QTest::newRow("overflow") << FaultKind::Overflow << "Lumivar" << "Gleitkommaüberlauf.";
        // The runtime's report, not the error box: no full stop added.
        QTest::newRow("pow") << FaultKind::PowOverflow << program << "pow: OVERFLOW error";
        // clang-format on
    }
    void faultMessagesAndCaptions() {
        QFETCH(FaultKind, kind);
        QFETCH(QString, caption);
        QFETCH(QString, text);
        // No translator is installed in this test, so the text shown to the user has to equal the
        // message itself.
        QCOMPARE(FaultText(kind), QString::fromUtf8(FaultMessage(kind)));
        ErrorCapture errors;
        ShowFault(kind);
        QCOMPARE(errors.captions, QStringList{caption});
        QCOMPARE(errors.texts, QStringList{text});
    }

    // The rows fit one rule: a full stop is added when the last character's code lies above that
    // of the full stop. A colon (0x3A) therefore gets one, while an exclamation mark, a closing
    // parenthesis or a blank does not, and an empty text stays empty.
    void errorBoxText_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("text");
        // clang-format off
        QTest::newRow("letter") << "Fehler" << "Fehler.";
        QTest::newRow("digit") << "Fehler 7" << "Fehler 7.";
        QTest::newRow("colon") << "Fehler:" << "Fehler:.";
        QTest::newRow("umlaut") << "Überlauf" << "Überlauf.";
        QTest::newRow("full stop") << "Fehler." << "Fehler.";
        QTest::newRow("exclamation") << "Fehler!" << "Fehler!";
        QTest::newRow("parenthesis") << "(Fehler)" << "(Fehler)";
        QTest::newRow("blank") << "Fehler " << "Fehler ";
        QTest::newRow("empty") << "" << "";
        // clang-format on
    }
    void errorBoxText() {
        QFETCH(QString, message);
        QFETCH(QString, text);
        QCOMPARE(ErrorBoxText(message), text);
    }

    // The real box: critical, modal, captioned, one OK button.
    void errorBoxIsAModalCriticalBox() {
        // The lambda copies what it sees into these variables, because the box is out of reach
        // once ShowErrorBox has returned. The checks stay outside because a QCOMPARE would return
        // only from the lambda.
        QString caption, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QList<QAbstractButton*> buttons;
        bool modal = false;
        // ShowErrorBox blocks in its own event loop. The timer has to be queued before the call,
        // so that it fires inside that loop and finds the open box.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            caption = box->windowTitle();
            text = box->text();
            icon = box->icon();
            buttons = box->buttons();
            modal = box->windowModality() == Qt::ApplicationModal;
            // The click ends the box's event loop and lets ShowErrorBox return; without it the
            // test would hang here.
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
        // Throws from its event handler for one chosen event type and handles all others normally.
        struct Thrower : QObject {
            bool event(QEvent* e) override {
                if (e->type() == QEvent::User)
                    throw std::runtime_error("Kaputt");
                return QObject::event(e);
            }
        } thrower;
        ErrorCapture errors;
        QEvent event(QEvent::User);
        // sendEvent delivers at once, through the application object made in main. The exception
        // has to be stopped there, or it would leave this test function.
        QCoreApplication::sendEvent(&thrower, &event);
        // The exception's text goes through the same rule as other error texts, so Kaputt gains
        // its full stop.
        QCOMPARE(errors.texts, QStringList{"Kaputt."});
        QCOMPARE(errors.captions, QStringList{"Lumivar"});
    }

    // With the font in use, every label ends left of its box (plain and bold),
    // and no caption is clipped.
    void labelsFitBesideTheirBoxes() {
        // The widths below hold for this font only. If another one is substituted, the test fails
        // here with a clear reason and not at some label.
        QCOMPARE(QFontInfo(window->font()).family(), QString("Liberation Sans"));
        auto check = [this] {
            for (QLabel* lab : window->findChildren<QLabel*>()) {
                const QFontMetrics metrics(lab->font());
                QVERIFY2(lab->width() >= metrics.horizontalAdvance(lab->text()),
                         qPrintable(lab->objectName()));
                QVERIFY2(lab->height() >= metrics.height(), qPrintable(lab->objectName()));
                // Label6 belongs to no box, so it is measured against the edge of the window.
                if (QWidget* buddy = lab->buddy())
                    QVERIFY2(lab->geometry().right() < buddy->x(), qPrintable(lab->objectName()));
                else
                    QVERIFY(lab->geometry().right() < window->width());
            }
            for (QPushButton* button : window->findChildren<QPushButton*>())
                QVERIFY(QFontMetrics(button->font()).horizontalAdvance(button->text()) + 8 <
                        button->width());
        };
        // The check runs in three states, with neither label bold and then with each of the two,
        // because bold text is wider than plain text.
        check();
        run("EditBrennweite=50; EditDistanz=5"); // LabelFaktor bold
        QVERIFY(label("LabelFaktor")->font().bold());
        check();
        run("EditVergrFaktor=10"); // LabelDistanz bold
        QVERIFY(label("LabelDistanz")->font().bold());
        check();
    }

    void boxesShowTheirColoursReadably_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("switchLater");
        // clang-format off
        QTest::newRow("light desktop") << false << false;
        QTest::newRow("dark desktop") << true << false;
        QTest::newRow("switched to dark while running") << true << true;
        // clang-format on
    }
    // Every box shows exactly the form's background with text of at least
    // 4.5:1 contrast, enabled or not, on a light or a dark desktop.
    void boxesShowTheirColoursReadably() {
        QFETCH(bool, dark);
        QFETCH(bool, switchLater);
        // The palette belongs to the whole application, not to this window, so it is kept here and
        // put back at the end for the tests that follow.
        const QPalette original = QApplication::palette();
        if (dark && !switchLater) {
            QApplication::setPalette(DarkPalette());
            // The window from init was built under the light palette. This one starts under the
            // dark palette, whereas the third row changes the palette of an existing window.
            window = std::make_unique<LumivarWindow>();
            show();
        }
        // Green results, a red factor, a white distance, window-coloured inputs.
        run("@Diagonale4327mm; EditBrennweite=50; EditBlende=8; EditDistanz=5; EditDistanz=0.1");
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
            // The pixel lies 6 in from the right edge at half height, inside the frame and beyond
            // the short texts.
            QCOMPARE(image.pixelColor(image.width() - 6, image.height() / 2), expected);
        }
        // Shows that the steps produced all four colours, so the loop above has not passed by
        // meeting only some of them.
        QCOMPARE(colours, (QSet<QString>{"clComputed", "clNoSolution", "clWhite", "clWindow"}));
        // Confirms that the dark palette really reached the window; otherwise the dark rows would
        // repeat the light one.
        if (dark)
            QVERIFY(Luminance(window->palette().color(QPalette::Base)) < 0.1);
        QApplication::setPalette(original);
    }

    // A dark desktop: a box the user typed into (the form's white) looks like
    // one never touched (the window colour); derived and no-solution boxes
    // keep green and red, in deep shades, with readable text.
    void darkDesktopHasNoWhiteBoxes() {
        const QPalette original = QApplication::palette();
        QApplication::setPalette(DarkPalette());
        window = std::make_unique<LumivarWindow>();
        show();
        // Distance, factor and distance again: the last one typed is the given value, so the
        // factor is the one left without a solution.
        run("EditBrennweite=50; EditDistanz=5; EditVergrFaktor=10; EditDistanz=0.1");
        QCOMPARE(window->form().EditDistanz.Color(), clWhite);
        QCOMPARE(window->form().EditObjektGroesse.Color(), clWindow);
        const QColor typed = shownBackground(box("EditDistanz"));
        // The form keeps the two colours apart, white and window colour, but on screen they must
        // be the same.
        QCOMPARE(typed, shownBackground(box("EditObjektGroesse")));
        QCOMPARE(typed, QColor(30, 30, 30));
        QCOMPARE(window->form().EditVergrFaktor.Color(), clNoSolution);
        const QColor red = shownBackground(box("EditVergrFaktor"));
        // The exact shade is left open: red must be more than twice the green part and the whole
        // must stay dark. The green box is held to the mirrored rule below.
        QVERIFY(red.red() > 2 * red.green() && Luminance(red) < 0.2);
        // A distance with a solution turns the same box from red to green without a new window.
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
        run("EditBildGroesse=43.27; EditBrennweite=50; EditBlende=8; EditDistanz=5");
        QLineEdit* hyperfocal = box("EditHyperfokaleDistanz");
        QCOMPARE(hyperfocal->text(), QString("10.883"));
        // The box typed into last has the focus. It is remembered to show that selecting and
        // copying do not take the focus away.
        QWidget* focused = QApplication::focusWidget();

        // Drag across the box from its left edge to its right edge.
        QWindow* handle = window->windowHandle();
        const QPoint from = hyperfocal->mapTo(window.get(), QPoint(3, hyperfocal->height() / 2));
        const QPoint to = hyperfocal->mapTo(
            window.get(), QPoint(hyperfocal->width() - 3, hyperfocal->height() / 2));
        QTest::mousePress(handle, Qt::LeftButton, {}, from);
        // A stop halfway makes this a drag with the button held, not a jump from press to release.
        QTest::mouseMove(handle, (from + to) / 2);
        QTest::mouseMove(handle, to);
        QTest::mouseRelease(handle, Qt::LeftButton, {}, to);
        QCOMPARE(hyperfocal->selectedText(), QString("10.883"));
        QClipboard* clipboard = QGuiApplication::clipboard();
        // Not every platform has a primary selection, so it is checked only where the clipboard
        // supports one.
        if (clipboard->supportsSelection()) // the X primary selection
            QCOMPARE(clipboard->text(QClipboard::Selection), QString("10.883"));
        QCOMPARE(QApplication::focusWidget(), focused);

        // Its menu copies it.
        clipboard->setText("other");
        // The right click must leave the selection alone, since the copy below has to deliver the
        // whole number.
        QTest::mousePress(handle, Qt::RightButton, {}, from);
        QTRY_VERIFY(QApplication::activePopupWidget());
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QCOMPARE(menu->objectName(), QString("ResultMenu"));
        QStringList captions;
        for (QAction* action : menu->actions())
            captions << action->text();
        QCOMPARE(captions, (QStringList{"Kopieren", "Alles auswählen"}));
        menu->actions().at(0)->trigger();
        // The menu is closed before the button is released, so the release cannot land on one of
        // its entries.
        menu->close();
        QTest::mouseRelease(handle, Qt::RightButton, {}, from);
        QCOMPARE(clipboard->text(), QString("10.883"));

        // "Alles auswählen" on another result, then "Kopieren".
        QLineEdit* angle = box("EditBildwinkel");
        QMenu* angleMenu = window->resultMenu(angle);
        angleMenu->findChild<QAction*>("ResultSelectAll")->trigger();
        // 2 * atan(43.27 / 100) is 46.797 degrees, shown as 46.80.
        QCOMPARE(angle->selectedText(), QString("46.80"));
        window->resultMenu(angle)->findChild<QAction*>("ResultCopy")->trigger();
        QCOMPARE(clipboard->text(), QString("46.80"));

        // Typing, pasting, deleting and middle clicks change nothing.
        clipboard->setText("99");
        // The keys are sent straight to the boxes although these cannot take the focus. With 99 on
        // the clipboard and text selected, an accepted paste or Backspace would change the text
        // visibly.
        for (QLineEdit* result : {hyperfocal, angle}) {
            const QString before = result->text();
            QTest::keyClicks(result, "7");
            QTest::keyClick(result, Qt::Key_V, Qt::ControlModifier);
            QTest::keyClick(result, Qt::Key_Backspace);
            QTest::mouseClick(result, Qt::MiddleButton);
            QCOMPARE(result->text(), before);
            QCOMPARE(QString::fromStdString(window->form().EditHyperfokaleDistanz.Text()),
                     QString("10.883"));
        }
        QCOMPARE(QApplication::focusWidget(), focused);
    }

    // Pasting the text a derived box already shows over its selection is an
    // edit: the box becomes the given one (white, the other label bold), and
    // a new focal length then re-derives the factor, not the distance.
    void pastingTheSameTextOverADerivedBoxMakesItGiven() {
        run("EditBrennweite=50; EditVergrFaktor=10");
        QLineEdit* distance = box("EditDistanz");
        // 50 mm * (2 + 10 + 0.1) = 605 mm, so this text is derived before the same text is pasted.
        QCOMPARE(distance->text(), QString("0.605"));
        QCOMPARE(shownBackground(distance), expectedBackground('G'));
        QVERIFY(label("LabelDistanz")->font().bold());
        QGuiApplication::clipboard()->setText("0.605");
        distance->setFocus();
        distance->selectAll();
        QTest::keyClick(distance, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(distance->text(), QString("0.605"));
        // The text is the same but its role has changed, and the form must record that. Choosing a
        // preset with the same text is different: it leaves a derived box derived.
        QCOMPARE(window->form().EditDistanz.Color(), clWhite);
        QCOMPARE(shownBackground(distance), expectedBackground('W'));
        QVERIFY(label("LabelFaktor")->font().bold());
        QVERIFY(!label("LabelDistanz")->font().bold());
        // Were the distance still derived from the factor 10, it would now become 35 mm * 12.1,
        // about 0.42 m. That 0.605 stays proves it is the given value.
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
        // clang-format off
        QTest::newRow("German") << false << "187snmak" << "bhd";
        QTest::newRow("English") << true << "187snmaf" << "whd";
        // clang-format on
    }
    void presetMenuAccessKeys() {
        QFETCH(bool, english);
        QFETCH(QString, formatKeys);
        QFETCH(QString, itemKeys);
        QTranslator translator;
        if (english) {
            // The path of the language module comes from the build as a macro. The translator is a
            // local object, so it is taken out again before it goes out of scope.
            QVERIFY(translator.load(QStringLiteral(LUMIVAR_LANGUAGE_MODULE)));
            QCoreApplication::installTranslator(&translator);
            // The window from init was built before the translator was installed, so a new one is
            // made to get English captions.
            window = std::make_unique<LumivarWindow>();
            show();
        }
        // Takes the character after the first ampersand in lower case, d for "&Diagonale
        // (43,27mm)". Without one it gives a null character, so a missing key breaks the
        // comparison below and is not passed over.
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
        // Also settles the number of formats, on which the loop relies when it uses f as an index
        // into formatKeys.
        QCOMPARE(keys, formatKeys);
        for (int f = 0; f < formats.size(); ++f) {
            QMenu* submenu = formats[f]->menu();
            keys.clear();
            for (QAction* item : submenu->actions())
                keys += key(item);
            QCOMPARE(keys, itemKeys);
            for (int i = 0; i < int(submenu->actions().size()); ++i) {
                // Clearing first keeps the text of the previous entry from passing for the result
                // of this one.
                run("!ButtonNeustart");
                box("EditBildGroesse")->setFocus();
                QTest::keyClick(window->windowHandle(), Qt::Key_F10, Qt::ShiftModifier);
                QTRY_VERIFY(menu->isVisible());
                QTest::keyClick(menu, formatKeys[f].toLatin1());
                QTRY_VERIFY(submenu->isVisible());
                QTest::keyClick(submenu, itemKeys[i].toLatin1());
                const PresetItem& item = PresetFormats()[std::size_t(f)].items[std::size_t(i)];
                QTRY_COMPARE(box("EditBildGroesse")->text(), QString::fromUtf8(item.text));
                // The whole chain of menus has to be gone before the next round, or its Shift+F10
                // would go to a menu still open.
                QTRY_VERIFY(!QApplication::activePopupWidget());
            }
        }
        if (english) {
            QCoreApplication::removeTranslator(&translator);
            window.reset(); // its menu speaks English
        }
    }
};

int main(int argc, char* argv[]) {
    // A main written by hand, because the tests need LumivarApplication and not a plain
    // QApplication: the test with the throwing handler depends on it. It has to exist before any
    // widget is made.
    LumivarApplication app(argc, argv);
    // The same look everywhere the tests run.
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    // Holds no window yet; init makes one for each test.
    WindowTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_window.moc"
