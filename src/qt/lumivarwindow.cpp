// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
#include "lumivarwindow.h"

#include "boxaccessible.h"
#include "contrast.h"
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
#include <QSet>
#include <QStringList>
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

// A menu caption with an access key: its first letter or digit (A to Z, 0 to
// 9) that no earlier entry of the same menu has taken, in either case. A
// caption without a free one stays without.
QString WithAccessKey(const QString& caption, QSet<QChar>& taken) {
    QString text = caption;
    text.replace(QLatin1Char('&'), QLatin1String("&&"));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('&')) {
            ++i; // an escaped ampersand
            continue;
        }
        const QChar key = c.toLower();
        const bool usable = (key >= QLatin1Char('a') && key <= QLatin1Char('z')) ||
                            (key >= QLatin1Char('0') && key <= QLatin1Char('9'));
        if (usable && !taken.contains(key)) {
            taken.insert(key);
            text.insert(i, QLatin1Char('&'));
            break;
        }
    }
    return text;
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
            const QString name = speechOf(box->objectName()).name;
            box->setAccessibleName(name);
            label->setAccessibleName(name);
        }
    }
    for (QPushButton* button : findChildren<QPushButton*>(Qt::FindDirectChildrenOnly))
        button->setAccessibleName(button->text());
    // The two "Berechnen" buttons share their caption; a screen reader tells
    // them apart by what each one computes.
    WidgetNamed<QPushButton>(this, "ButtonRechneDistanz")
        ->setAccessibleDescription(tr("Berechnet die Entfernung aus Vergrößerung und Brennweite"));
    WidgetNamed<QPushButton>(this, "ButtonRechneVergr")
        ->setAccessibleDescription(tr("Berechnet die Vergrößerung aus Entfernung und Brennweite, sonst aus Objekt- und "
                                      "Bildgröße"));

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
        const QString results = resultsAsText();
        if (results.isEmpty()) {
            announce(tr("Keine Ergebnisse"));
            return;
        }
        QGuiApplication::clipboard()->setText(results);
        announce(tr("Ergebnisse kopiert"));
    });
    auto* readResults = new QAction(this);
    readResults->setObjectName(QStringLiteral("ReadResults"));
    readResults->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
    readResults->setShortcutContext(Qt::WindowShortcut);
    addAction(readResults);
    connect(readResults, &QAction::triggered, this, [this] {
        const QString results = resultsSpoken();
        announce(results.isEmpty() ? tr("Keine Ergebnisse") : results);
    });

    // Changed values are announced once the user pauses, not at every key.
    announceTimer_ = new QTimer(this);
    announceTimer_->setSingleShot(true);
    announceTimer_->setInterval(kAnnouncePauseMs);
    connect(announceTimer_, &QTimer::timeout, this, &LumivarWindow::announceChanges);
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
    announcer_ = new Announcer(this);
#endif
    rememberShown();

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
    QString& announced = announced_[&edit];
    announced = box->text() + QChar(0x1f) + announced.section(QChar(0x1f), 1);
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

QString LumivarWindow::stateOf(const TEdit& edit) const {
    QStringList parts;
    switch (edit.Color()) {
    case TColor::clComputed:
        parts << tr("berechnet");
        break;
    case TColor::clNoSolution:
        parts << tr("keine Lösung");
        break;
    case TColor::clWhite:
    case TColor::clWindow:
        parts << (edit.Enabled() ? tr("Eingabe") : tr("Ergebnis"));
        break;
    }
    // The far limit's infinity sign, which speech may skip or misname.
    if (!edit.Enabled() && edit.Text() == kInfinityText)
        parts << tr("unendlich");
    // The bold label: of distance and factor, the one a new focal length
    // derives again.
    for (const auto& [label, widget] : labels_)
        if (label->Bold() && editOf(widget->buddy()) == &edit)
            parts << tr("folgt der Brennweite");
    return parts.join(QLatin1String(", "));
}

