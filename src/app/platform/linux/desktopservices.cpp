#include "desktopservices.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGuiApplication>
#include <QPointer>
#include <qcoro/qcorosignal.h>

namespace platform {

bool DesktopUrlOpener::openUrl(const QUrl &url) {
    if (!url.isValid()) return false;
    return QDesktopServices::openUrl(url);
}

QCoro::Task<QStringList> DesktopFileDialogs::openFiles(OpenOptions options) {
    QPointer dialog = new QFileDialog(nullptr, options.title, options.directory);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(options.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    if (!options.nameFilters.isEmpty()) dialog->setNameFilters(options.nameFilters);
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    co_return result == QDialog::Accepted &&dialog ? dialog->selectedFiles() : QStringList{};
}

QCoro::Task<QString> DesktopFileDialogs::saveFile(SaveOptions options) {
    QPointer dialog = new QFileDialog(nullptr, options.title, options.directory);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    if (!options.nameFilters.isEmpty()) dialog->setNameFilters(options.nameFilters);
    if (!options.suggestedName.isEmpty()) dialog->selectFile(options.suggestedName);
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    if (result != QDialog::Accepted || !dialog || dialog->selectedFiles().isEmpty()) co_return QString{};
    co_return dialog->selectedFiles().constFirst();
}

QString SystemClipboard::text() const {
    return QGuiApplication::clipboard()->text();
}

void SystemClipboard::setText(const QString &text) {
    QGuiApplication::clipboard()->setText(text);
}

} // namespace platform
