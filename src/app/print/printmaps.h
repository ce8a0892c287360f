#pragma once

#include "print/printsnapshot.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>

class HttpPelarvindeApi;
class QNetworkAccessManager;

// The pictures a print snapshot refers to, fetched before the pages are laid out: one map
// image per distinct precise place and the "card" bytes of its photos. What cannot be
// fetched is left out; neither fetch fails.

using PrintImageMap = QHash<QString, QByteArray>;

// "52.3702,4.8952": both coordinates with four decimals.
QString printMapKey(double latitude, double longitude);
// The map of a precise place with both coordinates, when one was fetched.
std::optional<QByteArray> printMapFor(std::optional<double> latitude, std::optional<double> longitude,
                                      const PrintImageMap &maps, bool precise);
// The distinct precise places, dives' before sites', each at its first occurrence.
QList<QPair<double, double>> printMapPoints(const PrintSnapshotView &snapshot);

// The export request of one map image: address with its query, and the header it carries.
QString printMapUrl(double latitude, double longitude, const QString &mapStyle);
inline constexpr const char *printMapUserAgent = "Pelarvinde/0.1 (dive log)";

// One 640 × 480 image, or nothing (a status other than 200, fewer than 64 bytes, 12 s).
[[nodiscard]] QCoro::Task<std::optional<QByteArray>> fetchPrintMap(double latitude, double longitude,
                                                                   QString mapStyle,
                                                                   QNetworkAccessManager *network = nullptr);
// At most 24 places, one request after another; "off" asks nothing.
[[nodiscard]] QCoro::Task<PrintImageMap> fetchPrintMaps(PrintSnapshotView snapshot, QString mapStyle);

// The "card" bytes of each distinct id, two at a time, starting no id after 45 seconds.
// The client must outlive the fetch.
[[nodiscard]] QCoro::Task<PrintImageMap> fetchPrintCardPhotos(QString accessToken, HttpPelarvindeApi *api,
                                                             QStringList mediaIds);
