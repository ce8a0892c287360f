#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class QNetworkAccessManager;

// A satellite still centred on a dive site from the imagery export: the story card's
// satellite backdrop and the globe shot of its reel.

// The export request for the still: address with its query. Width and height are clamped
// to what the export serves.
QString storySatelliteUrl(double latitude, double longitude, int width, int height);
inline constexpr const char *storySatelliteUserAgent = "Pelarvinde/0.1 (dive log)";

// The still's bytes, or nothing (no answer within 12 s, a status other than 200, an
// answer of 63 bytes or less). Never fails. Without a network of the caller's, one of its own.
[[nodiscard]] QCoro::Task<std::optional<QByteArray>> fetchStorySatellite(double latitude, double longitude,
                                                                         int width, int height,
                                                                         QNetworkAccessManager *network = nullptr);
