#include "desktopservices.h"

#include "platform/signalwait.h"

#include <QClipboard>
#include <QDebug>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QProcess>

namespace platform {

DesktopUrlOpener::DesktopUrlOpener(QString program, int graceMs)
    : m_program(std::move(program))
    , m_graceMs(graceMs) {}

bool DesktopUrlOpener::isOpenable(const QUrl &url) {
    if (!url.isValid()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) return !url.host().isEmpty();
    if (scheme == QLatin1String("mailto") || scheme == QLatin1String("tel")) return !url.path().isEmpty();
    return false;
}

QCoro::Task<bool> DesktopUrlOpener::openUrl(QUrl url) {
    if (!isOpenable(url)) {
        qDebug().noquote() << "link not opened: the scheme" << url.scheme() << "is not handed to the desktop";
        co_return false;
    }
    co_return co_await hand(url.toString(QUrl::FullyEncoded));
}

QCoro::Task<bool> DesktopUrlOpener::openFile(QString path) {
    const QFileInfo info(path);
    if (!info.isAbsolute() || !info.isFile()) {
        qDebug().noquote() << "file not opened: not a regular file";
        co_return false;
    }
    // As a file URL, so a name starting with "-" is never read as an option.
    co_return co_await hand(QUrl::fromLocalFile(info.absoluteFilePath()).toString(QUrl::FullyEncoded));
}

QCoro::Task<bool> DesktopUrlOpener::hand(QString argument) {
    auto *process = new QProcess;
    process->setProgram(m_program);
    process->setArguments({argument});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->setStandardOutputFile(QProcess::nullDevice());
    process->start();
    // A program that cannot start is reported from the event loop; QCoro's wait for the
    // start would sit out its whole time-out before it saw that.
    while (process->state() == QProcess::Starting)
        co_await platform::nextSignal(process, &QProcess::stateChanged);
    if (process->state() != QProcess::Running) {
        qDebug().noquote() << "link not opened:" << m_program
                           << "could not be started:" << process->errorString();
        process->deleteLater();
        co_return false;
    }
    const bool finished =
        process->state() == QProcess::NotRunning ||
        (co_await platform::nextSignal(process, &QProcess::finished, std::chrono::milliseconds(m_graceMs))).has_value();
    if (!finished) {
        // Let the handler run on; the process object goes when it ends.
        QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
        co_return true;
    }
    const bool opened = process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
    if (!opened)
        qDebug().noquote() << "link not opened:" << m_program << "exited with" << process->exitCode();
    process->deleteLater();
    co_return opened;
}

namespace {

// The files of an accepted dialog, read as it finishes: the dialog deletes itself on
// close, possibly before the waiting routine resumes.
QCoro::Task<QStringList> chosenFiles(QPointer<QFileDialog> dialog) {
    auto chosen = std::make_shared<QStringList>();
    QObject::connect(dialog.data(), &QDialog::finished, dialog.data(), [dialog, chosen](int result) {
        if (result == QDialog::Accepted && dialog) *chosen = dialog->selectedFiles();
    });
    dialog->open();
    co_await platform::nextSignal(dialog.data(), &QDialog::finished);
    co_return *chosen;
}

} // namespace

QCoro::Task<QStringList> DesktopFileDialogs::openFiles(OpenOptions options) {
    QPointer dialog = new QFileDialog(nullptr, options.title, options.directory);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(options.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    if (!options.nameFilters.isEmpty()) dialog->setNameFilters(options.nameFilters);
    co_return co_await chosenFiles(dialog);
}

QCoro::Task<QString> DesktopFileDialogs::saveFile(SaveOptions options) {
    QPointer dialog = new QFileDialog(nullptr, options.title, options.directory);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    if (!options.nameFilters.isEmpty()) dialog->setNameFilters(options.nameFilters);
    if (!options.suggestedName.isEmpty()) dialog->selectFile(options.suggestedName);
    const QStringList chosen = co_await chosenFiles(dialog);
    co_return chosen.isEmpty() ? QString{} : chosen.constFirst();
}

QString SystemClipboard::text() const {
    return QGuiApplication::clipboard()->text();
}

void SystemClipboard::setText(const QString &text) {
    QGuiApplication::clipboard()->setText(text);
}

} // namespace platform
