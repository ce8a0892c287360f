#include "shell/sheets/mediaexportpanelstate.h"

#include "api/errortexts.h"
#include "api/httppelarvindeapi.h"
#include "l10n/uicopy.h"
#include "platform/detached.h"
#include "platform/platformservices.h"
#include "platform/urlopener.h"
#include "widgets/navigator/appnavigator.h"

#include <QPointer>
#include <QUrl>
#include <memory>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

MediaExportPanelState::MediaExportPanelState(HttpPelarvindeApi *api, Session session, bool startNow,
                                             QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_session(std::move(session))
    , m_startNow(startNow)
    , m_poll(this, [this] { runDetached(refresh(), "listing the media exports"); })
    , m_limitExpiry(this, [this] {
        // The limit has passed while the sheet is open: a new export may start.
        m_nextFreeAt.reset();
        emit changed();
    }) {}

MediaExportPanelState::~MediaExportPanelState() {
    close();
}

void MediaExportPanelState::close() {
    m_closed = true;
    m_poll.stop();
    m_limitExpiry.stop();
}

std::optional<MediaExportJobView> MediaExportPanelState::latest() const {
    return m_state ? m_state->latest() : std::nullopt;
}

QString MediaExportPanelState::status() const {
    const auto job = latest();
    return job ? job->status : QString();
}

bool MediaExportPanelState::active() const {
    const auto job = latest();
    return job && job->active();
}

bool MediaExportPanelState::limited() const {
    return m_nextFreeAt.has_value() && !active();
}

QString MediaExportPanelState::statusKeyFor(const QString &status) {
    if (status == QLatin1String("queued")) return QStringLiteral("mediaExportQueued");
    if (status == QLatin1String("running")) return QStringLiteral("mediaExportRunning");
    if (status == QLatin1String("ready")) return QStringLiteral("mediaExportReady");
    if (status == QLatin1String("failed")) return QStringLiteral("mediaExportFailed");
    if (status == QLatin1String("expired")) return QStringLiteral("mediaExportExpired");
    return QStringLiteral("mediaExportNone");
}

QString MediaExportPanelState::statusKey() const {
    return hasJob() ? statusKeyFor(status()) : QStringLiteral("mediaExportNone");
}

QString MediaExportPanelState::partSubtitle(const MediaExportPart &part) {
    return QString::number(part.files) + QStringLiteral(" · ") +
           QString::number(double(part.bytes) / 1e6, 'f', 1) + QStringLiteral(" MB");
}

QString MediaExportPanelState::longDate(const Instant &when) {
    const QDateTime value = when.toDateTime();
    if (!value.isValid()) return {};
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale(UiCopy::boundLanguage().toUtf8().constData());
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status)) return value.date().toString(Qt::ISODate);
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString("yMMMMd"), status);
    icu::SimpleDateFormat format(pattern, locale, status);
    if (U_FAILURE(status)) return value.date().toString(Qt::ISODate);
    // The fields as the service sent them; no zone is applied.
    format.adoptTimeZone(icu::TimeZone::getGMT()->clone());
    const QDateTime fields(value.date(), value.time(), Qt::UTC);
    icu::UnicodeString out;
    format.format(UDate(fields.toMSecsSinceEpoch()), out);
    return QString(reinterpret_cast<const QChar *>(out.getBuffer()), out.length());
}

QString MediaExportPanelState::nextFreeText() const {
    if (!m_nextFreeAt) return {};
    return l10n::t("mediaExportNextFree", {{QStringLiteral("date"), longDate(*m_nextFreeAt)}});
}

QVariantList MediaExportPanelState::parts() const {
    QVariantList out;
    const auto job = latest();
    if (!job || job->status != QLatin1String("ready")) return out;
    for (const MediaExportPart &part : job->parts)
        out.append(QVariantMap{{QStringLiteral("name"), part.name},
                               {QStringLiteral("subtitle"), partSubtitle(part)},
                               {QStringLiteral("url"), part.url}});
    return out;
}

void MediaExportPanelState::takeNextFree(const Instant &when) {
    if (m_nextFreeAt && m_nextFreeAt->micros() >= when.micros()) return;
    m_nextFreeAt = when;
    armLimitExpiry();
}

void MediaExportPanelState::armLimitExpiry() {
    if (!m_nextFreeAt) return;
    const qint64 left = m_nextFreeAt->msecs() - platform::clock().nowMs();
    if (left <= 0) {
        m_nextFreeAt.reset();
        m_limitExpiry.stop();
        return;
    }
    m_limitExpiry.start(left);
}

