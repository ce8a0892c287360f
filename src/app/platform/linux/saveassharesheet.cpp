#include "saveassharesheet.h"

#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QSaveFile>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>
#include <stdexcept>

namespace platform {

namespace {

// The chosen file appears whole or not at all; a large video is copied in pieces.
bool copyInto(const QString &source, const QString &target) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) return false;
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) return false;
    QByteArray chunk;
    while (!(chunk = in.read(1 << 20)).isEmpty())
        if (out.write(chunk) != chunk.size()) return false;
    if (in.error() != QFileDevice::NoError) return false;
    return out.commit();
}

} // namespace

QCoro::Task<ShareSheet::Outcome> SaveAsShareSheet::share(QStringList filePaths, QString text,
                                                         QString subject) {
    const QString clipText = text.isEmpty() ? subject : text;
    if (filePaths.isEmpty()) {
        if (clipText.isEmpty()) co_return Outcome::Dismissed;
        m_clipboard.setText(clipText);
        co_return Outcome::Shared;
    }
    bool saved = false;
    for (const QString &path : std::as_const(filePaths)) {
        FileDialogs::SaveOptions options;
        const QFileInfo info(path);
        options.suggestedName = info.fileName();
        if (!info.suffix().isEmpty()) options.nameFilters << QStringLiteral("*.") + info.suffix();
        const QString target = co_await m_dialogs.saveFile(std::move(options));
        if (target.isEmpty()) break;
        const bool copied =
            co_await QtConcurrent::run(QThreadPool::globalInstance(), &copyInto, path, target);
        if (!copied) throw std::runtime_error("the file could not be saved");
        saved = true;
    }
    if (!saved) co_return Outcome::Dismissed;
    if (!clipText.isEmpty()) m_clipboard.setText(clipText);
    co_return Outcome::Shared;
}

} // namespace platform
