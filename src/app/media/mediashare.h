#pragma once

#include "platform/sharesheet.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class HttpPelarvindeApi;
struct LogbookMedia;

// A file written for sharing, saving or opening.
struct TempMediaFile {
    QString path;
    QString contentType;
};

// The run's private folder for such files: made once per run in the system's temporary
// folder, readable by this user alone. Empty when it cannot be made.
QString shareTempFolder();
// The name a file is written under there: every run of characters other than ASCII
// letters, digits, "_", "." and "-" becomes one "_"; none for ".", ".." and nothing.
std::optional<QString> tempFileName(const QString &fileName);

// Writes the bytes into the private folder under the cleaned name, replacing any file of
// that name in one step (never writing through a link placed there), flushed to disk.
// Throws ApiException when it cannot.
[[nodiscard]] QCoro::Task<TempMediaFile> writeTempMediaFile(QByteArray bytes, QString contentType,
                                                            QString fileName);

// Hands the file to the share service with the subject as its subject and text; none for
// empty bytes. Failures throw ApiException.
[[nodiscard]] QCoro::Task<std::optional<platform::ShareSheet::Outcome>>
shareMediaBytes(QByteArray bytes, QString contentType, QString fileName, std::optional<QString> subject);
// Writes the file and opens it in the desktop's default application; nothing for empty bytes.
[[nodiscard]] QCoro::Task<> saveMediaBytes(QByteArray bytes, QString fileName);
// Opens a file with the desktop's default application; throws ApiException when nothing
// could open it.
[[nodiscard]] QCoro::Task<> openSaved(QString path);

// "Manta ray & Blue Hole!" with "image/heif" → "Manta-ray-Blue-Hole.heic".
QString shareMediaFilename(const QString &contentType, const QString &title);
// The title of an uploaded photo: the subject (or "Foto") and its ordinal, at least 1.
QString mediaSubjectTitle(const QString &subject, int ordinal);

// The full-quality bytes of a library item for sharing: the "original" variant, else the
// fallback, else the item's own bytes. `api` is the run's client, which outlives the call.
[[nodiscard]] QCoro::Task<std::optional<QByteArray>> loadMediaShareBytes(QString accessToken,
                                                                         HttpPelarvindeApi &api,
                                                                         LogbookMedia media,
                                                                         std::optional<QByteArray> fallback);
