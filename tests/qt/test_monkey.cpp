// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// A monkey at the keyboard and the mouse: the real window, on Qt's offscreen
// platform, takes a few thousand random key presses, clicks, pastes and preset
// choices, all as window-system events that Qt routes like a user's. After
// every action the window is still up at its fixed size, mirrors the form
// exactly (texts, colours, bold labels, no write guard left set) and answers
// a posted event; every error box that appeared has been dismissed by the run
// with a key or a click on its OK button, and showed one of the calculator's
// fault messages.
//
// The run is seeded: the seed is printed and LUMIVAR_MONKEY_SEED (or
// LUMIVAR_SEED) repeats it; unset, the seed is a fixed one, and
// LUMIVAR_SEED=random asks for a random run.
// LUMIVAR_MONKEY_ACTIONS sets the number of actions (default 3000). A
// wall-clock cap stops a run that takes far too long (it is a safety stop,
// not a measure of speed). A failure prints the seed and the last actions.
#include "errorbox.h"
#include "lumivarapplication.h"
#include "lumivarwindow.h"
#include "presets.h"
#include "testhelpers.h"
#include "testseed.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStyleFactory>
#include <QTest>
#include <QTimer>
#include <random>

using namespace lumivar;
using lumivar::test::ExpectedBackground;
using lumivar::test::KnownFaultMessage;

namespace {

constexpr int kDefaultActions = 3000;
constexpr quint64 kFixedSeed = 20270104;
// 150 seconds. The clock is read between two actions, so one already under way still finishes, and
// reaching the cap ends the loop with a warning, not a failure: the closing checks still run.
constexpr qint64 kWallClockCapMs = 150'000;
// Counted in log entries, not actions: the indented detail lines count too. note() does the
// trimming, so the log may grow past this while one action adds its details, until the next
// note().
constexpr int kLogLength = 30;

// Each name must belong to a QLineEdit in the window, because clickInputBox() uses what child()
// finds without a further check.
const QStringList kInputBoxes = test::InputBoxes();
const QStringList kButtons = test::WindowButtons();

// Source of the run's random choices. The sequence of std::mt19937_64 is fixed by the C++
// standard, and a plain remainder replaces the library's distributions, whose results may differ
// between implementations, so a seed stands for the same draws everywhere. Adding, removing or
// reordering a draw changes what an old seed does from that point on.
class Random {
public:
    explicit Random(quint64 seed) : engine_(seed) {}
    // Gives 0 to n - 1, so n must be above 0. The remainder is taken unsigned and cannot be
    // negative: an engine value of 23 with n = 8 gives 7.
    int below(int n) { return int(engine_() % quint64(n)); }
    // percent(30) holds for the draws 0 to 29; percent(0) never holds and percent(100) always
    // does.
    bool percent(int p) { return below(100) < p; }
    // The list must not be empty, and the reference returned points into it, so the list has to
    // outlive the use. std::size takes plain arrays as well as Qt lists. An entry that stands in a
    // list twice is picked twice as often.
    template <class List> const auto& pick(const List& list) { return list[below(int(std::size(list)))]; }

private:
    std::mt19937_64 engine_;
};

// Pieces of typed text: what the boxes read, what they reject, and the
// letters of INF and NAN.
const QStringList kTokens = {"0",    "1",    "2",    "5",   "7",   "9",  "00", "12",  "3.5", ".",
                             ",",    "e",    "E",    "+",   "-",   "e+", "e-", "INF", "NAN", "+INF",
                             "-INF", "+NAN", "-NAN", "inf", "nan", "x",  " ",  "ä",   "∞"};

// Whole texts for the clipboard: the far corners of the number text, and
// texts that are no number at all.
const QStringList kExtremes =
    QStringLiteral("+NAN -NAN +INF -INF 1e400 -1e400 1e-400 1e308 1.7976931348623157e308 "
                   "4.9e-324 0 -0 -1 0.0000001 99999999 1e39 1e40 1e15 1e306 1e160 1e200 "
                   "1e-320 50 8 36 2.8 NaN Infinity 0x1p3 1,5 1.5.5 --5 +-5 e5 .e5 5e 5e+ 5e- "
                   "+ - . ,")
        .split(' ');
const QStringList kStrangeTexts = {
    QStringLiteral("５０"),       QStringLiteral("٣٤"),       QStringLiteral("½"),       QStringLiteral("∞"),
    QStringLiteral("😀"),          QStringLiteral("Größe"),    QStringLiteral("\u200B5"), QStringLiteral("5\u00A0"),
    QStringLiteral("\u22125"),    QStringLiteral("\u202E50"), QStringLiteral("\uFFFD"),  QStringLiteral("5\n6"),
    QStringLiteral("5\t"),        QStringLiteral("\r\n"),     QString(QChar(0)) + "5",   QString(QChar(0xD800)),
    QString(QChar(0xDC00)) + "7", QStringLiteral("  5"),      QStringLiteral("5  ")};

// A number of 17 to 416 digits, more than a double can hold exactly in general, and possibly with
// leading zeros.
QString LongDigits(Random& random) {
    QString text;
    const int length = 17 + random.below(400);
    for (int i = 0; i < length; ++i)
        text += QChar('0' + random.below(10));
    // The position runs from 0 to size - 1, so the point may come before the first digit (".123")
    // but not after the last one.
    if (random.percent(50))
        text.insert(random.below(int(text.size())), '.');
    // The exponent runs from -350 (a draw of 0) to 349 (a draw of 699), past both ends of a
    // double's range.
    if (random.percent(30))
        text += "e" + QString::number(random.below(700) - 350);
    return text;
}

// Of the eight equally likely draws, one gives a long number, two an extreme one, one a strange
// text, and the remaining four a text put together from tokens.
QString RandomText(Random& random) {
    switch (random.below(8)) {
    case 0:
        return LongDigits(random);
    case 1:
    case 2:
        return random.pick(kExtremes);
    case 3:
        return random.pick(kStrangeTexts);
    default: {
        QString text;
        const int pieces = 1 + random.below(4);
        // One to four tokens joined without a gap: "3.5", "e-" and "2" make 3.5e-2, while "NAN",
        // "." and "x" make no number.
        for (int i = 0; i < pieces; ++i)
            text += random.pick(kTokens);
        return text;
    }
    }
}

// Shows a text with its invisible characters spelled out, for the log.
QString Visible(const QString& text) {
    QString shown;
    for (QChar c : text.left(40)) {
        if (c.isPrint() && c != '\\')
            shown += c;
        else
            shown += QString("\\u%1").arg(uint(c.unicode()), 4, 16, QChar('0'));
    }
    // The count is that of the whole text, not of the part cut off.
    if (text.size() > 40)
        shown += QString("...(%1 chars)").arg(text.size());
    return '"' + shown + '"';
}

// Counts the events that reach it: a posted one arrives only when the event
// loop runs.
class Probe : public QObject {
public:
    // brokenInvariant() compares this count before and after it posts an event.
    int received = 0;
    bool event(QEvent* event) override {
        if (event->type() == QEvent::User) {
            ++received;
            return true;
        }
        return QObject::event(event);
    }
};

// The offscreen platform warns each time a menu or box opens that it cannot
// raise windows, grab the keyboard and so on; a few thousand of these would
// drown the report.
QtMessageHandler testMessageHandler = nullptr;
// Sees the messages of the whole process while installed. Warnings with exactly this beginning are
// dropped, and the rest goes on to the handler it displaced, so the test framework still gets it.
// testMessageHandler must therefore be set while this one is installed.
void QuietOffscreenWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && message.startsWith("This plugin does not support "))
        return;
    testMessageHandler(type, context, message);
}

} // namespace

