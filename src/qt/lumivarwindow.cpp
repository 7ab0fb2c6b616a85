// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
#include "lumivarwindow.h"

#include "boxaccessible.h"
#include "contrast.h"
#include "controls.h"
#include "errorbox.h"
#include "formlayout.h"
#include "presets.h"
#include "windowfont.h"

#include <QAccessible>
#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace lumivar {

namespace {

// The theme's text colour where it is readable on the background, else black
// or white, whichever stands out more. A light box on a dark desktop thus
// gets dark text.
QColor ReadableText(const QColor& background, const QColor& themeText) {
    constexpr double kMinimumContrast = 4.5;
    if (Contrast(themeText, background) >= kMinimumContrast)
        return themeText;
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    return Contrast(black, background) >= Contrast(white, background) ? black : white;
}

QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The widget of that object name in the window; a window description that
// lacks it cannot show the form.
template <class Widget> Widget* WidgetNamed(const QWidget* window, std::string_view name) {
    auto* widget = window->findChild<Widget*>(ToQString(name), Qt::FindDirectChildrenOnly);
    if (!widget)
        throw std::runtime_error("the window has no control named " + std::string(name));
    return widget;
}

TextRange SelectionOf(const QLineEdit* box) {
    if (!box->hasSelectedText())
        return {};
    const auto start = std::size_t(box->selectionStart());
    return {start, start + std::size_t(box->selectedText().size())};
}

} // namespace

LumivarWindow::LumivarWindow(QWidget* parent) : QWidget(parent) {
    InstallBoxAccessibility();
    buildControls();
    // A fixed thin frame with system menu, minimize and close: no maximize.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    // Labels size themselves to their caption in the window's font. Each box
    // is announced by its caption's words with the unit in words: speech
    // reads "[mm]" as brackets, and voice control finds the box by the
    // words on screen.
    // A screen reader names a box by the label that labels it, so the label
    // gets the same name; its caption stays as it is.
    for (QLabel* label : findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        label->adjustSize();
        if (QWidget* box = label->buddy()) {
            const QString name = ToQString(speech_.NamesOf(box->objectName().toStdString()).name);
            box->setAccessibleName(name);
            label->setAccessibleName(name);
        }
    }
    for (QPushButton* button : findChildren<QPushButton*>(Qt::FindDirectChildrenOnly))
        button->setAccessibleName(button->text());
    // The two "Berechnen" buttons share their caption; a screen reader tells
    // them apart by what each one computes.
    for (const std::string_view name : {"ButtonRechneDistanz", "ButtonRechneVergr"})
        WidgetNamed<QPushButton>(this, name)->setAccessibleDescription(ToQString(speech_.ButtonDescription(name)));

    bindControls();
    const std::pair<QPushButton*, TButton> buttons[] = {
        {WidgetNamed<QPushButton>(this, "ButtonRechneVergr"), TButton::ButtonRechneVergr},
        {WidgetNamed<QPushButton>(this, "ButtonRechneDistanz"), TButton::ButtonRechneDistanz},
        {WidgetNamed<QPushButton>(this, "ButtonNeustart"), TButton::ButtonNeustart},
    };
    // (An init-capture: clang before 16 cannot capture a structured binding.)
    for (const auto& [button, which] : buttons)
        connect(button, &QPushButton::clicked, this, [this, which = which] { form_.ClickButton(which); });
    // Disabled, with a busy cursor over the window, until the switch has
    // finished (the window stays responsive meanwhile); the focus comes back
    // when nothing else took it.
    auto* languageButton = WidgetNamed<QPushButton>(this, "ButtonLanguage");
    connect(languageButton, &QPushButton::clicked, this, [this, languageButton] {
        QPushButton* button = languageButton;
        languageFocus_ = button->hasFocus();
        button->setEnabled(false);
        languageFocusMovedTo_ = focusWidget();
        setCursor(Qt::BusyCursor);
        emit languageButtonClicked(button->text());
    });

    // The desktop's copy keys copy a result selected with the mouse. A box
    // with the focus takes the keys itself (eventFilter); this serves the
    // buttons.
    auto* copy = new QAction(this);
    copy->setObjectName(QStringLiteral("CopySelectedResult"));
    copy->setShortcuts(QKeySequence::Copy);
    copy->setShortcutContext(Qt::WindowShortcut);
    addAction(copy);
    connect(copy, &QAction::triggered, this, [this] { copySelectedResult(); });

    // The results without the mouse: the result boxes take no focus, so two
    // keys of the window copy them all and read them out.
    auto* copyResults = new QAction(this);
    copyResults->setObjectName(QStringLiteral("CopyResults"));
    copyResults->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    copyResults->setShortcutContext(Qt::WindowShortcut);
    addAction(copyResults);
    connect(copyResults, &QAction::triggered, this, [this] {
        const Speech::Copy copied = speech_.CopyResults();
        if (!copied.clipboard.empty())
            QGuiApplication::clipboard()->setText(ToQString(copied.clipboard));
        announce(ToQString(copied.said));
    });
    auto* readResults = new QAction(this);
    readResults->setObjectName(QStringLiteral("ReadResults"));
    readResults->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
    readResults->setShortcutContext(Qt::WindowShortcut);
    addAction(readResults);
    connect(readResults, &QAction::triggered, this, [this] { announce(ToQString(speech_.ReadResults())); });

    // Changed values are announced once the user pauses, not at every key.
    announceTimer_ = new QTimer(this);
    announceTimer_->setSingleShot(true);
    announceTimer_->setInterval(kAnnouncePauseMs);
    connect(announceTimer_, &QTimer::timeout, this, &LumivarWindow::announceChanges);
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
    announcer_ = new Announcer(this);
#endif
    speech_.Remember();

    form_.SetObserver(this);
    form_.SetFaultHandler(ShowFault);
    boxOf(form_.EditObjektGroesse)->setFocus();
}

