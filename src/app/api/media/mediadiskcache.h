#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The disk layer of the media bytes cache: one file per cache key in "media_bytes" of the
// per-user cache folder, named by the SHA-1 of the key, its modification time the last
// use. Never fails: a failure reads as a miss, and writes and deletions are dropped.
class MediaDiskCache {
public:
    static constexpr qint64 pruneAboveBytes = 209'715'200; // 200 MiB
    static constexpr qint64 pruneToBytes = 167'772'160;    // four fifths of it

    // `folder` replaces the default location (tests).
    explicit MediaDiskCache(std::optional<QString> folder = std::nullopt);

    std::optional<QByteArray> read(const QString &key);
    void write(const QString &key, const QByteArray &bytes);
    void remove(const QString &key);
    // Deletes the folder; the next use creates it again and prunes it once.
    void clear();

    // The file that holds a key, inside `folder`.
    static QString fileName(const QString &key);
    // Deletes the oldest files of the folder down to four fifths of the limit, when it
    // holds more than the limit.
    static void prune(const QString &folder);
    // The folder, opened (and pruned) at the first use; none when it cannot be created.
    std::optional<QString> folder();

private:
    std::optional<QString> open();

    std::optional<QString> m_location;
    bool m_opened = false;
    std::optional<QString> m_root;
};
