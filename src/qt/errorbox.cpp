// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
#include "errorbox.h"

#include "errortext.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <utility>

namespace lumivar {

namespace {

void ShowMessageBox(const QString& caption, const QString& text) {
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok);
    // Messages carry paths and module names: never markup.
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

// The presenter lives in a function-local static, built on the first call, so it is ready however
// early an error is shown. The reference lets SetErrorPresenter replace it in place.
ErrorPresenter& Presenter() {
    static ErrorPresenter presenter = ShowMessageBox;
    return presenter;
}

} // namespace

ErrorPresenter SetErrorPresenter(ErrorPresenter presenter) {
    // Calling an empty std::function throws std::bad_function_call, so the message box takes its
    // place before the exchange. Passing the returned presenter back later restores the earlier
    // state.
    if (!presenter)
        presenter = ShowMessageBox;
    return std::exchange(Presenter(), std::move(presenter));
}

QString ErrorBoxText(const QString& message) {
    return QString::fromStdString(lumivar::ErrorBoxText(message.toStdString()));
}

void ShowErrorBox(const QString& message, const QString& caption) {
    Presenter()(caption.isEmpty() ? QString::fromLatin1(kAppTitle) : caption, ErrorBoxText(message));
}

QString FaultText(FaultKind kind) {
    // FaultMessage marks its texts for Qt Linguist in this context.
    return QCoreApplication::translate("Lumivar", FaultMessage(kind));
}

QString FaultCaption(FaultKind kind) {
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    return QString::fromStdString(lumivar::FaultCaption(kind, program.toStdString()));
}

void ShowFault(FaultKind kind) {
    // The presenter is called directly, not through ShowErrorBox: FaultBoxText has already settled
    // the full stop for this kind, and ErrorBoxText would apply its rule a second time.
    Presenter()(FaultCaption(kind), QString::fromStdString(FaultBoxText(kind, FaultText(kind).toStdString())));
}

} // namespace lumivar