LumivarWindow::~LumivarWindow() {
    form_.SetObserver(nullptr);
    form_.SetFaultHandler(nullptr);
}

// The window as the core describes it: each control with its object name,
// place and size, caption, tab order and buddy. A result box is read-only
// and takes no focus, yet stays enabled: its text can be selected and
// copied, and assistive technology reads it. Captions are translated in the
// window's own context, that of the form's name.
void LumivarWindow::buildControls() {
    const auto translated = [](std::string_view caption) {
        return QCoreApplication::translate(std::string(kFormName).c_str(), std::string(caption).c_str());
    };
    setObjectName(ToQString(kFormName));
    setWindowTitle(translated(kFormCaption));
    setFixedSize(kClientWidth, kClientHeight);
    setFont(WindowFont());
    std::vector<std::pair<int, QWidget*>> tabOrder;
    for (const ControlLayout& control : FormLayout()) {
        QWidget* widget = nullptr;
        switch (control.kind) {
        case ControlKind::Label: {
            auto* label = new QLabel(this);
            label->setTextFormat(Qt::PlainText);
            label->setText(translated(control.caption));
            widget = label;
            break;
        }
        case ControlKind::Edit: {
            auto* box = new QLineEdit(this);
            if (!control.enabled) {
                box->setFocusPolicy(Qt::NoFocus);
                box->setReadOnly(true);
            }
            widget = box;
            break;
        }
        case ControlKind::Button:
            widget = new QPushButton(translated(control.caption), this);
            break;
        }
        widget->setObjectName(ToQString(control.name));
        widget->setGeometry(control.left, control.top, control.width, control.height);
        if (control.tabOrder >= 0 && control.enabled)
            tabOrder.emplace_back(control.tabOrder, widget);
    }
    for (const ControlLayout& control : FormLayout())
        if (!control.buddy.empty())
            WidgetNamed<QLabel>(this, control.name)->setBuddy(WidgetNamed<QWidget>(this, control.buddy));
    std::sort(tabOrder.begin(), tabOrder.end());
    for (std::size_t i = 1; i < tabOrder.size(); ++i)
        QWidget::setTabOrder(tabOrder[i - 1].second, tabOrder[i].second);
}

