// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
#include "errorbox.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <utility>

namespace lumivar {

namespace {

// The calculator's fault messages, listed here once more so that Qt Linguist
// finds them for the English language module. They are the texts of
// FaultMessage (a test keeps the two lists equal).
const char* const kFaultMessages[] = {
    QT_TRANSLATE_NOOP("Lumivar", "Ungültige Gleitkommaoperation"),
    QT_TRANSLATE_NOOP("Lumivar", "Gleitkommadivision durch Null"),
    QT_TRANSLATE_NOOP("Lumivar", "Gleitkommaüberlauf"),
    QT_TRANSLATE_NOOP("Lumivar", "pow: OVERFLOW error"),
};

void ShowMessageBox(const QString& caption, const QString& text) {
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok);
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
    Presenter()(caption.isEmpty() ? QString::fromLatin1(kAppTitle) : caption,
                ErrorBoxText(message));
}

QString FaultText(FaultKind kind) {
    const auto index = static_cast<std::size_t>(kind);
    const char* message = index < std::size(kFaultMessages) ? kFaultMessages[index] : "";
    return QCoreApplication::translate("Lumivar", message);
}

QString FaultCaption(FaultKind kind) {
    if (kind == FaultKind::PowOverflow)
        return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    return QString::fromLatin1(kAppTitle);
}

void ShowFault(FaultKind kind) {
    ShowErrorBox(FaultText(kind), FaultCaption(kind));
}

} // namespace lumivar
