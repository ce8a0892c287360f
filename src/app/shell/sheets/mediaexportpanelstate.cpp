/*
 * Drives a sheet that follows an export job, starts new ones and opens the parts of a ready one.
 * boot waits for refresh and then calls start if asked to. A listing that arrives goes to
 * applyListing, which stores it, notes when the next export is allowed and sets the timer for
 * another refresh while the job is active. Job and limit are kept apart, as a refused start brings
 * a limit without a listing. One signal, changed, covers all properties, so it must follow each
 * change of state.
 */
#include "shell/sheets/mediaexportpanelstate.h"

#include "api/describefailure.h"
#include "api/errortexts.h"
#include "api/httppelarvindeapi.h"
#include "l10n/uicopy.h"
#include "platform/detached.h"
#include "platform/platformservices.h"
#include "platform/urlopener.h"
#include "shell/authenticatedhelp.h"
#include "shell/sheets/sheetroute.h"
#include "widgets/navigator/appnavigator.h"

#include <QUrl>
#include <memory>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

// Nothing is requested here: m_loading starts out true and boot sends the first listing.
MediaExportPanelState::MediaExportPanelState(HttpPelarvindeApi *api, Session session, bool startNow,
                                             QObject *parent)
    : ScreenState(parent)
    , m_api(api)
    , m_session(std::move(session))
    , m_startNow(startNow)
    , m_poll(this, [this] { runDetached(refresh(), "listing the media exports"); })
    , m_limitExpiry(this, [this] {
        // The limit has passed while the sheet is open: a new export may start.
        m_nextFreeAt.reset();
        // limited, startEnabled and nextFreeText all depend on the time just cleared.
        emit changed();
    }) {}

MediaExportPanelState::~MediaExportPanelState() {
    // The callbacks of both timers capture this object, so they are stopped here even when nobody
    // called close before.
    close();
}

void MediaExportPanelState::close() {
    ScreenState::close();
    m_poll.stop();
    m_limitExpiry.stop();
}

std::optional<MediaExportJobView> MediaExportPanelState::latest() const {
    // Before the first listing there is no state, and hasJob, status, active and parts all answer
    // as for an account without a job.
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
    // An active job hides the limit; startEnabled stays false all the same, as it tests active by
    // itself.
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

// Megabytes are decimal: 1234567 bytes divided by 1e6 and rounded to one place give "1.2 MB".
// QString::number ignores the locale, so the decimal sign is a point in every language.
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
    // The text is a skeleton that names the wanted fields, not their order; the generator arranges
    // them as the language does, with the month before the day in American English.
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString("yMMMMd"), status);
    icu::SimpleDateFormat format(pattern, locale, status);
    // One check covers both calls above, since ICU functions do nothing once the status they are
    // given holds a failure.
    if (U_FAILURE(status)) return value.date().toString(Qt::ISODate);
    // The fields as the service sent them; no zone is applied.
    format.adoptTimeZone(icu::TimeZone::getGMT()->clone());
    // Date and time are relabelled as UTC, not converted, to match the formatter's GMT. A value
    // reading 23:30 on 9 March at five hours behind UTC prints 9 March; a conversion would make it
    // 10 March.
    const QDateTime fields(value.date(), value.time(), Qt::UTC);
    icu::UnicodeString out;
    format.format(UDate(fields.toMSecsSinceEpoch()), out);
    // Both string types hold UTF-16, so the units are copied as they are. The length is passed
    // because ICU's buffer need not end in a null.
    return QString(reinterpret_cast<const QChar *>(out.getBuffer()), out.length());
}

QString MediaExportPanelState::nextFreeText() const {
    if (!m_nextFreeAt) return {};
    return l10n::t("mediaExportNextFree", {{QStringLiteral("date"), longDate(*m_nextFreeAt)}});
}

QVariantList MediaExportPanelState::parts() const {
    QVariantList out;
    const auto job = latest();
    // Any other status gives an empty list, even if the job carries parts.
    if (!job || job->status != QLatin1String("ready")) return out;
    for (const MediaExportPart &part : job->parts)
        out.append(QVariantMap{{QStringLiteral("name"), part.name},
                               {QStringLiteral("subtitle"), partSubtitle(part)},
                               {QStringLiteral("url"), part.url}});
    return out;
}

void MediaExportPanelState::takeNextFree(const Instant &when, bool refused) {
    // A limit in force only moves later, so a listing cannot shorten the time a refusal has set.
    if (m_nextFreeAt && m_nextFreeAt->micros() >= when.micros()) return;
    const qint64 left = when.msecs() - platform::clock().nowMs();
    // A listed time already past limits nothing; a refusal stands whatever time it names
    // (one without a time gives the present).
    if (left <= 0 && !refused) return;
    m_nextFreeAt = when;
    // A timer left from an earlier limit would lift the new one too soon. With a time 90000 ms
    // ahead, left is 90000 and the limit falls after a minute and a half.
    m_limitExpiry.stop();
    if (left > 0) m_limitExpiry.start(left);
}