// The one place where the form meets the widgets: each box and label of the
// form is shown by the widget of its name.
void LumivarWindow::bindControls() {
    for (TEdit* edit : form_.Edits()) {
        auto* box = WidgetNamed<QLineEdit>(this, edit->Name());
        boxes_[edit] = box;
        paintBox(box, edit->Color());
        // Every user edit goes to the form, also one that leaves the text as
        // it was; program writes (setText) raise no textEdited.
        connect(box, &QLineEdit::textEdited, this, [this, edit, box] { takeUserEdit(*edit, box); });
        // A write that comes past the keyboard raises textChanged only: the
        // accessibility interface calls setText, read-only box or not.
        connect(box, &QLineEdit::textChanged, this, [this, edit, box] { takeForeignWrite(*edit, box); });
        // One selection in the window at a time, so the copy keys copy the
        // selection the user made last.
        connect(box, &QLineEdit::selectionChanged, this, [this, box] {
            if (!box->hasSelectedText())
                return;
            for (const auto& entry : boxes_)
                if (entry.second != box && entry.second->hasSelectedText())
                    entry.second->deselect();
        });
        // A result box (read-only, never focused: buildControls) can be
        // selected with the mouse and copied from its menu.
        if (!edit->Enabled() && !box->isReadOnly())
            throw std::runtime_error("the result box " + std::string(edit->Name()) + " takes input in the window");
        // Context menus: from the keyboard too, the preset menu of the image
        // size, the copy menu of the results.
        box->installEventFilter(this);
    }
    for (TLabel* label : form_.Labels())
        labels_[label] = WidgetNamed<QLabel>(this, label->Name());
    for (TEdit* edit : form_.Edits())
        describe(*edit);
}

QLineEdit* LumivarWindow::boxOf(const TEdit& edit) const {
    const auto found = boxes_.find(&edit);
    return found == boxes_.end() ? nullptr : found->second;
}

QLabel* LumivarWindow::labelOf(const TLabel& label) const {
    const auto found = labels_.find(&label);
    return found == labels_.end() ? nullptr : found->second;
}

const TEdit* LumivarWindow::editOf(const QWidget* box) const {
    for (const auto& [edit, widget] : boxes_)
        if (widget == box)
            return edit;
    return nullptr;
}

// --- Edits ----------------------------------------------------------------------

void LumivarWindow::takeUserEdit(TEdit& edit, QLineEdit* box) {
    {
        const QScopedValueRollback<QLineEdit*> editing(editedBox_, box);
        form_.UserEdit(edit, box->text().toStdString());
    }
    // The form holds the text as UTF-8: a lone surrogate that Qt dropped or
    // replaced on the way is not in it, and the box must not show it either.
    showFormText(edit, box, true);
    // What the user typed needs no announcement, also once they have left
    // the box; a new state of it does.
    speech_.TookUserEdit(edit);
}

// Qt raises textEdited before textChanged, so a user's edit has reached the
// form, and the box shows the form's text, before its textChanged arrives;
// the same holds for the window's own writes. A box that differs here was
// written past the user's way.
void LumivarWindow::takeForeignWrite(TEdit& edit, QLineEdit* box) {
    if (box == editedBox_ || box->text() == ToQString(edit.Text()))
        return;
    if (edit.Enabled())
        takeUserEdit(edit, box); // an input box: the write is the user's edit
    else
        showFormText(edit, box, false); // a result box takes no input
}

void LumivarWindow::showFormText(const TEdit& edit, QLineEdit* box, bool keepCaret) {
    const QString text = ToQString(edit.Text());
    if (box->text() == text)
        return;
    const int caret = box->cursorPosition();
    box->setText(text);
    // After the user's own edit the caret stays where it was; a program write
    // puts it at the start, as in an edit control.
    box->setCursorPosition(keepCaret ? std::min(caret, int(text.size())) : 0);
}

// --- What a screen reader hears -------------------------------------------------

std::string LumivarWindow::translate(std::string_view context, std::string_view german) {
    return QCoreApplication::translate(std::string(context).c_str(), std::string(german).c_str()).toStdString();
}

void LumivarWindow::describe(const TEdit& edit) {
    QLineEdit* box = boxOf(edit);
    if (!box)
        return;
    const QString description = ToQString(speech_.StateOf(edit));
    box->setProperty(kStateProperty, description);
    // Orca's flat review reads a text without a letter or digit by the
    // box's name: while the far limit shows infinity, its name says so.
    const QString name = ToQString(speech_.AccessibleName(edit));
    if (box->accessibleName() != name)
        box->setAccessibleName(name);
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    // A new description raises QAccessible::DescriptionChanged, which
    // screen readers listen to. Before Qt 6.8 that event carries the wrong
    // value (boxaccessible.h); the box's interface reads the property and the
    // change is announced.
    if (box->accessibleDescription() != description)
        box->setAccessibleDescription(description);
#endif
}

