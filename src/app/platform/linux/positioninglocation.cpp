#include "positioninglocation.h"

#include <QGeoPositionInfoSource>
#include <QTimer>
#include <qcoro/qcorosignal.h>
#include <variant>

namespace platform {

PositioningLocation::PositioningLocation()
    : m_source(QGeoPositionInfoSource::createDefaultSource(nullptr)) {}

PositioningLocation::~PositioningLocation() {
    delete m_source;
}

bool PositioningLocation::isAvailable() const {
    return m_source != nullptr;
}

QCoro::Task<Location::Result> PositioningLocation::currentPosition(int timeoutMs) {
    Result result;
    if (!m_source) {
        result.status = Status::Unavailable;
        co_return result;
    }
    QObject context;
    std::optional<QGeoPositionInfo> info;
    std::optional<QGeoPositionInfoSource::Error> error;
    bool done = false;
    QObject::connect(m_source, &QGeoPositionInfoSource::positionUpdated, &context,
                     [&](const QGeoPositionInfo &update) {
                         info = update;
                         done = true;
                     });
    QObject::connect(m_source, &QGeoPositionInfoSource::errorOccurred, &context,
                     [&](QGeoPositionInfoSource::Error e) {
                         error = e;
                         done = true;
                     });
    QTimer timer;
    timer.setSingleShot(true);
    m_source->requestUpdate(timeoutMs);
    timer.start(timeoutMs + 1000);
    while (!done && timer.isActive()) {
        QTimer tick;
        tick.setSingleShot(true);
        tick.start(50);
        co_await qCoro(&tick, &QTimer::timeout);
    }
    if (info && info->isValid()) {
        result.status = Status::Ok;
        result.latitude = info->coordinate().latitude();
        result.longitude = info->coordinate().longitude();
        result.accuracyM = info->hasAttribute(QGeoPositionInfo::HorizontalAccuracy)
                               ? info->attribute(QGeoPositionInfo::HorizontalAccuracy)
                               : 0;
    } else if (error && *error == QGeoPositionInfoSource::AccessError) {
        result.status = Status::Denied;
    } else if (error && *error == QGeoPositionInfoSource::UpdateTimeoutError) {
        result.status = Status::TimedOut;
    } else if (!done) {
        result.status = Status::TimedOut;
    } else {
        result.status = Status::Failed;
    }
    co_return result;
}

} // namespace platform