void MediaExportPanelState::schedulePoll() {
    // Polls form a chain of timer, refresh, applyListing and this method. Stopping first keeps one
    // timer at most and ends the chain once the job is no longer active.
    m_poll.stop();
    if (!isClosed() && active()) m_poll.start(pollMs);
}

QCoro::Task<> MediaExportPanelState::boot() {
    QCoro::Task<> listing = refresh();
    // The wait also tells whether the sheet is still open; if it closed during the listing, no
    // export is started.
    if (!co_await whileOpen(std::move(listing)) || !m_startNow) co_return;
    co_await start();
}

namespace {

// Whether the export started, or the time the service's limit lets the next one start.
// `api` is the sheet's long-lived client, passed by reference.
QCoro::Task<std::optional<Instant>> startOrLimit(HttpPelarvindeApi &api, QString token) {
    // A refusal for the limit becomes an ordinary result, so it reaches the done callback of start
    // and not its failure path. Other exceptions pass through. The token is a copy held by this
    // coroutine, so it lasts through the wait.
    try {
        co_await api.startMediaExport(token);
    } catch (const MediaExportLimitException &refusal) {
        co_return refusal.nextFreeAt;
    }
    co_return std::nullopt;
}

} // namespace

QCoro::Task<> MediaExportPanelState::refresh() {
    if (isClosed() || !m_session.accessToken) co_return;
    // A listing that a newer one has overtaken changes nothing.
    std::function<void(MediaExportState)> done = [this](MediaExportState listing) {
        applyListing(std::move(listing));
    };
    QCoro::Task<MediaExportState> listing = m_api->listMediaExports(*m_session.accessToken);
    // A failed listing shows why, with its retry, and lists no more by itself.
    RunStyle inPlace;
    // m_state is left alone, so the job of an earlier listing stays on show.
    inPlace.afterFailure = [this] {
        m_loading = false;
        m_poll.stop();
        emit changed();
    };
    (void)co_await load(std::move(listing), std::move(done), std::move(inPlace));
}

void MediaExportPanelState::applyListing(MediaExportState listing) {
    m_loading = false;
    m_state = std::move(listing);
    const auto job = latest();
    // While a job is active it blocks a new start by itself, so the limit is taken over only from
    // a listing whose job has ended.
    if (job && !job->active() && m_state->nextFreeAt) takeNextFree(*m_state->nextFreeAt, false);
    // Has to come after m_state is set, since active reads the new job from it.
    schedulePoll();
    emit changed();
}

QCoro::Task<> MediaExportPanelState::start() {
    // The flag is set before the first wait, so a second call during a running start ends here.
    if (isClosed() || !m_session.accessToken || m_starting) co_return;
    m_starting = true;
    emit changed();
    bool started = false;
    // started lives in this coroutine's frame, which remains while act is awaited, so the
    // reference stays valid.
    std::function<void(std::optional<Instant>)> done = [this, &started](std::optional<Instant> limit) {
        if (limit)
            takeNextFree(*limit, true);
        else
            started = true;
    };
    QCoro::Task<std::optional<Instant>> starting = startOrLimit(*m_api, *m_session.accessToken);
    RunStyle inPlace;
    inPlace.afterFailure = [this] {
        m_starting = false;
        emit changed();
    };
    if (!co_await act(std::move(starting), std::move(done), std::move(inPlace))) co_return;
    // m_starting stays true through this listing, so the start button does not come back before
    // the new job is known. A refusal needs no listing, as takeNextFree has already set the date.
    if (started) {
        QCoro::Task<> listing = refresh();
        if (!co_await whileOpen(std::move(listing))) co_return;
    }
    m_starting = false;
    emit changed();
}

void MediaExportPanelState::startExport() {
    // Only this way in tests startEnabled. boot and retry call start directly and leave it to the
    // service to refuse.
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

// The part is found by its name in the latest listing; an unknown name does nothing, and the first
// match ends the search.
void MediaExportPanelState::openPart(const QString &name) {
    const auto job = latest();
    if (!job) return;
    for (const MediaExportPart &part : job->parts) {
        if (part.name != name) continue;
        const QUrl url(part.url);
        // A secure address, or a plain one of the local service this client talks to.
        if (!helpAddressAllowed(url, m_api->baseUrl())) return;
        runDetached(platform::urlOpener().openUrl(url), "opening a media export part");
        return;
    }
}

QCoro::Task<> showMediaExportSheet(HttpPelarvindeApi *api, Session session, bool startNow) {
    auto *state = new MediaExportPanelState(api, std::move(session), startNow);
    RouteSpec routeSpec =
        shellSheetRoute(QStringLiteral("MediaExportPanel"), QStringLiteral("media-export-sheet"), state);
    routeSpec.maxHeightFactor = 0.92;
    // Runs beside the sheet, which can so appear in its loading state; waiting here would hold it
    // back until the listing, and perhaps the start, had finished.
    runDetached(state->boot(), "opening the media export sheet");
    (void)co_await showShellSheet(std::move(routeSpec), state);
}
