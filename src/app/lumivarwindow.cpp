// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
#include "lumivarwindow.h"

#include "errorbox.h"
#include "presets.h"
#include "ui_lumivarwindow.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <cmath>
#include <string>

namespace lumivar {

namespace {

// Relative luminance of an sRGB colour (WCAG 2).
double Luminance(const QColor& color) {
    auto channel = [](double value) {
        value /= 255.0;
        return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.red()) + 0.7152 * channel(color.green()) +
           0.0722 * channel(color.blue());
}

double Contrast(const QColor& a, const QColor& b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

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

// A colour of the form on the screen.
QColor BackgroundOf(TColor color, const QPalette& palette) {
    switch (color) {
    case TColor::clComputed:
        return QColor(170, 255, 170);
    case TColor::clNoSolution:
        return QColor(255, 170, 170);
    case TColor::clWhite:
        return QColor(255, 255, 255);
    case TColor::clWindow:
        break;
    }
    return palette.color(QPalette::Active, QPalette::Base);
}

QString ToQString(const std::string& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace

LumivarWindow::LumivarWindow(QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::LumivarForm>()) {
    ui_->setupUi(this);
    // A fixed thin frame with system menu, minimize and close: no maximize.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);

    boxes_ = {ui_->EditObjektGroesse,      ui_->EditBildGroesse, ui_->EditBildwinkel,
              ui_->EditHyperfokaleDistanz, ui_->EditMinDistanz,  ui_->EditDistanz,
              ui_->EditBrennweite,         ui_->EditVergrFaktor, ui_->EditBlende,
              ui_->EditMaxDistanz};

    // Labels size themselves to their caption in the window's font, and each
    // box is announced by the caption of its label.
    for (QLabel* label : findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        label->adjustSize();
        if (QWidget* box = label->buddy())
            box->setAccessibleName(label->text());
    }
    for (QPushButton* button : findChildren<QPushButton*>(Qt::FindDirectChildrenOnly))
        button->setAccessibleName(button->text());

    // User edits go to the form; program writes (setText) raise no textEdited.
    const auto& edits = form_.Edits();
    for (std::size_t i = 0; i < boxes_.size(); ++i) {
        TEdit* edit = edits[i];
        connect(boxes_[i], &QLineEdit::textEdited, this,
                [this, edit](const QString& text) { form_.UserEdit(*edit, text.toStdString()); });
        paintBox(boxes_[i], edit->Color());
    }
    const std::pair<QPushButton*, TButton> buttons[] = {
        {ui_->ButtonRechneVergr, TButton::ButtonRechneVergr},
        {ui_->ButtonRechneDistanz, TButton::ButtonRechneDistanz},
        {ui_->ButtonNeustart, TButton::ButtonNeustart},
    };
    for (const auto& [button, which] : buttons)
        connect(button, &QPushButton::clicked, this, [this, which] { form_.ClickButton(which); });
    connect(ui_->ButtonLanguage, &QPushButton::clicked, this,
            &LumivarWindow::languageButtonClicked);

    // Context menus from the keyboard, and the preset menu of the image size.
    for (QLineEdit* box : boxes_)
        if (box->isEnabled())
            box->installEventFilter(this);

    form_.SetObserver(this);
    form_.SetFaultHandler(ShowFault);
    ui_->EditObjektGroesse->setFocus();
}

LumivarWindow::~LumivarWindow() {
    form_.SetObserver(nullptr);
    form_.SetFaultHandler(nullptr);
}

QLineEdit* LumivarWindow::boxOf(const TEdit& edit) const {
    const auto& edits = form_.Edits();
    for (std::size_t i = 0; i < edits.size(); ++i)
        if (edits[i] == &edit)
            return boxes_[i];
    return nullptr;
}

// --- Mirroring the form -------------------------------------------------------

void LumivarWindow::TextChanged(const TEdit& edit) {
    QLineEdit* box = boxOf(edit);
    const QString text = ToQString(edit.Text());
    // The box the user is typing in already shows the text: leave its caret.
    if (box && box->text() != text) {
        box->setText(text);
        box->setCursorPosition(0); // like a program write to an edit control
    }
}

void LumivarWindow::ColorChanged(const TEdit& edit) {
    if (QLineEdit* box = boxOf(edit))
        paintBox(box, edit.Color());
}

void LumivarWindow::FontChanged(const TEdit&) {
    // The far limit switches between the window font and "Symbol" for its
    // infinity sign. Its text is Unicode (U+221E), which the window font
    // shows, so both names stand for the window font and nothing changes.
}

void LumivarWindow::BoldChanged(const TLabel& label) {
    QLabel* widget = &label == &form_.LabelDistanz  ? ui_->LabelDistanz
                     : &label == &form_.LabelFaktor ? ui_->LabelFaktor
                                                    : nullptr;
    if (!widget)
        return;
    QFont font = widget->font();
    font.setBold(label.Bold());
    widget->setFont(font);
    widget->adjustSize();
}

void LumivarWindow::paintBox(QLineEdit* box, TColor color) {
    const QPalette& theme = palette();
    const QColor background = BackgroundOf(color, theme);
    const QColor text = ReadableText(background, theme.color(QPalette::Active, QPalette::Text));
    QPalette boxPalette = box->palette();
    // The disabled result boxes too: their text stays as readable as any other.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        boxPalette.setColor(group, QPalette::Base, background);
        boxPalette.setColor(group, QPalette::Text, text);
    }
    box->setPalette(boxPalette);
}

void LumivarWindow::repaintAllBoxes() {
    const auto& edits = form_.Edits();
    for (std::size_t i = 0; i < boxes_.size(); ++i)
        paintBox(boxes_[i], edits[i]->Color());
}

void LumivarWindow::changeEvent(QEvent* event) {
    // A new desktop palette: the window-coloured boxes and the text colours follow.
    if (event->type() == QEvent::PaletteChange && !boxes_.empty() && boxes_[0])
        repaintAllBoxes();
    QWidget::changeEvent(event);
}

// --- Preset menu ----------------------------------------------------------------

QMenu* LumivarWindow::presetMenu() {
    if (presetMenu_)
        return presetMenu_;
    presetMenu_ = new QMenu(this);
    presetMenu_->setObjectName(QStringLiteral("PopupMenu1"));
    for (const PresetFormat& format : PresetFormats()) {
        QMenu* submenu = presetMenu_->addMenu(
            QCoreApplication::translate("PopupMenu1", std::string(format.caption).c_str()));
        submenu->setObjectName(QString::fromUtf8(format.name.data(), format.name.size()));
        submenu->menuAction()->setObjectName(submenu->objectName());
        for (const PresetItem& item : format.items) {
            QAction* action = submenu->addAction(
                QCoreApplication::translate("PopupMenu1", std::string(item.caption).c_str()));
            action->setObjectName(QString::fromUtf8(item.name.data(), item.name.size()));
            const std::string_view name = item.name;
            connect(action, &QAction::triggered, this, [this, name] { form_.ChoosePreset(name); });
        }
    }
    return presetMenu_;
}

void LumivarWindow::openPresetMenu(const QPoint& globalPos) {
    presetMenu()->popup(globalPos);
}

bool LumivarWindow::eventFilter(QObject* watched, QEvent* event) {
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (!box)
        return QWidget::eventFilter(watched, event);
    // Shift+F10 is the keyboard's context-menu command, like the menu key.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier) {
            const QPoint at = box->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
            QContextMenuEvent menuEvent(QContextMenuEvent::Keyboard, at, box->mapToGlobal(at));
            QCoreApplication::sendEvent(box, &menuEvent);
            return true;
        }
    }
    // The image-size box shows the preset menu in place of the edit menu: at
    // the mouse pointer, or from the keyboard at the box's top-left corner.
    if (box == ui_->EditBildGroesse && event->type() == QEvent::ContextMenu) {
        auto* menuEvent = static_cast<QContextMenuEvent*>(event);
        openPresetMenu(menuEvent->reason() == QContextMenuEvent::Mouse
                           ? menuEvent->globalPos()
                           : box->mapToGlobal(QPoint(0, 0)));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace lumivar
