// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
#include "errorbox.h"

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

ErrorPresenter& Presenter() {
    static ErrorPresenter presenter = ShowMessageBox;
    return presenter;
}

} // namespace

ErrorPresenter SetErrorPresenter(ErrorPresenter presenter) {
    if (!presenter)
        presenter = ShowMessageBox;
    return std::exchange(Presenter(), std::move(presenter));
}

QString ErrorBoxText(const QString& message) {
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

void ShowErrorBox(const QString& message, const QString& caption) {
    Presenter()(caption.isEmpty() ? QString::fromLatin1(kAppTitle) : caption, ErrorBoxText(message));
}

QString FaultText(FaultKind kind) {
    // FaultMessage marks its texts for Qt Linguist in this context.
    return QCoreApplication::translate("Lumivar", FaultMessage(kind));
}

QString FaultCaption(FaultKind kind) {
    if (kind == FaultKind::PowOverflow)
        return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    return QString::fromLatin1(kAppTitle);
}

void ShowFault(FaultKind kind) {
    // The overflowing power is the runtime's report of a mathematical error,
    // not the error box of an exception: its text is shown as it is, with no
    // full stop added.
    if (kind == FaultKind::PowOverflow)
        Presenter()(FaultCaption(kind), FaultText(kind));
    else
        ShowErrorBox(FaultText(kind), FaultCaption(kind));
}

} // namespace lumivar