void LumivarWindow::announceChanges() {
    const std::string message = speech_.Changes(editOf(focusWidget()));
    if (!message.empty())
        announce(ToQString(message));
}

void LumivarWindow::announce(const QString& message) {
    lastAnnouncement_ = message;
    emit announced(message);
    if (!QAccessible::isActive())
        return;
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QAccessibleAnnouncementEvent event(this, message);
    event.setPoliteness(QAccessible::AnnouncementPoliteness::Polite);
    QAccessible::updateAccessibility(&event);
#else
    announcer_->announce(message);
#endif
}

QString LumivarWindow::resultsAsText() const {
    return ToQString(speech_.ResultsText());
}

QString LumivarWindow::resultsSpoken() const {
    return ToQString(speech_.ResultsSpoken());
}

// --- Selection and copy -----------------------------------------------------------

bool LumivarWindow::copySelectedResult() {
    const TEdit* edit = SelectedResult(form_, [this](const TEdit& result) { return SelectionOf(boxOf(result)); });
    if (!edit)
        return false;
    copyResult(boxOf(*edit));
    return true;
}

void LumivarWindow::copyResult(const QLineEdit* box) {
    const std::u16string text = CopiedText(box->text().toStdU16String(), SelectionOf(box));
    QGuiApplication::clipboard()->setText(QString::fromStdU16String(text));
}

// Qt's word boundaries would stop at the point or the sign.
void LumivarWindow::selectWholeNumber(QLineEdit* box, int position) {
    const TextRange number = WholeNumberAt(box->text().toStdU16String(), std::size_t(std::max(position, 0)));
    if (!number.empty())
        box->setSelection(int(number.start), int(number.end - number.start));
}

// --- Mirroring the form -------------------------------------------------------

void LumivarWindow::TextChanged(const TEdit& edit) {
    QLineEdit* box = boxOf(edit);
    if (!box)
        return;
    // The box being edited follows once the form has taken the edit
    // (takeUserEdit), with its caret where the user left it.
    if (box != editedBox_)
        showFormText(edit, box, false);
    describe(edit);
    announceTimer_->start();
}

void LumivarWindow::ColorChanged(const TEdit& edit) {
    if (QLineEdit* box = boxOf(edit)) {
        paintBox(box, edit.Color());
        describe(edit);
        announceTimer_->start();
    }
}

void LumivarWindow::BoldChanged(const TLabel& label) {
    QLabel* widget = labelOf(label);
    if (!widget)
        return;
    QFont font = widget->font();
    font.setBold(label.Bold());
    widget->setFont(font);
    widget->adjustSize();
    if (const TEdit* edit = editOf(widget->buddy())) {
        describe(*edit);
        announceTimer_->start();
    }
}

void LumivarWindow::paintBox(QLineEdit* box, TColor color) {
    const QPalette& theme = palette();
    const QColor background = BackgroundOf(color, theme);
    const QColor text = ReadableText(background, theme.color(QPalette::Active, QPalette::Text));
    QPalette boxPalette = box->palette();
    // In every state, so a box keeps its colours whatever has the focus.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        boxPalette.setColor(group, QPalette::Base, background);
        boxPalette.setColor(group, QPalette::Text, text);
    }
    box->setPalette(boxPalette);
}

void LumivarWindow::repaintAllBoxes() {
    for (const auto& [edit, box] : boxes_)
        paintBox(box, edit->Color());
}

void LumivarWindow::changeEvent(QEvent* event) {
    // A new desktop palette: the boxes and their text colours follow.
    if (event->type() == QEvent::PaletteChange)
        repaintAllBoxes();
    QWidget::changeEvent(event);
}

// --- Preset menu ----------------------------------------------------------------

