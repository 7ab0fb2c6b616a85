// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
#include "boxaccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>
#include <QtGlobal>
#include <utility>

namespace lumivar {

namespace {

// A box of the window, as Qt's own line-edit interface has it, with its
// characters where the box draws them, one run of (no) text attributes over
// the whole text and the state from the property the window keeps.
class BoxAccessible : public QAccessibleWidget,
                      public QAccessibleTextInterface,
                      public QAccessibleEditableTextInterface {
public:
    explicit BoxAccessible(QLineEdit* box) : QAccessibleWidget(box, QAccessible::EditableText) {}

    QLineEdit* box() const { return static_cast<QLineEdit*>(widget()); }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return box()->text();
        if (t == QAccessible::Description)
            return box()->property(kStateProperty).toString();
        return QAccessibleWidget::text(t);
    }

    // As Qt's own: every write goes through setText, so the window sees it
    // as a write past the keyboard (read-only or not) and decides.
    void setText(QAccessible::Text t, const QString& text) override {
        if (t == QAccessible::Value)
            box()->setText(text);
        else
            QAccessibleWidget::setText(t, text);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        if (box()->isReadOnly())
            state.readOnly = true;
        else
            state.editable = true;
        state.selectableText = true;
        return state;
    }

    // --- Text ---
    void selection(int index, int* start, int* end) const override {
        *start = *end = 0;
        if (index == 0 && box()->hasSelectedText()) {
            *start = box()->selectionStart();
            *end = *start + int(box()->selectedText().size());
        }
    }
    int selectionCount() const override { return box()->hasSelectedText() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override {
        if (index == 0)
            box()->deselect();
    }
    void setSelection(int index, int start, int end) override {
        if (index == 0)
            box()->setSelection(start, end - start);
    }
    int cursorPosition() const override { return box()->cursorPosition(); }
    void setCursorPosition(int position) override { box()->setCursorPosition(position); }
    QString text(int start, int end) const override { return box()->text().mid(start, end - start); }
    int characterCount() const override { return int(box()->text().size()); }
    QRect characterRect(int offset) const override {
        // Left-aligned text in the frame's contents, as QLineEdit lays it
        // out; the boxes are wide enough never to scroll their numbers.
        QLineEdit* edit = box();
        const QStyle* style = edit->style();
        QStyleOptionFrame option;
        option.initFrom(edit);
        if (edit->hasFrame())
            option.lineWidth = style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
        const QRect contents =
            style->subElementRect(QStyle::SE_LineEditContents, &option, edit).marginsRemoved(edit->textMargins());
        const QFontMetrics metrics(box()->font());
        const QString text = box()->text();
        const int x = contents.left() + 2 + metrics.horizontalAdvance(text.left(offset));
        const int width = offset < text.size() ? metrics.horizontalAdvance(text.at(offset)) : 1;
        // Centred in the box, as the text is drawn and as the label beside
        // it is: this is the line a screen reader's review puts it on.
        const int y = contents.top() + (contents.height() - metrics.height() + 1) / 2;
        return QRect(box()->mapToGlobal(QPoint(x, y)), QSize(width, metrics.height()));
    }
    int offsetAtPoint(const QPoint& point) const override {
        return box()->cursorPositionAt(box()->mapFromGlobal(point));
    }
    void scrollToSubstring(int start, int end) override {
        box()->setCursorPosition(end);
        box()->setCursorPosition(start);
    }
    // The workaround itself: one run, from the start to the end of the text.
    QString attributes(int, int* start, int* end) const override {
        *start = 0;
        *end = characterCount();
        return QString();
    }

    // --- Editable text ---
    void deleteText(int start, int end) override { box()->setText(box()->text().remove(start, end - start)); }
    void insertText(int offset, const QString& text) override { box()->setText(box()->text().insert(offset, text)); }
    void replaceText(int start, int end, const QString& text) override {
        box()->setText(box()->text().replace(start, end - start, text));
    }
};

bool IsOfTheWindow(const QObject* object) {
    const QObject* parent = object->parent();
    return parent && parent->objectName() == QLatin1String("LumivarForm");
}

QAccessibleInterface* Factory(const QString& className, QObject* object) {
    if (!object || !object->isWidgetType() || !IsOfTheWindow(object))
        return nullptr;
    if (className == QLatin1String("QLineEdit"))
        return new BoxAccessible(static_cast<QLineEdit*>(object));
    if (qobject_cast<Announcer*>(object))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Notification);
    return nullptr;
}

} // namespace

#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)

namespace {

// The box whose focus event is awaited, and what it wanted to send before.
QWidget* g_entering = nullptr;
bool g_caretHeld = false;
bool g_selectionHeld = false;

void HoldUntilFocus(QAccessibleEvent* event);

// Sends an event on to the platform: Qt hands every event to an installed
// handler instead, so the handler steps aside for it.
void Forward(QAccessibleEvent* event) {
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    if (g_entering)
        QAccessible::installUpdateHandler(HoldUntilFocus);
}

// The box's focus is out: what it held back follows, with the box's caret
// and selection as they are now.
void Release() {
    QWidget* box = std::exchange(g_entering, nullptr);
    QAccessible::installUpdateHandler(nullptr);
    auto* edit = qobject_cast<QLineEdit*>(box);
    if (!edit)
        return;
    if (std::exchange(g_selectionHeld, false)) {
        const int start = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
        const int end = start + int(edit->selectedText().size());
        QAccessibleTextSelectionEvent selection(edit, start, end);
        selection.setCursorPosition(edit->cursorPosition());
        QAccessible::updateAccessibility(&selection);
    }
    if (std::exchange(g_caretHeld, false)) {
        QAccessibleTextCursorEvent caret(edit, edit->cursorPosition());
        QAccessible::updateAccessibility(&caret);
    }
}

void HoldUntilFocus(QAccessibleEvent* event) {
    if (g_entering && event->object() == g_entering) {
        switch (event->type()) {
        case QAccessible::TextCaretMoved:
            g_caretHeld = true;
            return;
        case QAccessible::TextSelectionChanged:
            g_selectionHeld = true;
            return;
        case QAccessible::Focus:
            Forward(event);
            Release();
            return;
        default:
            break;
        }
    }
    Forward(event);
}

} // namespace

void CaretAfterFocus(QWidget* box) {
    if (!QAccessible::isActive() || g_entering)
        return;
    g_entering = box;
    QAccessible::installUpdateHandler(HoldUntilFocus);
    // Qt sends the focus event before control returns to the event loop;
    // should it not, nothing stays held.
    QTimer::singleShot(0, box, [box] {
        if (g_entering == box)
            Release();
    });
}

#else

void CaretAfterFocus(QWidget*) {}

#endif

void InstallBoxAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    Q_UNUSED(installed);
}

// No object name: it is no control of the window's description.
Announcer::Announcer(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(0, 0, 0, 0);
}

// A notification that turns visible is spoken by Orca with its name; hiding
// it first makes every message a new showing.
void Announcer::announce(const QString& message) {
    hide();
    setAccessibleName(message);
    show();
}

} // namespace lumivar