class MonkeyTest : public QObject {
    Q_OBJECT

public:
    // Needs the application object to exist already, since it asks for the path of the program.
    MonkeyTest() {
        // The boxes the calculator's faults show: caption and text.
        const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
        const QString caption = QString::fromUtf8(known::kFaultCaption.data());
        // Caption and text are looked up together: three faults share a caption and get a full
        // stop appended to the message, while the fourth shows the program's file name as caption
        // and its message without the full stop.
        faultBoxes_ = {
            {{caption, KnownFaultMessage(FaultKind::InvalidOperation) + '.'}, "invalid operation"},
            {{caption, KnownFaultMessage(FaultKind::DivisionByZero) + '.'}, "division by zero"},
            {{caption, KnownFaultMessage(FaultKind::Overflow) + '.'}, "overflow"},
            {{program, KnownFaultMessage(FaultKind::PowOverflow)}, "pow overflow"},
        };
    }

protected:
    // Every error box is seen as it shows and dismissed a moment later, from
    // inside its own event loop, the way a user would.
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Being installed on the application, this filter sees the events of every object in the
        // main thread. It counts showing and hiding separately, so brokenInvariant() can tell a
        // box that is still up from one that was answered. The event itself goes on to the box.
        if (event->type() == QEvent::Show || event->type() == QEvent::Hide) {
            if (auto* box = qobject_cast<QMessageBox*>(watched)) {
                if (event->type() == QEvent::Show)
                    errorBoxShown(box);
                else
                    ++boxesClosed_;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // The seed 0 is a placeholder: randomUserSession() puts in the real generator before the first
    // draw.
    Random random_{0};
    // Turns null by itself when the window is destroyed, which is how brokenInvariant() notices
    // that it has gone. It does not own the window.
    QPointer<LumivarWindow> window_;
    QMap<QString, int> actions_;                        // by kind
    QMap<QString, int> faults_;                         // error boxes by message
    QMap<QString, int> dismissals_;                     // by the way the box was dismissed
    QMap<QPair<QString, QString>, QString> faultBoxes_; // (caption, text) -> message
    QStringList log_;
    QStringList problems_; // found while an action runs, reported after it
    int boxesShown_ = 0;
    int boxesClosed_ = 0;
    int presetsChosen_ = 0;
    int languageClicks_ = 0;
    int reactivations_ = 0;
    // Object name of the entry, empty when the action chose none; brokenInvariant() then skips the
    // image size check.
    QString presetChosen_; // in the current action
    Probe probe_;

    // Null until the window has been shown. Events sent to the native window take Qt's normal
    // routing, so while a menu is open a key sent here reaches the menu, which workOpenMenu()
    // relies on.
    QWindow* handle() { return window_->windowHandle(); }
    // Searches the whole tree below the window and gives null when no widget has both that name
    // and that type.
    template <class T = QWidget> T* child(const QString& name) { return window_->findChild<T*>(name); }
    // In window coordinates, since the mouse events are sent to the window and not to the widget.
    QPoint centreOf(QWidget* widget) { return widget->mapTo(window_, widget->rect().center()); }

    void note(const QString& kind, const QString& detail = {}) {
        ++actions_[kind];
        log_ << kind + (detail.isEmpty() ? QString() : ' ' + detail);
        while (log_.size() > kLogLength)
            log_.removeFirst();
    }

    // --- The error box ----------------------------------------------------

    void errorBoxShown(QMessageBox* box) {
        ++boxesShown_;
        const QString caption = box->windowTitle();
        const QString text = box->text();
        // An unknown pair of caption and text is a problem even when the text alone would match a
        // fault.
        const auto kind = faultBoxes_.constFind({caption, text});
        if (kind == faultBoxes_.constEnd())
            problems_ << QString("an error box that no fault shows: caption %1, text %2")
                             .arg(Visible(caption), Visible(text));
        else
            ++faults_[*kind];
        if (box->icon() != QMessageBox::Critical || box->buttons().size() != 1 || !box->button(QMessageBox::Ok) ||
            !box->isModal())
            problems_ << "the error box is not a modal critical box with one OK button";
        log_ << "  error box " + Visible(text);
        // The input that raised the box does not return before the box is closed, so the answer
        // has to be arranged here, by timer. With the box as the timer's context, the call is
        // dropped if the box is destroyed first.
        QPointer<QMessageBox> pointer(box);
        // The way and the delay of 0 to 14 ms are drawn from the run's own generator, so they are
        // part of the seeded sequence.
        const int way = random_.below(4);
        QTimer::singleShot(random_.below(15), box, [this, pointer, way] { dismiss(pointer, way); });
    }

    // The user answers the box once it is up: active, with the focus on its
    // OK button.
    void dismiss(const QPointer<QMessageBox>& box, int way, int attempt = 0) {
        if (!box || !box->isVisible())
            return;
        QAbstractButton* ok = box->button(QMessageBox::Ok);
        if (attempt < 1000 && (!box->isActiveWindow() || QApplication::focusWidget() != ok)) {
            QTimer::singleShot(5, box, [=, this] { dismiss(box, way, attempt + 1); });
            return;
        }
        QWindow* boxWindow = box->windowHandle();
        static const char* const kWays[] = {"click on OK", "Return", "Escape", "Space"};
        ++dismissals_[kWays[way]];
        switch (way) {
        case 0:
            QTest::mouseClick(boxWindow, Qt::LeftButton, {}, ok->mapTo(box, ok->rect().center()));
            break;
        case 1:
            QTest::keyClick(boxWindow, Qt::Key_Return);
            break;
        case 2:
            QTest::keyClick(boxWindow, Qt::Key_Escape);
            break;
        default:
            QTest::keyClick(boxWindow, Qt::Key_Space);
            break;
        }
        // A box that outlives its dismissal would hang the run: close it and
        // report.
        QTimer::singleShot(2000, box, [this, box, way] {
            if (box && box->isVisible()) {
                problems_ << QString("the error box stayed open after %1").arg(kWays[way]);
                box->done(0);
            }
        });
    }

    // --- Actions ------------------------------------------------------------

    void typeText(const QString& text) {
        for (qsizetype i = 0; i < text.size(); ++i) {
            QString piece(text[i]);
            // A surrogate pair goes out as one key event, the way a single character is typed; the
            // index then skips the second half.
            if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                piece += text[++i];
            const char16_t c = piece[0].unicode();
            // asciiToKey() covers ASCII only. For others, such as ä, the key is unknown and the
            // event's text alone carries the character. The text also carries upper case, so no
            // Shift is sent.
            const Qt::Key key = c < 0x80 ? QTest::asciiToKey(char(c)) : Qt::Key_unknown;
            QTest::sendKeyEvent(QTest::Click, handle(), key, piece, Qt::NoModifier);
        }
    }

    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) { QTest::keyClick(handle(), key, modifiers); }

    // A left click into an input box puts the caret there (and the focus).
    QLineEdit* clickInputBox() {
        auto* box = child<QLineEdit>(random_.pick(kInputBoxes));
        // The point lies inside the box, from 0 to width - 1 and height - 1, so the caret can land
        // anywhere in the text.
        const QPoint at(random_.below(box->width()), random_.below(box->height()));
        QTest::mouseClick(handle(), Qt::LeftButton, {}, box->mapTo(window_, at));
        return box;
    }

    // Seven times in ten nothing is clicked first, and the text goes wherever earlier actions left
    // the focus, which may be a button.
    void actType() {
        QString where;
        if (random_.percent(30))
            where = "into " + clickInputBox()->objectName();
        if (random_.percent(25)) {
            // With everything selected, the first character typed replaces the old text instead of
            // being inserted at the caret.
            key(Qt::Key_A, Qt::ControlModifier);
            where += " over all";
        }
        QString text;
        const int pieces = 1 + random_.below(3);
        for (int i = 0; i < pieces; ++i)
            text += random_.pick(kTokens);
        note("type", Visible(text) + where);
        typeText(text);
    }

    // A key with its modifiers; the name is for the log.
    struct KeyChoice {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* name;
    };

    void actKey() {
        // Entries listed twice are twice as likely: Backspace has 2 chances in 30, Home has 1.
        static const KeyChoice kKeys[] = {
            {Qt::Key_Backspace, {}, "Backspace"},
            {Qt::Key_Backspace, {}, "Backspace"},
            {Qt::Key_Delete, {}, "Delete"},
            {Qt::Key_Delete, {}, "Delete"},
            {Qt::Key_Left, {}, "Left"},
            {Qt::Key_Right, {}, "Right"},
            {Qt::Key_Home, {}, "Home"},
            {Qt::Key_End, {}, "End"},
            {Qt::Key_Left, Qt::ShiftModifier, "Shift+Left"},
            {Qt::Key_Home, Qt::ShiftModifier, "Shift+Home"},
            {Qt::Key_Tab, {}, "Tab"},
            {Qt::Key_Tab, {}, "Tab"},
            {Qt::Key_Backtab, Qt::ShiftModifier, "Shift+Tab"},
            {Qt::Key_A, Qt::ControlModifier, "Ctrl+A"},
            {Qt::Key_Z, Qt::ControlModifier, "Ctrl+Z"},
            {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, "Ctrl+Shift+Z"},
            {Qt::Key_Y, Qt::ControlModifier, "Ctrl+Y"},
            {Qt::Key_C, Qt::ControlModifier, "Ctrl+C"},
            {Qt::Key_X, Qt::ControlModifier, "Ctrl+X"},
            {Qt::Key_V, Qt::ControlModifier, "Ctrl+V"},
            {Qt::Key_Backspace, Qt::ControlModifier, "Ctrl+Backspace"},
            {Qt::Key_Delete, Qt::ShiftModifier, "Shift+Delete"},
            {Qt::Key_Return, {}, "Return"},
            {Qt::Key_Enter, Qt::KeypadModifier, "Enter"},
            {Qt::Key_Escape, {}, "Escape"},
            {Qt::Key_Space, {}, "Space"},
            {Qt::Key_Up, {}, "Up"},
            {Qt::Key_Down, {}, "Down"},
            {Qt::Key_F10, Qt::ShiftModifier, "Shift+F10"},
            {Qt::Key_Menu, {}, "Menu"},
        };
        const KeyChoice& choice = random_.pick(kKeys);
        // Read before the key is sent, since Tab and others move the focus. It may be null when
        // nothing has the focus.
        const QWidget* focus = QApplication::focusWidget();
        note("key", QString(choice.name) + " in " + (focus ? focus->objectName() : "nothing"));
        key(choice.key, choice.modifiers);
        workOpenMenu(); // Shift+F10 opens one
    }

    void actPaste() {
        const QString text = RandomText(random_);
        // The text stays on the clipboard after this action, so a Ctrl+V from actKey() can paste
        // it again later.
        QGuiApplication::clipboard()->setText(text);
        switch (random_.below(4)) {
        case 0:
            note("paste", Visible(text) + " with Ctrl+V");
            key(Qt::Key_V, Qt::ControlModifier);
            break;
        case 1: {
            const QString box = clickInputBox()->objectName();
            note("paste", Visible(text) + " over all of " + box);
            key(Qt::Key_A, Qt::ControlModifier);
            key(Qt::Key_V, Qt::ControlModifier);
            break;
        }
        case 2: {
            const QString box = clickInputBox()->objectName();
            note("paste", Visible(text) + " at the end of " + box);
            // The click left the caret at a random place, so End is needed to append.
            key(Qt::Key_End);
            key(Qt::Key_V, Qt::ControlModifier);
            break;
        }
        default:
            note("paste", Visible(text) + " with Shift+Insert");
            key(Qt::Key_Insert, Qt::ShiftModifier);
            break;
        }
    }

    void actClick() {
        QList<QWidget*> widgets = window_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        // The window itself is in the list too, so the bare area between the widgets is clicked as
        // well.
        widgets << window_;
        QWidget* widget = random_.pick(widgets);
        // A widget without a name could not be told apart in the log, and a hidden one cannot be
        // clicked; the window takes its place.
        if (widget->objectName().isEmpty() || !widget->isVisible())
            widget = window_;
        const QPoint at =
            widget->mapTo(window_, QPoint(random_.below(widget->width()), random_.below(widget->height())));
        // Out of 20 draws, 0 to 15 are a left click, 16 and 17 a double click, 18 and 19 a right
        // click.
        const int how = random_.below(20);
        if (how < 16) {
            note("click", widget->objectName());
            QTest::mouseClick(handle(), Qt::LeftButton, {}, at);
        } else if (how < 18) {
            note("double click", widget->objectName());
            QTest::mouseDClick(handle(), Qt::LeftButton, {}, at);
        } else {
            // The edit menu of an input box, the preset menu, or nothing.
            note("right click", widget->objectName());
            QTest::mousePress(handle(), Qt::RightButton, {}, at);
            QTest::mouseRelease(handle(), Qt::RightButton, {}, at);
            workOpenMenu();
        }
    }

    void actButton() {
        auto* button = child<QPushButton>(random_.pick(kButtons));
        note("button", button->objectName());
        QTest::mouseClick(handle(), Qt::LeftButton, {}, centreOf(button));
    }

    void actPreset() {
        auto* box = child<QLineEdit>("EditBildGroesse");
        // Both ways of opening below must bring up this same menu object, which is what the wait
        // checks.
        QMenu* menu = window_->presetMenu();
        if (random_.percent(70)) {
            note("preset menu", "by right click");
            const QPoint at = box->mapTo(window_, QPoint(random_.below(box->width()), random_.below(box->height())));
            QTest::mousePress(handle(), Qt::RightButton, {}, at);
            QTest::mouseRelease(handle(), Qt::RightButton, {}, at);
        } else {
            note("preset menu", "by Shift+F10");
            // Shift+F10 goes to the widget with the focus, so the box is clicked first.
            QTest::mouseClick(handle(), Qt::LeftButton, {}, centreOf(box));
            key(Qt::Key_F10, Qt::ShiftModifier);
        }
        if (!QTest::qWaitFor([menu] { return menu->isVisible(); }, 2000)) {
            problems_ << "the preset menu did not open";
            return;
        }
        // The menu has two levels, formats and their entries. Each format must have a submenu and
        // neither level may be empty, as below() cannot draw from 0 choices.
        const QList<QAction*> formats = menu->actions();
        const int format = random_.below(int(formats.size()));
        QMenu* submenu = formats[format]->menu();
        const int item = random_.below(int(submenu->actions().size()));
        // Four in ten go by keys, three by clicks, one triggers the action directly, and two leave
        // the open menu to workOpenMenu().
        switch (random_.below(10)) {
        case 0:
        case 1:
        case 2:
        case 3: {
            // Down to the format (the first Down selects the first entry),
            // Right into it, Down to the entry, Return.
            log_ << QString("  keys to format %1 item %2").arg(format).arg(item);
            // Sends format + 1 Downs: for format 2, the three presses select entries 0, 1 and 2.
            for (int i = 0; i <= format; ++i)
                key(Qt::Key_Down);
            key(Qt::Key_Right);
            if (!QTest::qWaitFor([submenu] { return submenu->isVisible(); }, 2000)) {
                // Leaves the switch but not the method, so workOpenMenu() still closes the menu
                // that is open.
                problems_ << "Right did not open the format's menu";
                break;
            }
            // Opening the submenu with Right already selects its first entry, so item 0 needs no
            // Down and item 3 needs three.
            for (int i = 0; i < item; ++i)
                key(Qt::Key_Down);
            key(Qt::Key_Return);
            break;
        }
        case 4:
        case 5:
        case 6: {
            log_ << QString("  clicks on format %1 item %2").arg(format).arg(item);
            // An open menu is a native window of its own, so the click goes to its handle, in the
            // menu's own coordinates.
            QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, menu->actionGeometry(formats[format]).center());
            if (!QTest::qWaitFor([submenu] { return submenu->isVisible(); }, 2000)) {
                problems_ << "a click did not open the format's menu";
                break;
            }
            QTest::mouseClick(submenu->windowHandle(), Qt::LeftButton, {},
                              submenu->actionGeometry(submenu->actions()[item]).center());
            break;
        }
        case 7:
            // The entry's action triggered in the open menu, which then
            // stays open until Esc.
            log_ << QString("  trigger format %1 item %2").arg(format).arg(item);
            submenu->actions()[item]->trigger();
            break;
        default:
            log_ << "  wander";
            break;
        }
        // After a completed choice no menu is open and this does nothing; after a trigger or a
        // failed step it closes what remains.
        workOpenMenu();
    }

