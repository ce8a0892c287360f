#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace localservice {

// What a photo's own metadata says: when it was taken, where, and with which camera.
struct StoredMediaFacts {
    std::optional<qint64> takenAtMs; // the camera's clock, read as this machine's local time
    std::optional<double> latitude;
    std::optional<double> longitude;
    // The facts as one JSON object (camera_make, camera_model, taken_at, gps, source);
    // empty when the picture has none.
    QString exifJson;
};

// Reads the EXIF block of a picture; nothing for a file without one or that does not parse.
StoredMediaFacts readStoredMediaFacts(const QByteArray &bytes);

} // namespace localservice
