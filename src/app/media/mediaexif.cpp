/*
 * Turns media metadata into lines of text, and reads the basic facts of a file that was just
 * picked. formatMediaExif prefers the record's own fields for capture time and position and falls
 * back to the exif JSON, leaving out a line whose value is absent or unusable. pickedMediaFacts
 * fills the same record type, so its result can be formatted the same way, with type, size and
 * dimensions but no exif values.
 */
#include "media/mediaexif.h"

#include "api/json/jsonfull.h"
#include "data/coordinates.h"
#include "data/dateformat.h"
#include "data/numberformat.h"
#include "l10n/uicopy.h"
#include "media/mediapick.h"

#include <QBuffer>
#include <algorithm>
#include <QDateTime>
#include <QImageReader>
#include <cmath>

namespace {

// A metadata value as text: strings as they stand, numbers and flags as JSON writes them.
QString mediaExifText(const Json &exif, const char *key) {
    if (!exif.is_object()) return {};
    const auto found = exif.find(key);
    if (found == exif.end() || found->is_null()) return {};
    if (found->is_string()) return QString::fromStdString(found->get<std::string>());
    return QString::fromStdString(found->dump());
}

// Numbers written as strings are not converted, and a non-finite value counts as missing.
std::optional<double> mediaExifNumber(const Json &value) {
    if (!value.is_number()) return std::nullopt;
    const double n = value.get<double>();
    return std::isfinite(n) ? std::optional<double>(n) : std::nullopt;
}

} // namespace

QString formatMediaExif(const LogbookMedia &media) {
    const Json &exif = media.exif.get();
    QStringList lines;

    std::optional<Instant> taken = media.exifTakenAt;
    if (!taken) {
        const QString text = mediaExifText(exif, "taken_at").trimmed();
        if (!text.isEmpty()) taken = Instant::parseIso(QStringView(text));
    }
    if (taken) {
        const QDateTime local = taken->toLocal().toDateTime();
        lines << UiCopy::t(QStringLiteral("exifTaken"),
                           {{QStringLiteral("when"), formatDate(local) + QLatin1Char(' ') +
                                                         local.time().toString(QStringLiteral("HH:mm"))}});
    }

    QStringList camera;
    // Make and model are joined by a space; when one is missing the other stands alone.
    for (const char *key : {"camera_make", "camera_model"}) {
        const QString value = mediaExifText(exif, key);
        if (!value.isEmpty()) camera << value;
    }
    if (!camera.isEmpty())
        lines << UiCopy::t(QStringLiteral("exifCamera"), {{QStringLiteral("camera"), camera.join(QLatin1Char(' '))}});

    if (media.widthPx && media.heightPx)
        lines << UiCopy::t(QStringLiteral("exifSize"), {{QStringLiteral("width"), QString::number(*media.widthPx)},
                                                        {QStringLiteral("height"), QString::number(*media.heightPx)}});

    // Indexing a const JSON object requires the key to exist, so contains has to come first.
    // Seconds are rounded: 12.6 shows as 13.
    if (exif.is_object() && exif.contains("duration_s"))
        if (const auto seconds = mediaExifNumber(exif["duration_s"]); seconds && *seconds > 0)
            lines << UiCopy::t(QStringLiteral("exifDuration"),
                               {{QStringLiteral("seconds"), QString::number(qint64(std::llround(*seconds)))}});

    std::optional<std::pair<double, double>> gps;
    // Both halves must come from the same source. A record with a latitude but no longitude uses
    // the exif pair, so the two are not mixed.
    if (media.gpsLatitude && media.gpsLongitude) {
        gps = std::make_pair(*media.gpsLatitude, *media.gpsLongitude);
    } else if (exif.is_object() && exif.contains("gps") && exif["gps"].is_object()) {
        const Json &point = exif["gps"];
        const auto lat = point.contains("lat") ? mediaExifNumber(point["lat"]) : std::nullopt;
        const auto lon = point.contains("lon") ? mediaExifNumber(point["lon"]) : std::nullopt;
        if (lat && lon) gps = std::make_pair(*lat, *lon);
    }
    if (gps) lines << QStringLiteral("GPS ") + formatCoord(gps->first) + QStringLiteral(", ") + formatCoord(gps->second);

    if (media.byteSize) {
        // A file of a few hundred bytes is not "0 kB".
        const qint64 k = std::max<qint64>(1, std::llround(double(*media.byteSize) / 1024.0));
        // The unit is chosen from the rounded count: 1,048,100 bytes round to 1024 kB and already
        // go to the MB form, so "1024 kB" does not appear. 1,572,864 bytes give 1536 kB, which is
        // 1.5 MB.
        lines << (k < 1024 ? QString::number(k) + QStringLiteral(" kB")
                           : formatInputDecimal(double(k) / 1024.0) + QStringLiteral(" MB"));
    }

    // Any other source value adds no line.
    const QString source = mediaExifText(exif, "source");
    if (source == u"exif") lines << UiCopy::t(QStringLiteral("sourceExif"));
    else if (source == u"container") lines << UiCopy::t(QStringLiteral("sourceVideoFile"));

    return lines.join(QLatin1Char('\n'));
}

LogbookMedia pickedMediaFacts(const PickedImageFile &file) {
    LogbookMedia facts;
    facts.contentType = file.contentType;
    facts.byteSize = file.bytes.size();
    if (file.contentType.startsWith(QLatin1String("image/"))) {
        // The header alone gives the size; nothing is decoded.
        QByteArray bytes = file.bytes;
        // QBuffer reads through a pointer to the local copy, so that copy is declared first and
        // outlives both buffer and reader.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        reader.setAutoTransform(true);
        const QSize size = reader.size();
        if (size.isValid()) {
            // QImageReader::size ignores the automatic transform, so the sides are swapped here: a
            // stored 4032 x 3024 with a quarter turn becomes 3024 x 4032. The Rotate90 bit is also
            // part of Rotate270, so one test covers both turns.
            const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
            facts.widthPx = turned ? size.height() : size.width();
            facts.heightPx = turned ? size.width() : size.height();
        }
    }
    return facts;
}