    // Wanders through whatever menu is open, perhaps choosing an entry, and
    // closes what is left with Esc.
    void workOpenMenu() {
        // At most eight steps, fewer when a step closes the last menu.
        for (int step = 0; step < 8 && QApplication::activePopupWidget(); ++step) {
            // Asked again at each step, because opening or closing a submenu changes which popup
            // is the active one.
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu && random_.percent(10)) {
                const QList<QAction*> actions = menu->actions();
                QAction* action = random_.pick(actions);
                log_ << "  click on menu entry " + action->objectName();
                QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, menu->actionGeometry(action).center());
                QTest::qWait(30); // a submenu opens after a short delay
                continue;
            }
            // Down has 3 chances in 10 and Right 2, so the walk tends to go down the list and into
            // submenus; the others have 1 each.
            static const KeyChoice kMenuKeys[] = {
                {Qt::Key_Down, {}, "Down"},   {Qt::Key_Down, {}, "Down"},     {Qt::Key_Down, {}, "Down"},
                {Qt::Key_Up, {}, "Up"},       {Qt::Key_Right, {}, "Right"},   {Qt::Key_Right, {}, "Right"},
                {Qt::Key_Left, {}, "Left"},   {Qt::Key_Return, {}, "Return"}, {Qt::Key_Escape, {}, "Escape"},
                {Qt::Key_Space, {}, "Space"},
            };
            const KeyChoice& choice = random_.pick(kMenuKeys);
            log_ << QString("  menu key ") + choice.name;
            key(choice.key, choice.modifiers);
        }
        // One Esc closes one level, and the preset menu is two levels deep, so four are enough
        // with some to spare.
        for (int i = 0; i < 4 && QApplication::activePopupWidget(); ++i)
            key(Qt::Key_Escape);
        if (QApplication::activePopupWidget())
            problems_ << "Esc does not close the menu " + QApplication::activePopupWidget()->objectName();
    }

    // --- Invariants ---------------------------------------------------------

    QString brokenInvariant() {
        // Returns the first broken rule as text, or an empty string when all hold. Pending events
        // are handled first, so that work an action left queued is not taken for a mismatch.
        QCoreApplication::processEvents();
        // Comes before the window checks, since a problem found during the action is the closer
        // cause. The list is not cleared, as the run ends at the first failure.
        if (!problems_.isEmpty())
            return problems_.join("; ");
        // Must come before the checks below, which use the pointer.
        if (!window_)
            return "the window is gone";
        if (!window_->isVisible() || window_->isMinimized())
            return "the window is no longer shown";
        if (window_->size() != QSize(530, 239))
            return QString("the window is %1x%2").arg(window_->width()).arg(window_->height());
        if (QWidget* modal = QApplication::activeModalWidget())
            return "a modal window is still open: " + modal->windowTitle();
        if (QWidget* popup = QApplication::activePopupWidget())
            return "a menu is still open: " + popup->objectName();
        // Catches a box that is not modal and so escaped the check above, and a Show without its
        // Hide.
        if (boxesShown_ != boxesClosed_)
            return QString("%1 error boxes shown, %2 closed").arg(boxesShown_).arg(boxesClosed_);

        TLumivarForm& form = window_->form();
        for (TEdit* edit : form.Edits()) {
            const QString name = QString::fromUtf8(edit->Name());
            // A Tag other than 0 is the write guard left set after the action.
            if (edit->Tag != 0)
                return name + " has Tag " + QString::number(edit->Tag);
            QLineEdit* box = window_->boxOf(*edit);
            const QString text = QString::fromUtf8(edit->Text());
            if (box->text() != text)
                return QString("%1 shows %2, the form holds %3").arg(name, Visible(box->text()), Visible(text));
            // Holds in both directions: an enabled edit must be writable and able to take the
            // focus, a disabled one must be read-only with no focus policy.
            if (box->isReadOnly() == edit->Enabled() || (box->focusPolicy() == Qt::NoFocus) == edit->Enabled())
                return name + " takes input where the form's box does not, or the reverse";
            const QColor expected = ExpectedBackground(edit->Color(), window_->palette());
            // All three groups are compared, because a colour set for the active window alone
            // would change once the window loses the activation.
            for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
                if (box->palette().color(group, QPalette::Base) != expected)
                    return QString("%1 has background %2, the form says %3")
                        .arg(name, box->palette().color(group, QPalette::Base).name(),
                             QString::fromStdString(ColorName(edit->Color())));
        }
        // 0 means that neither label is bold, 1 that LabelFaktor is, 2 that LabelDistanz is.
        const int computed = static_cast<int>(form.Computed());
        if (computed < 0 || computed > 2)
            return QString("FComputed is %1").arg(computed);
        for (auto [label, when] : {std::pair{&form.LabelFaktor, 1}, std::pair{&form.LabelDistanz, 2}}) {
            const QString name = QString::fromUtf8(label->Name());
            if (label->Bold() != (computed == when))
                return QString("%1 bold %2 with FComputed %3").arg(name).arg(label->Bold()).arg(computed);
            // The form's label and the widget on screen are checked apart, since either could be
            // right while the other is stale.
            if (child<QLabel>(name)->font().bold() != (computed == when))
                return QString("%1 shown bold %2 with FComputed %3")
                    .arg(name)
                    .arg(child<QLabel>(name)->font().bold())
                    .arg(computed);
        }
        // Applies to the action that chose the preset, as later typing may change the size. A name
        // that FindPreset() does not know fails too.
        if (!presetChosen_.isEmpty()) {
            const PresetItem* item = FindPreset(presetChosen_.toStdString());
            if (!item || form.EditBildGroesse.Text() != item->text)
                return "the image size does not hold the chosen preset " + presetChosen_;
        }

        // Responsive: a posted event is delivered.
        const int before = probe_.received;
        // The event queue takes ownership of the event and deletes it. If one pass of the loop
        // does not deliver it, the wait below allows 2 more seconds.
        QCoreApplication::postEvent(&probe_, new QEvent(QEvent::User));
        QCoreApplication::processEvents();
        if (probe_.received == before && !QTest::qWaitFor([&] { return probe_.received > before; }, 2000))
            return "a posted event was not delivered";
        return {};
    }

    // After an error box, a window manager hands the activation back to the
    // main window; the offscreen platform may not.
    void keepWindowActive() {
        // Called after the invariants have passed, so no box or menu is open that should hold the
        // activation. Without an active window no widget has the focus, and the next action's keys
        // would go nowhere.
        if (window_ && QApplication::activeWindow() != window_) {
            ++reactivations_;
            window_->activateWindow();
            (void)QTest::qWaitForWindowActive(window_, 2000);
        }
    }

    QString failureReport(int action, quint64 seed, const QString& broken) {
        // The last two texts go in with a single arg() call: in a chain, a "%4" inside the first
        // text would be taken for a placeholder.
        return QString("after action %1 (seed %2): %3\nlast actions:\n  %4")
            .arg(action)
            .arg(seed)
            .arg(broken, log_.join("\n  "));
    }

