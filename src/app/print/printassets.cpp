/*
 * Turns bundled print files into raw bytes, registered font families or decoded images. File names
 * are resolved through platform::assetPath first. A picture that cannot be opened or is empty
 * comes back as nothing, while a font that yields no family throws. Font families are kept in one
 * table for the whole process, behind a lock; the other functions share no state.
 */
#include "print/printassets.h"

#include "api/records/apiexception.h"
#include "l10n/uicopy.h"
#include "platform/assets.h"

#include <QBuffer>
#include <QFile>
#include <QFontDatabase>
#include <QHash>
#include <QImageReader>
#include <QMutex>

std::optional<QByteArray> loadPrintRaster(const QString &assetPath) {
    QFile file(platform::assetPath(assetPath));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray bytes = file.readAll();
    if (bytes.isEmpty()) return std::nullopt;
    return bytes;
}

std::optional<QByteArray> loadPrintWordmark() {
    return loadPrintRaster(QStringLiteral("assets/brand/official-wordmark.png"));
}

QStringList loadPrintFonts(const QStringList &assetPaths) {
    // A font is registered once per run; later documents reuse its family.
    static QMutex lock;
    static QHash<QString, QString> families;
    const QMutexLocker locked(&lock);
    QStringList out;
    for (const QString &path : assetPaths) {
        const QString full = platform::assetPath(path);
        // The resolved path is the key, and a hit still appends, so the result lines up index by
        // index with `assetPaths` even when a path repeats.
        if (const auto known = families.constFind(full); known != families.constEnd()) {
            out << *known;
            continue;
        }
        QFile file(full);
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        // An unopened or empty file takes id -1 and so meets the same exception as bytes Qt
        // rejects. Families registered earlier in the list stay in the table after the throw.
        const int id = bytes.isEmpty() ? -1 : QFontDatabase::addApplicationFontFromData(bytes);
        const QStringList names = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        if (names.isEmpty())
            throw ApiException(l10n::t("errPrintFonts", {{QStringLiteral("file"), path.section(QLatin1Char('/'), -1)}}));
        families.insert(full, names.first());
        out << names.first();
    }
    return out;
}

QImage decodePrintImage(const QByteArray &bytes, int maxSide) {
    if (bytes.isEmpty()) return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // Scaling inside the reader avoids a full-size image: 4000x3000 with `maxSide` 1000 is read as
    // 1000x750. The bound is square, so a quarter turn from the auto transform still fits.
    if (size.isValid() && std::max(size.width(), size.height()) > maxSide)
        reader.setScaledSize(size.scaled(maxSide, maxSide, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull()) return {};
    // Catches formats whose size the reader could not tell before decoding.
    if (std::max(image.width(), image.height()) > maxSide)
        image = image.scaled(maxSide, maxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image.hasAlphaChannel() ? image : image.convertToFormat(QImage::Format_RGB32);
}