void LumivarWindow::describe(const TEdit& edit) {
    QLineEdit* box = boxOf(edit);
    if (!box)
        return;
    const QString description = stateOf(edit);
    box->setProperty(kStateProperty, description);
    // Orca's flat review reads a text without a letter or digit by the
    // box's name: while the far limit shows infinity, its name says so.
    QString name = speechOf(box->objectName()).name;
    if (!edit.Enabled() && edit.Text() == kInfinityText)
        name += QLatin1String(", ") + tr("unendlich");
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

LumivarWindow::Speech LumivarWindow::speechOf(const QString& box) const {
    if (box == QLatin1String("EditObjektGroesse"))
        return {tr("Objektgröße in Millimetern"), tr("Objektgröße"), tr("Millimeter")};
    if (box == QLatin1String("EditBildGroesse"))
        return {tr("Bildgröße in Millimetern"), tr("Bildgröße"), tr("Millimeter")};
    if (box == QLatin1String("EditBildwinkel"))
        return {tr("Bildwinkel in Grad"), tr("Bildwinkel"), tr("Grad")};
    if (box == QLatin1String("EditHyperfokaleDistanz"))
        return {tr("Hyp. Entf. in Metern, hyperfokale Distanz"), tr("Hyperfokale Distanz"), tr("Meter")};
    if (box == QLatin1String("EditMinDistanz"))
        return {tr("Min Entf. in Metern, Nahgrenze der Schärfentiefe"), tr("Nahgrenze"), tr("Meter")};
    if (box == QLatin1String("EditMaxDistanz"))
        return {tr("Max. Entf. in Metern, Ferngrenze der Schärfentiefe"), tr("Ferngrenze"), tr("Meter")};
    if (box == QLatin1String("EditDistanz"))
        return {tr("Entfernung in Metern"), tr("Entfernung"), tr("Meter")};
    if (box == QLatin1String("EditBrennweite"))
        return {tr("Brennweite in Millimetern"), tr("Brennweite"), tr("Millimeter")};
    if (box == QLatin1String("EditVergrFaktor"))
        return {tr("Vergrößerung 1 zu"), tr("Vergrößerung"), QString()};
    if (box == QLatin1String("EditBlende"))
        return {tr("Blende"), tr("Blende"), QString()};
    return {box, box, QString()};
}

// "Hyperfokale Distanz 10,883 Meter", "Ferngrenze unendlich", "Vergrößerung
// keine Lösung": the number with the decimal mark of the window's language,
// which speech reads as one number.
QString LumivarWindow::spokenValue(const TEdit& edit) const {
    const QLineEdit* box = boxOf(edit);
    const Speech speech = speechOf(box ? box->objectName() : ToQString(edit.Name()));
    if (edit.Color() == TColor::clNoSolution)
        return speech.brief + QLatin1Char(' ') + tr("keine Lösung");
    if (edit.Text() == kInfinityText)
        return speech.brief + QLatin1Char(' ') + tr("unendlich");
    QString value = ToQString(edit.Text());
    //: The decimal mark speech reads in a number of the window.
    value.replace(QLatin1Char('.'), tr(","));
    QString phrase = speech.brief + QLatin1Char(' ') + value;
    if (!speech.unit.isEmpty())
        phrase += QLatin1Char(' ') + speech.unit;
    return phrase;
}

// The state and text of every box as the last announcement left them.
void LumivarWindow::rememberShown() {
    for (const auto& [edit, box] : boxes_)
        announced_[edit] = box->text() + QChar(0x1f) + stateOf(*edit);
}

void LumivarWindow::announceChanges() {
    const QWidget* focused = focusWidget();
    QStringList phrases;
    for (const TEdit* edit : form_.Edits()) {
        const QLineEdit* box = boxOf(*edit);
        if (!box)
            continue;
        const QString state = stateOf(*edit);
        const QString now = box->text() + QChar(0x1f) + state;
        const QString before = announced_[edit];
        if (now == before)
            continue;
        if (box == focused) {
            // The user hears what they type; of their own box only a new
            // state ("keine Lösung") is news.
            if (before.section(QChar(0x1f), 1) != state)
                phrases << speechOf(box->objectName()).brief + QLatin1Char(' ') + state;
        } else if (!box->text().isEmpty() || edit->Color() == TColor::clNoSolution) {
            phrases << spokenValue(*edit);
        }
    }
    rememberShown();
    if (!phrases.isEmpty())
        announce(phrases.join(QLatin1String(", ")));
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
    QStringList lines;
    for (const TEdit* edit : form_.Edits()) {
        const QLineEdit* box = boxOf(*edit);
        if (edit->Enabled() || !box || box->text().isEmpty())
            continue;
        QString caption;
        for (const QLabel* label : findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
            if (label->buddy() == box)
                caption = label->text();
        lines << caption + QLatin1Char('\t') + box->text();
    }
    return lines.join(QLatin1Char('\n'));
}

QString LumivarWindow::resultsSpoken() const {
    QStringList phrases;
    for (const TEdit* edit : form_.Edits()) {
        const QLineEdit* box = boxOf(*edit);
        if (!edit->Enabled() && box && !box->text().isEmpty())
            phrases << spokenValue(*edit);
    }
    return phrases.join(QLatin1String(", "));
}

// --- Selection and copy -----------------------------------------------------------

bool LumivarWindow::copySelectedResult() {
    for (const auto& [edit, box] : boxes_) {
        if (!edit->Enabled() && box->hasSelectedText()) {
            QGuiApplication::clipboard()->setText(box->selectedText());
            return true;
        }
    }
    return false;
}

// The whole number is everything between blanks around the position: sign,
// digits, point, exponent, "+INF" or the infinity sign. Qt's word boundaries
// would stop at the point or the sign.
void LumivarWindow::selectWholeNumber(QLineEdit* box, int position) {
    const QString text = box->text();
    const int size = int(text.size());
    position = std::clamp(position, 0, size);
    int start = position;
    while (start > 0 && !text[start - 1].isSpace())
        --start;
    int end = position;
    while (end < size && !text[end].isSpace())
        ++end;
    if (end > start)
        box->setSelection(start, end - start);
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
    auto caption = [](std::string_view text) {
        return QCoreApplication::translate("PopupMenu1", std::string(text).c_str());
    };
    QSet<QChar> formatKeys;
    for (const PresetFormat& format : PresetFormats()) {
        QMenu* submenu = presetMenu_->addMenu(WithAccessKey(caption(format.caption), formatKeys));
        submenu->setObjectName(ToQString(format.name));
        submenu->setFont(font());
        submenu->menuAction()->setObjectName(submenu->objectName());
        QSet<QChar> itemKeys;
        for (const PresetItem& item : format.items) {
            QAction* action = submenu->addAction(WithAccessKey(caption(item.caption), itemKeys));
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
                QGuiApplication::clipboard()->setText(resultBox_->hasSelectedText() ? resultBox_->selectedText()
                                                                                    : resultBox_->text());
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
