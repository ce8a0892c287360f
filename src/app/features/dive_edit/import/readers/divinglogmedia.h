#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <exception>
#include <qcoro/qcorotask.h>

// The photos that an SQL text dump of the logbook program Diving Log names for its dives,
// read from the diver's disk so they can follow the imported dives.

struct LocalImportPhoto {
    QByteArray bytes;
    QString name;        // the file name without its folders
    QString contentType; // "image/png", "image/jpeg" or "image/webp"
};

// A picture that is there but could not be read; the others are still collected.
struct UnreadableLocalPhoto {
    QString path;
    QString error; // the file system's message
};

struct DivingLogLocalMediaResult {
    // By dive index: the position of the dive's row among the "DL_Logbook" rows, the same
    // number as the index of that dive's import candidate.
    QMap<qint64, QList<LocalImportPhoto>> photosByDive;
    // Picture rows of known dives with a path (NULL included) whose file is absent, refused,
    // empty, too large or no PNG, JPEG or WebP.
    qint64 missing = 0;
    QList<UnreadableLocalPhoto> unreadable;

    qint64 embedded() const;
};

// The dump does not hold what its statements promise.
class DivingLogFormatError : public std::exception {
public:
    explicit DivingLogFormatError(QString message)
        : message(std::move(message)) {}
    const char *what() const noexcept override { return "DivingLogFormatError"; }
    QString message; // "Unterminated INSERT value list"
};

// `folder` holds the dump. A relative picture path is looked up only inside that folder
// and may not lead out of it; an absolute one is used only for a regular file holding a
// PNG, JPEG or WebP. Any other file gives the empty result. Runs off the UI thread;
// fails with DivingLogFormatError.
[[nodiscard]] QCoro::Task<DivingLogLocalMediaResult> collectDivingLogLocalMedia(QByteArray bytes,
                                                                                QString folder);
