// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// The main window: the ten linked boxes of the calculator in their fixed
// layout (lumivarwindow.ui), the two "Berechnen" buttons, the clear and the
// language button, and the sensor preset menu of the image-size box.
//
// The window holds no logic of its own. It forwards what the user does to the
// calculator's form (lumivar::TLumivarForm) and mirrors every change the form
// reports (texts, background colours, bold labels) on the widgets.
#pragma once

#include "form.h"

#include <QWidget>
#include <array>
#include <memory>

class QLineEdit;
class QMenu;

namespace Ui {
class LumivarForm;
}

namespace lumivar {

class LumivarWindow : public QWidget, private FormObserver {
    Q_OBJECT

public:
    explicit LumivarWindow(QWidget* parent = nullptr);
    ~LumivarWindow() override;

    TLumivarForm& form() { return form_; }

    // The widget that shows a box of the form.
    QLineEdit* boxOf(const TEdit& edit) const;

    // The sensor preset menu of the image-size box, PopupMenu1. It is built
    // the first time it is needed.
    QMenu* presetMenu();

signals:
    // ButtonLanguage was clicked. The language switch connects here; without
    // a connection the button does nothing.
    void languageButtonClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // FormObserver: the form reports its changes while its logic runs.
    void TextChanged(const TEdit& edit) override;
    void ColorChanged(const TEdit& edit) override;
    void FontChanged(const TEdit& edit) override;
    void BoldChanged(const TLabel& label) override;

    void paintBox(QLineEdit* box, TColor color);
    void repaintAllBoxes();
    void openPresetMenu(const QPoint& globalPos);

    std::unique_ptr<Ui::LumivarForm> ui_;
    TLumivarForm form_;
    std::array<QLineEdit*, 10> boxes_{}; // in the order of form_.Edits()
    QMenu* presetMenu_ = nullptr;
};

} // namespace lumivar
