#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

// Videos held only as bytes play from files in "pelarvinde-preview-video" of the system's
// temporary folder, named "pv-vid-" + the SHA-256 of the bytes + ".mp4" or ".mov": one
// clip, one file; two clips never share one. Files older than 12 hours are swept once a run.

QString previewVideoFolder();
// "mov" when the hint names QuickTime or a .mov file, else "mp4".
QString previewVideoExtension(const QString &nameHint);
QString previewVideoFileName(const QByteArray &bytes, const QString &nameHint);

// The file for the bytes, written unless a file of that name and length is there; none for
// empty bytes or when it cannot be written. Hashing and writing run on a worker thread.
[[nodiscard]] QCoro::Task<std::optional<QString>> previewVideoFile(QByteArray bytes, QString nameHint);
// Deletes the folder with everything in it; failures are ignored.
[[nodiscard]] QCoro::Task<> clearPreviewVideoFiles();

namespace detail {
// Deletes the folder's plain files last modified more than `maxAgeSeconds` ago.
void sweepPreviewVideos(qint64 maxAgeSeconds);
} // namespace detail
