#include "positioninglocation.h"

#include <QGeoPositionInfoSource>
#include <QPointer>
#include <QTimer>
#include <qcoro/qcorosignal.h>

namespace platform {
namespace {

// Ends when the source answers or fails, whichever comes first.
class OneAnswer final : public QObject {
    Q_OBJECT
public:
    explicit OneAnswer(QGeoPositionInfoSource *source) {
        connect(source, &QGeoPositionInfoSource::positionUpdated, this, [this](const QGeoPositionInfo &info) {
            position = info;
            finish();
        });
        connect(source, &QGeoPositionInfoSource::errorOccurred, this,
                [this](QGeoPositionInfoSource::Error e) {
                    error = e;
                    finish();
                });
    }
    void finish() {
        if (finished) return;
        finished = true;
        Q_EMIT done();
    }
    bool finished = false;
    std::optional<QGeoPositionInfo> position;
    std::optional<QGeoPositionInfoSource::Error> error;

Q_SIGNALS:
    void done();
};

} // namespace

PositioningLocation::PositioningLocation() = default;

PositioningLocation::~PositioningLocation() {
    delete m_source;
}

QGeoPositionInfoSource *PositioningLocation::source() const {
    if (!m_sourceTried) {
        m_sourceTried = true;
        m_source = QGeoPositionInfoSource::createDefaultSource(nullptr);
        if (m_source) m_source->setPreferredPositioningMethods(QGeoPositionInfoSource::AllPositioningMethods);
    }
    return m_source;
}

bool PositioningLocation::isAvailable() const {
    auto *s = source();
    return s && s->supportedPositioningMethods() != QGeoPositionInfoSource::NoPositioningMethods;
}

QCoro::Task<Location::Result> PositioningLocation::currentPosition(int timeoutMs) {
    Result result;
    QPointer<QGeoPositionInfoSource> s = source();
    if (!s) co_return result;
    OneAnswer answer(s);
    // The service's own limit may never come; this one always does.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &answer, &OneAnswer::finish);
    guard.start(timeoutMs > 0 ? timeoutMs + 1000 : 120'000);
    s->requestUpdate(timeoutMs > 0 ? timeoutMs : 0);
    if (!answer.finished) co_await qCoro(&answer, &OneAnswer::done);
    if (answer.position && answer.position->isValid()) {
        const auto &info = *answer.position;
        result.status = Status::Ok;
        result.latitude = info.coordinate().latitude();
        result.longitude = info.coordinate().longitude();
        if (info.hasAttribute(QGeoPositionInfo::HorizontalAccuracy))
            result.accuracyM = info.attribute(QGeoPositionInfo::HorizontalAccuracy);
    } else if (answer.error == QGeoPositionInfoSource::AccessError) {
        result.status = Status::Denied;
    } else if (answer.error == QGeoPositionInfoSource::ClosedError) {
        result.status = Status::Unavailable;
    } else if (!answer.error && !answer.position) {
        result.status = Status::TimedOut;
    } else if (answer.error == QGeoPositionInfoSource::UpdateTimeoutError) {
        result.status = Status::TimedOut;
    } else {
        result.status = Status::Failed;
    }
    if (answer.error) result.error = QStringLiteral("location error %1").arg(int(*answer.error));
    co_return result;
}

} // namespace platform

#include "positioninglocation.moc"
