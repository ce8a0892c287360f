#pragma once

#include "api/records/placerecords.h"

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class HttpPelarvindeApi;

// Where a site's region lies, for a pin picker that has no position to start from: the
// region with its country, then the country alone, through the service's place look-up.
// Nothing without a token or when no query finds a place; a failing query is skipped.
// `api` is a long-lived owner.
[[nodiscard]] QCoro::Task<std::optional<GeoHit>> findSiteRegionCenter(HttpPelarvindeApi *api,
                                                                      std::optional<QString> countryCode,
                                                                      QString region, QString accessToken,
                                                                      QString country = QString());
