#pragma once

#include <QString>
#include <QUrl>
#include <optional>
#include <qcoro/qcorotask.h>

// Links that leave the application: directions in the maps service, contact links, and the
// travel-review service. The openers complete with whether the link opened; none fails.

// The directions link to a point ("daddr" with 5 decimals each), with the place's name as "q".
QUrl siteDirectionsUri(const std::optional<QString> &name, double latitude, double longitude);
// The directions link to a written address; nothing when the address is blank.
std::optional<QUrl> addressDirectionsUri(const QString &address);

[[nodiscard]] QCoro::Task<bool> openSiteDirections(std::optional<QString> name, double latitude,
                                                   double longitude);
[[nodiscard]] QCoro::Task<bool> openAddressDirections(QString address);
// Opens the link in the outside application that handles it, never inside the program.
[[nodiscard]] QCoro::Task<bool> launchContactUri(QUrl uri);

// The review service's search for a place: its name, city and country, blanks skipped.
QUrl tripadvisorSearchUri(const QString &city, const QString &country, const QString &name);
QUrl tripadvisorOpenUri(const QString &city, const QString &country, const QString &name);
[[nodiscard]] QCoro::Task<bool> openTripadvisor(QString country, QString name, QString city = {});