QMenu* LumivarWindow::presetMenu() {
    if (presetMenu_)
        return presetMenu_;
    presetMenu_ = new QMenu(this);
    presetMenu_->setObjectName(QStringLiteral("PopupMenu1"));
    // A menu is a window of its own and takes the desktop's menu font unless
    // told otherwise; the presets belong to the window.
    presetMenu_->setFont(font());
    auto caption = [](AccessKeys& keys, std::string_view text) {
        return ToQString(keys.Mark(translate("PopupMenu1", text)));
    };
    AccessKeys formatKeys;
    for (const PresetFormat& format : PresetFormats()) {
        QMenu* submenu = presetMenu_->addMenu(caption(formatKeys, format.caption));
        submenu->setObjectName(ToQString(format.name));
        submenu->setFont(font());
        submenu->menuAction()->setObjectName(submenu->objectName());
        AccessKeys itemKeys;
        for (const PresetItem& item : format.items) {
            QAction* action = submenu->addAction(caption(itemKeys, item.caption));
            action->setObjectName(ToQString(item.name));
            const std::string_view name = item.name;
            connect(action, &QAction::triggered, this, [this, name] { form_.ChoosePreset(name); });
        }
    }
    return presetMenu_;
}

QMenu* LumivarWindow::resultMenu(QLineEdit* box) {
    resultBox_ = box;
    if (!resultMenu_) {
        resultMenu_ = new QMenu(this);
        resultMenu_->setObjectName(QStringLiteral("ResultMenu"));
        resultMenu_->setFont(font());
        QAction* copy = resultMenu_->addAction(tr("Kopieren"));
        copy->setObjectName(QStringLiteral("ResultCopy"));
        connect(copy, &QAction::triggered, this, [this] {
            if (resultBox_)
                copyResult(resultBox_);
        });
        QAction* selectAll = resultMenu_->addAction(tr("Alles auswählen"));
        selectAll->setObjectName(QStringLiteral("ResultSelectAll"));
        connect(selectAll, &QAction::triggered, this, [this] {
            if (!resultBox_)
                return;
            resultBox_->selectAll();
            // As a selection made with the mouse: the X primary selection holds it.
            QClipboard* clipboard = QGuiApplication::clipboard();
            if (clipboard->supportsSelection())
                clipboard->setText(resultBox_->text(), QClipboard::Selection);
        });
    }
    for (QAction* action : resultMenu_->actions())
        action->setEnabled(!box->text().isEmpty());
    return resultMenu_;
}

bool LumivarWindow::eventFilter(QObject* watched, QEvent* event) {
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (!box)
        return QWidget::eventFilter(watched, event);
    // A box's caret events wait for its focus event (boxaccessible.h).
    if (event->type() == QEvent::FocusIn)
        CaretAfterFocus(box);
    // Qt selects a word, which ends at the point or the sign; the whole
    // number is meant. Qt's own handling runs first (it times a triple
    // click), then the selection widens.
    if (event->type() == QEvent::MouseButtonDblClick) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            static_cast<QObject*>(box)->event(event);
            selectWholeNumber(box, box->cursorPositionAt(mouse->position().toPoint()));
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The copy keys in a box without a selection of its own copy the
        // result the user selected.
        if (key->matches(QKeySequence::Copy) && !box->hasSelectedText() && copySelectedResult())
            return true;
        // Shift+F10 is the keyboard's context-menu command, like the menu key.
        if (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier) {
            const QPoint at = box->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
            QContextMenuEvent menuEvent(QContextMenuEvent::Keyboard, at, box->mapToGlobal(at));
            QCoreApplication::sendEvent(box, &menuEvent);
            return true;
        }
    }
    if (event->type() != QEvent::ContextMenu)
        return QWidget::eventFilter(watched, event);
    auto* menuEvent = static_cast<QContextMenuEvent*>(event);
    // The image-size box shows the preset menu in place of the edit menu: at
    // the mouse pointer, or from the keyboard at the box's top-left corner.
    if (box == boxOf(form_.EditBildGroesse)) {
        presetMenu()->popup(menuEvent->reason() == QContextMenuEvent::Mouse ? menuEvent->globalPos()
                                                                            : box->mapToGlobal(QPoint(0, 0)));
        return true;
    }
    // A result box offers to copy its text, and nothing that would change it.
    if (box->isReadOnly()) {
        resultMenu(box)->popup(menuEvent->globalPos());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void LumivarWindow::languageSwitchFinished() {
    auto* button = WidgetNamed<QPushButton>(this, "ButtonLanguage");
    unsetCursor();
    button->setEnabled(true);
    if (languageFocus_ && focusWidget() == languageFocusMovedTo_)
        button->setFocus();
    languageFocus_ = false;
}

} // namespace lumivar