private slots:
    void randomUserSession() {
        bool seeded = false;
        quint64 seed = qEnvironmentVariable("LUMIVAR_MONKEY_SEED").toULongLong(&seeded, 0);
        if (!seeded)
            seed = lumivar::test::TestSeed(kFixedSeed);
        bool counted = false;
        int actions = qEnvironmentVariableIntValue("LUMIVAR_MONKEY_ACTIONS", &counted);
        if (!counted || actions <= 0)
            actions = kDefaultActions;
        qInfo("monkey seed %llu (LUMIVAR_MONKEY_SEED=%llu repeats this run), %d actions",
              static_cast<unsigned long long>(seed), static_cast<unsigned long long>(seed), actions);
        random_ = Random(seed);

        testMessageHandler = qInstallMessageHandler(QuietOffscreenWarnings);
        // The real, modal error box: nothing captures it.
        SetErrorPresenter({});
        qApp->installEventFilter(this);

        window_ = new LumivarWindow;
        // No switch here: it "finishes" at once, so the button stays in play.
        connect(window_, &LumivarWindow::languageButtonClicked, this, [this] {
            ++languageClicks_;
            window_->languageSwitchFinished();
        });
        // Each preset entry is recorded after the window has acted on it.
        for (QAction* format : window_->presetMenu()->actions())
            for (QAction* item : format->menu()->actions())
                connect(item, &QAction::triggered, this, [this, item] {
                    presetChosen_ = item->objectName();
                    ++presetsChosen_;
                });
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_));
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_));
        QVERIFY2(brokenInvariant().isEmpty(), qPrintable(brokenInvariant()));

        QElapsedTimer clock;
        clock.start();
        int done = 0;
        for (; done < actions; ++done) {
            if (clock.elapsed() > kWallClockCapMs) {
                qWarning("wall-clock cap reached after %d of %d actions", done, actions);
                break;
            }
            presetChosen_.clear();
            const int kind = random_.below(100);
            if (kind < 26)
                actType();
            else if (kind < 50)
                actKey();
            else if (kind < 64)
                actPaste();
            else if (kind < 80)
                actClick();
            else if (kind < 88)
                actButton();
            else
                actPreset();
            const QString broken = brokenInvariant();
            if (!broken.isEmpty())
                QFAIL(qPrintable(failureReport(done + 1, seed, broken)));
            keepWindowActive();
        }

        // Still a calculator: the clear button, then the worked example.
        presetChosen_.clear();
        QTest::mouseClick(handle(), Qt::LeftButton, {}, centreOf(child("ButtonNeustart")));
        for (auto [name, text] : {std::pair{"EditBrennweite", "50"}, std::pair{"EditDistanz", "5"}}) {
            QTest::mouseClick(handle(), Qt::LeftButton, {}, centreOf(child(name)));
            key(Qt::Key_A, Qt::ControlModifier);
            typeText(text);
        }
        QCOMPARE(child<QLineEdit>("EditVergrFaktor")->text(), QString("97.99"));
        QVERIFY2(brokenInvariant().isEmpty(), qPrintable(brokenInvariant()));

        QStringList kinds, faults, ways;
        for (auto it = actions_.cbegin(); it != actions_.cend(); ++it)
            kinds << QString("%1 %2").arg(it.key()).arg(it.value());
        for (auto it = faults_.cbegin(); it != faults_.cend(); ++it)
            faults << QString("\"%1\" %2").arg(it.key()).arg(it.value());
        for (auto it = dismissals_.cbegin(); it != dismissals_.cend(); ++it)
            ways << QString("%1 %2").arg(it.key()).arg(it.value());
        qInfo("%d actions in %.1f s: %s", done, double(clock.elapsed()) / 1000.0, qPrintable(kinds.join(", ")));
        qInfo("preset entries chosen %d, language button clicks %d (signalled only), "
              "window reactivated after a box %d",
              presetsChosen_, languageClicks_, reactivations_);
        qInfo("error boxes shown %d, dismissed %d: %s; by %s", boxesShown_, boxesClosed_, qPrintable(faults.join(", ")),
              qPrintable(ways.join(", ")));
        // The texts above reach the calculator's faults within a few hundred
        // actions; a run without any box no longer tests the error path.
        if (done >= 1000)
            QVERIFY2(boxesShown_ > 0, "no error box in the whole run");

        qApp->removeEventFilter(this);
        delete window_;
        qInstallMessageHandler(testMessageHandler);
    }
};

// The application must be created before the test object, whose constructor reads the program's
// path. The Fusion style is built into Qt, so the widgets behave alike whatever the desktop's own
// style is.
int main(int argc, char* argv[]) {
    LumivarApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    MonkeyTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_monkey.moc"
