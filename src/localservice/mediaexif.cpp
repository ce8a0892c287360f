/*
 * Reads time, position and camera from a picture's EXIF with Exiv2, straight from memory.
 * readStoredMediaFacts fetches tags through two helpers that return nothing for a missing or
 * unusable tag, so one bad tag costs only its own fact. What it finds goes into typed fields and
 * into a JSON text; an exception discards both.
 */
#include "mediaexif.h"

#include <QDateTime>
#include <cmath>
#include <exiv2/exiv2.hpp>
#include <mutex>
#include <nlohmann/json.hpp>

namespace localservice {

namespace {

// Exiv2's XMP set-up is not thread-safe, so it runs once however many threads read pictures.
// Muting keeps warnings about odd files out of the error output.
void storedExifInit() {
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::XmpParser::initialize();
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    });
}

// Trims padding zeros and blanks. A tag of blanks alone counts as missing, which lets the time
// fall back to the second tag.
std::optional<std::string> storedExifText(const Exiv2::ExifData &exif, const char *key) {
    const auto found = exif.findKey(Exiv2::ExifKey(key));
    if (found == exif.end()) return std::nullopt;
    std::string text = found->toString();
    while (!text.empty() && (text.back() == '\0' || std::isspace(static_cast<unsigned char>(text.back()))))
        text.pop_back();
    size_t start = 0;
    while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start]))) ++start;
    text = text.substr(start);
    if (text.empty()) return std::nullopt;
    return text;
}

// Degrees, minutes and seconds as three rationals; the reference turns it south or west.
std::optional<double> storedExifDegrees(const Exiv2::ExifData &exif, const char *key, const char *refKey,
                                        char negative) {
    const auto found = exif.findKey(Exiv2::ExifKey(key));
    if (found == exif.end() || found->count() < 3) return std::nullopt;
    double value = 0;
    double scale = 1;
    for (long i = 0; i < 3; ++i) {
        const Exiv2::Rational r = found->toRational(i);
        if (r.second == 0) return std::nullopt;
        // 57, 30 and 36 add up to 57 + 0.5 + 0.01 = 57.51, and a matching reference makes it
        // -57.51. A missing reference leaves it positive.
        value += double(r.first) / double(r.second) / scale;
        scale *= 60;
    }
    if (!std::isfinite(value)) return std::nullopt;
    const auto ref = storedExifText(exif, refKey);
    if (ref && !ref->empty() && ref->front() == negative) value = -value;
    return value;
}

} // namespace

StoredMediaFacts readStoredMediaFacts(const QByteArray &bytes) {
    StoredMediaFacts facts;
    if (bytes.isEmpty()) return facts;
    nlohmann::ordered_json exifFacts = nlohmann::ordered_json::object();
    storedExifInit();
    try {
        auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte *>(bytes.constData()),
                                               long(bytes.size()));
        if (!image.get()) return facts;
        image->readMetadata();
        const Exiv2::ExifData &exif = image->exifData();
        // Leaving before the source is set keeps the JSON empty for a picture without EXIF.
        if (exif.empty()) return facts;
        exifFacts["source"] = "exif";
        if (const auto make = storedExifText(exif, "Exif.Image.Make")) exifFacts["camera_make"] = *make;
        if (const auto model = storedExifText(exif, "Exif.Image.Model")) exifFacts["camera_model"] = *model;
        std::optional<std::string> taken = storedExifText(exif, "Exif.Photo.DateTimeOriginal");
        if (!taken) taken = storedExifText(exif, "Exif.Image.DateTime");
        if (taken) {
            // The tag text has no zone, so Qt takes it as this machine's local time.
            const QDateTime when = QDateTime::fromString(QString::fromStdString(*taken),
                                                         QStringLiteral("yyyy:MM:dd HH:mm:ss"));
            if (when.isValid()) {
                facts.takenAtMs = when.toMSecsSinceEpoch();
                // Fixing the offset makes the ISO text carry it, such as +02:00; a plain local
                // time would print none.
                exifFacts["taken_at"] = when.toOffsetFromUtc(when.offsetFromUtc()).toString(Qt::ISODate).toStdString();
            }
        }
        const auto lat = storedExifDegrees(exif, "Exif.GPSInfo.GPSLatitude", "Exif.GPSInfo.GPSLatitudeRef", 'S');
        const auto lon = storedExifDegrees(exif, "Exif.GPSInfo.GPSLongitude", "Exif.GPSInfo.GPSLongitudeRef", 'W');
        if (lat && lon && std::abs(*lat) <= 90 && std::abs(*lon) <= 180) {
            facts.latitude = lat;
            facts.longitude = lon;
            exifFacts["gps"] = {{"lat", *lat}, {"lon", *lon}};
        }
    } catch (...) {
        // A fresh value, so facts set before the exception don't slip out.
        return StoredMediaFacts{};
    }
    if (!exifFacts.empty()) facts.exifJson = QString::fromStdString(exifFacts.dump());
    return facts;
}

} // namespace localservice