void MediaExportPanelState::schedulePoll() {
    m_poll.stop();
    if (!m_closed && active()) m_poll.start(pollMs);
}

QCoro::Task<> MediaExportPanelState::boot() {
    const QPointer<MediaExportPanelState> self(this);
    co_await refresh();
    if (!self || self->m_closed || !self->m_startNow) co_return;
    co_await self->start();
}

QCoro::Task<> MediaExportPanelState::refresh() {
    if (m_closed || !m_session.accessToken) co_return;
    const QPointer<MediaExportPanelState> self(this);
    const quint64 mine = ++m_listStarted;
    const QString token = *m_session.accessToken;
    HttpPelarvindeApi *api = m_api;
    std::optional<MediaExportState> answer;
    std::exception_ptr failure;
    try {
        answer = co_await api->listMediaExports(token);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || self->m_closed) co_return;
    // A listing that a newer one has overtaken changes nothing.
    if (mine <= self->m_listApplied) co_return;
    self->m_listApplied = mine;
    self->m_loading = false;
    if (failure) {
        self->m_error = humanizeApiError(failure);
        self->m_poll.stop();
        emit self->changed();
        co_return;
    }
    self->m_state = std::move(answer);
    self->m_error.clear();
    const auto job = self->latest();
    if (job && !job->active() && self->m_state->nextFreeAt) self->takeNextFree(*self->m_state->nextFreeAt);
    self->schedulePoll();
    emit self->changed();
}

QCoro::Task<> MediaExportPanelState::start() {
    if (m_closed || !m_session.accessToken || m_starting) co_return;
    const QPointer<MediaExportPanelState> self(this);
    m_starting = true;
    m_error.clear();
    emit changed();
    const QString token = *m_session.accessToken;
    HttpPelarvindeApi *api = m_api;
    std::optional<Instant> limit;
    std::exception_ptr failure;
    bool started = false;
    try {
        co_await api->startMediaExport(token);
        started = true;
    } catch (const MediaExportLimitException &refusal) {
        limit = refusal.nextFreeAt;
    } catch (...) {
        failure = std::current_exception();
    }
    if (started && self && !self->m_closed) co_await self->refresh();
    if (!self || self->m_closed) co_return;
    if (limit) self->takeNextFree(*limit);
    if (failure) self->m_error = humanizeApiError(failure);
    self->m_starting = false;
    emit self->changed();
}

void MediaExportPanelState::startExport() {
    if (!startEnabled()) return;
    runDetached(start(), "starting a media export");
}

void MediaExportPanelState::retry() {
    if (m_starting) return;
    if (status() == QLatin1String("failed"))
        runDetached(start(), "starting a media export");
    else
        runDetached(refresh(), "listing the media exports");
}

void MediaExportPanelState::openPart(const QString &name) {
    const auto job = latest();
    if (!job) return;
    for (const MediaExportPart &part : job->parts) {
        if (part.name != name) continue;
        const QUrl url(part.url);
        // Only secure addresses from the service leave for the browser.
        if (url.scheme() != QLatin1String("https") || url.host().isEmpty()) return;
        runDetached(platform::urlOpener().openUrl(url), "opening a media export part");
        return;
    }
}

QCoro::Task<> showMediaExportSheet(HttpPelarvindeApi *api, Session session, bool startNow) {
    auto *state = new MediaExportPanelState(api, std::move(session), startNow);
    RouteSpec routeSpec;
    routeSpec.typeName = QStringLiteral("MediaExportPanel");
    routeSpec.properties.insert(QStringLiteral("panel"), QVariant::fromValue(state));
    routeSpec.look.kind = NavigatorRoute::Sheet;
    routeSpec.look.key = QStringLiteral("media-export-sheet");
    routeSpec.look.barrierColor = QColor::fromRgbF(0, 0, 0, 0.45f);
    routeSpec.look.maxWidth = 640;
    routeSpec.ownedState = state;
    routeSpec.inKeyboardSheet = true;
    routeSpec.maxHeightFactor = 0.92;
    const QPointer<MediaExportPanelState> watched(state);
    runDetached(state->boot(), "opening the media export sheet");
    co_await showRoute(std::move(routeSpec));
    if (watched) watched->close();
}
