// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// The main window: the ten linked boxes of the calculator in their fixed
// layout, the two "Berechnen" buttons, the clear and the language button,
// and the sensor preset menu of the image-size box.
//
// The window holds no logic of its own. Its controls are built from the
// core's description of the window (formlayout.h). It forwards what the user
// does to the calculator's form (lumivar::TLumivarForm) and mirrors every
// change the form reports (texts, background colours, bold labels) on the
// widgets. Each box and label of the form is bound to the widget of the same
// object name.
#pragma once

#include "form.h"
#include "speech.h"

#include <QWidget>
#include <map>
#include <string>
#include <string_view>

class QLabel;
class QLineEdit;
class QMenu;
class QTimer;

namespace lumivar {

class Announcer;

class LumivarWindow : public QWidget, private FormObserver {
    Q_OBJECT

public:
    explicit LumivarWindow(QWidget* parent = nullptr);
    ~LumivarWindow() override;

    TLumivarForm& form() { return form_; }

    // The widget that shows a box of the form.
    QLineEdit* boxOf(const TEdit& edit) const;

    // The sensor preset menu of the image-size box, PopupMenu1. It is built
    // the first time it is needed; every entry has an access key.
    QMenu* presetMenu();

    // The context menu of a result box, ResultMenu: "Kopieren" copies the
    // selection (the whole text when nothing is selected), "Alles auswählen"
    // selects the whole text.
    QMenu* resultMenu(QLineEdit* box);

    // For a screen reader, without the mouse: the four results as text, one
    // "caption<TAB>value" line each (copied by Ctrl+Shift+C), and spoken
    // (Ctrl+Shift+R) as "name value unit" phrases.
    QString resultsAsText() const;
    QString resultsSpoken() const;

    // What the window said to assistive technology last (announce()).
    QString lastAnnouncement() const { return lastAnnouncement_; }

    // How long the window waits after the last change before it announces
    // the changed values (speech.h).
    static constexpr int kAnnouncePauseMs = lumivar::kAnnouncePauseMs;

    // The language switch has finished: the button is enabled again, with
    // the focus when it had it, and the cursor is as before.
    void languageSwitchFinished();

signals:
    // ButtonLanguage was clicked, with its caption; the button is disabled
    // and the cursor busy until languageSwitchFinished. The language switch
    // connects here (languagebutton.h).
    void languageButtonClicked(const QString& caption);

    // The window told assistive technology this message (announce()).
    void announced(const QString& message);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // FormObserver: the form reports its changes while its logic runs.
    void TextChanged(const TEdit& edit) override;
    void ColorChanged(const TEdit& edit) override;
    void BoldChanged(const TLabel& label) override;

    void buildControls();
    void bindControls();
    QLabel* labelOf(const TLabel& label) const;
    const TEdit* editOf(const QWidget* box) const;

    // A box always shows what the form holds: after the form has taken an
    // edit (the user's, or a write through the accessibility interface),
    // the box gets the form's text back where Qt's text conversion or an
    // ignored write left it different.
    void takeUserEdit(TEdit& edit, QLineEdit* box);
    void takeForeignWrite(TEdit& edit, QLineEdit* box);
    void showFormText(const TEdit& edit, QLineEdit* box, bool keepCaret);

    // The core's German texts in the window's language (Qt's translators).
    static std::string translate(std::string_view context, std::string_view german);
    // The box's state words and accessible name, as speech_ gives them.
    void describe(const TEdit& edit);

    // After a pause: the values that changed since the last announcement,
    // politely, once (the focused box by its state alone).
    void announceChanges();
    void announce(const QString& message);

    // Keyboard copy of a result selected with the mouse: false when no result
    // box holds a selection.
    bool copySelectedResult();
    // A result box's selection, or its whole text, to the clipboard.
    void copyResult(const QLineEdit* box);
    // A double click selects the whole number under the pointer.
    static void selectWholeNumber(QLineEdit* box, int position);
    void paintBox(QLineEdit* box, TColor color);
    void repaintAllBoxes();

    TLumivarForm form_;
    Speech speech_{form_, &LumivarWindow::translate}; // what is said of form_, and what was said last
    // The form's boxes and labels and the widgets that show them, bound by
    // name in bindControls (empty until then).
    std::map<const TEdit*, QLineEdit*> boxes_;
    std::map<const TLabel*, QLabel*> labels_;
    QMenu* presetMenu_ = nullptr;
    QMenu* resultMenu_ = nullptr;
    bool languageFocus_ = false;
    const QWidget* languageFocusMovedTo_ = nullptr;
    QLineEdit* resultBox_ = nullptr; // the result box whose menu was opened last
    QLineEdit* editedBox_ = nullptr; // the box whose edit the form is taking
    QTimer* announceTimer_ = nullptr;
    Announcer* announcer_ = nullptr; // Qt before 6.8: no announcement event
    QString lastAnnouncement_;
};

} // namespace lumivar
