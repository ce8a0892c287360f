#include "api/records/medialibrary.h"

#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "api/records/mediafields.h"
#include "l10n/uicopy.h"

LogbookMedia LogbookMedia::fromJson(const Json &json) {
    JsonFields f(json, "LogbookMedia");
    LogbookMedia m;
    readMediaFile(f, m);
    m.scanStatus = f.textOr("scan_status", m.scanStatus);
    m.byteSize = f.integer("byte_size");
    m.widthPx = f.integer("width_px");
    m.heightPx = f.integer("height_px");
    m.exifTakenAt = f.instant("exif_taken_at");
    m.gpsLatitude = f.number("gps_latitude");
    m.gpsLongitude = f.number("gps_longitude");
    if (const Json *exif = f.objectOrNull("exif")) m.exif = *exif;
    m.createdAt = f.instant("created_at");
    m.url = f.text("url");
    return m;
}

LogbookMedia LogbookMedia::copyWith(const std::optional<QByteArray> &newBytes,
                                    const std::optional<QString> &newTitle) const {
    LogbookMedia copy = *this;
    if (newBytes) copy.bytes = newBytes;
    if (newTitle) copy.title = newTitle;
    return copy;
}

QString LogbookMedia::displayTitle() const {
    const QString trimmed = title.value_or(QString()).trimmed();
    if (!trimmed.isEmpty()) return trimmed;
    return UiCopy::t(isVideo() ? QStringLiteral("video") : QStringLiteral("photo"));
}

LogbookMediaList LogbookMediaList::fromJson(const Json &json) {
    JsonFields f(json, "LogbookMediaList");
    LogbookMediaList list{f.records<LogbookMedia>("items")};
    f.checkInteger("total");
    return list;
}
