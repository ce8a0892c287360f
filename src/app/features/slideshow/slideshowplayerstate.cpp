/*
 * Feeds the player view with ready-made text rows and moves it through the pages on a timer.
 * Starting, landing on a new page, resuming and changing the hold time all lead to arm, which
 * begins a fresh hold; short ticks then follow the clock until the hold is over and the next page
 * is chosen, which arms again. A generation number is raised whenever a hold starts or stops, so a
 * tick left over from an earlier hold does nothing.
 */
#include "features/slideshow/slideshowplayerstate.h"

#include "data/dateformat.h"
#include "data/units.h"
#include "l10n/uicopy.h"
#include "media/contentsniff.h"
#include "platform/clock.h"

#include <QLocale>
#include <QPointer>
#include <algorithm>
#include <QVariant>
#include <cmath>

using l10n::t;

namespace {

// The picture of a slide as a source the view can show; empty without bytes.
QString slideshowImageSource(const std::optional<QByteArray> &bytes) {
    if (!bytes || bytes->isEmpty()) return {};
    const auto sniffed = sniffMedia(*bytes);
    // Bytes that are not recognised as an image are labelled JPEG, so the view still gets a source
    // to try.
    const QString type = sniffed && sniffed->contentType.startsWith(QLatin1String("image/")) ? sniffed->contentType
                                                                                              : QStringLiteral("image/jpeg");
    return QStringLiteral("data:") + type + QStringLiteral(";base64,") + QString::fromLatin1(bytes->toBase64());
}

// Rounds to whole minutes: 2670 seconds is 44.5 and gives "45 min". Missing, zero or negative
// durations give no text.
QString slideshowDurationLabel(std::optional<qint64> seconds) {
    if (!seconds || *seconds <= 0) return {};
    return QString::number(qRound64(double(*seconds) / 60.0)) + QStringLiteral(" min");
}

} // namespace

QString slideshowDepthLabel(std::optional<double> depthM) {
    if (!depthM) return QStringLiteral("—");
    // One decimal is used only where it would not round to zero: 18.5 keeps it, while 18.04 and
    // 18.96 show as 18 and 19 and not as 18.0 and 19.0.
    const int decimals = std::abs(*depthM - std::round(*depthM)) >= 0.05 ? 1 : 0;
    return formatDepth(depthM, false, decimals);
}

QString slideshowDateLabel(const Instant &when, const QString &language) {
    return formatDateIn(when.toLocal().toDateTime(), language.isEmpty() ? QStringLiteral("nl") : language);
}

SlideshowPlayerState::SlideshowPlayerState(SlideshowPlan plan, QString language, const platform::Clock &clock,
                                           bool reduceMotion, QObject *parent)
    : QObject(parent)
    , m_plan(std::move(plan))
    , m_language(std::move(language))
    , m_clock(clock)
    , m_reduceMotion(reduceMotion)
    , m_slides(new KeyedListModel("slide_key",
                                  {"slide_key", "kind", "image", "number", "site", "date", "depth", "duration"}, this)) {
    // The title page leads; no slide key can be "title" (media ids, "globe:" keys).
    QList<QVariantMap> rows;
    QVariantMap title;
    // The title row fills the roles it does not use with empty text, so all rows carry the same
    // roles. It also shifts the slides by one: slide 0 of the plan is page 1.
    for (const char *role : {"image", "number", "site", "date", "depth", "duration"})
        title.insert(QString::fromLatin1(role), QString());
    title.insert(QStringLiteral("slide_key"), QStringLiteral("title"));
    title.insert(QStringLiteral("kind"), QStringLiteral("title"));
    rows << title;
    for (const SlideshowSlide &s : m_plan.slides) {
        const bool globe = s.kind == SlideshowSlideKind::globe;
        // Dive 7 shows as "#007" and dive 1234 as "#1234". A globe leaves number, date, depth and
        // duration empty.
        rows << QVariantMap{
            {QStringLiteral("slide_key"), s.key},
            {QStringLiteral("kind"), globe ? QStringLiteral("globe") : QStringLiteral("photo")},
            {QStringLiteral("image"), slideshowImageSource(s.image)},
            {QStringLiteral("number"), !globe && s.number ? QStringLiteral("#%1").arg(*s.number, 3, 10, QLatin1Char('0')) : QString()},
            {QStringLiteral("site"), s.siteLabel},
            {QStringLiteral("date"), globe ? QString() : slideshowDateLabel(s.startedAt, m_language)},
            {QStringLiteral("depth"), globe ? QString() : slideshowDepthLabel(s.maxDepthM)},
            {QStringLiteral("duration"), globe ? QString() : slideshowDurationLabel(s.durationS)}};
    }
    m_slides->setRows(rows);
}

SlideshowPlayerState::~SlideshowPlayerState() {
    m_shown = false;
    ++m_tickGeneration;
}

QString SlideshowPlayerState::holdText() const {
    return t("slideshowHoldValue", {{QStringLiteral("seconds"), QString::number(m_holdSeconds)}});
}

double SlideshowPlayerState::remaining() const {
    if (m_reduceMotion) return 1.0;
    double progress = m_progress;
    // While running, the share is taken from the clock, as m_progress is brought up to date only
    // on a stop. One second into a 4 second hold leaves 0.75; the clamp below catches a tick that
    // comes late.
    if (m_running) progress = double(m_clock.nowMs() - m_holdStartMs) / (m_holdSeconds * 1000.0);
    return std::clamp(1.0 - progress, 0.0, 1.0);
}

QString SlideshowPlayerState::progressText() const {
    return QString::number(m_index + 1) + QStringLiteral(" / ") + QString::number(slideCount());
}

QString SlideshowPlayerState::kicker() const {
    return t("slideshow");
}

QString SlideshowPlayerState::rangeText() const {
    if (!m_plan.from) return {};
    const QString from = slideshowDateLabel(*m_plan.from, m_language);
    // Compares local calendar days, the same ones the labels show, so a range within one day is
    // not printed as the same date twice.
    if (!m_plan.to || m_plan.from->toLocal().toDateTime().date() == m_plan.to->toLocal().toDateTime().date()) return from;
    return UiCopy::translate(m_language, QStringLiteral("slideshowTitleRange"),
                             {{QStringLiteral("from"), from}, {QStringLiteral("to"), slideshowDateLabel(*m_plan.to, m_language)}});
}

QString SlideshowPlayerState::countsText() const {
    QStringList parts;
    parts << t("slideshowSummary", {{QStringLiteral("photos"), QString::number(m_plan.photoCount())},
                                    {QStringLiteral("dives"), QString::number(m_plan.diveCount)}});
    if (m_plan.skipped > 0) parts << t("slideshowSkipped", {{QStringLiteral("count"), QString::number(m_plan.skipped)}});
    // Gives the number of photos, not the slide cap: 40 slides with 5 globes among them show 35.
    if (m_plan.truncated) parts << t("slideshowCapped", {{QStringLiteral("count"), QString::number(m_plan.photoCount())}});
    return parts.join(QStringLiteral(" · "));
}

void SlideshowPlayerState::start() {
    // A repeated call must not restart the hold that is under way.
    if (m_started) return;
    m_started = true;
    arm();
}

void SlideshowPlayerState::stopHold() {
    // The share passed has to be read before m_running is cleared. If no hold is running, the
    // earlier value stays.
    if (m_running) m_progress = double(m_clock.nowMs() - m_holdStartMs) / (m_holdSeconds * 1000.0);
    m_running = false;
    ++m_tickGeneration;
    emit remainingChanged();
}

// Begins a full hold, also on resuming from a pause halfway. When paused or with reduced motion no
// tick is scheduled, so pages then change only by hand.
void SlideshowPlayerState::arm() {
    if (!m_shown) return;
    if (!m_paused && !m_reduceMotion) {
        m_progress = 0;
        m_holdStartMs = m_clock.nowMs();
        m_running = true;
        // Raised before scheduleTick, which captures the current value for its callback.
        ++m_tickGeneration;
        scheduleTick();
        emit remainingChanged();
    } else {
        stopHold();
    }
}

void SlideshowPlayerState::scheduleTick() {
    const quint64 generation = m_tickGeneration;
    // The callback can outlive the player, so it holds a QPointer, which turns null when the
    // object is destroyed.
    QPointer<SlideshowPlayerState> self(this);
    m_clock.callAfter(tickMs, this, [self, generation] {
        if (self) self->tick(generation);
    });
}

void SlideshowPlayerState::tick(quint64 generation) {
    // Without the generation test a tick from the previous hold would keep rescheduling itself
    // beside the new one.
    if (generation != m_tickGeneration || !m_running || !m_shown) return;
    emit remainingChanged();
    // Measures elapsed time instead of counting ticks, so late callbacks do not add up to a longer
    // hold.
    if (m_clock.nowMs() - m_holdStartMs >= qint64(m_holdSeconds) * 1000) {
        // Cleared before advance, so that on the last page stopHold keeps the progress of 1 and
        // does not work it out again.
        m_running = false;
        m_progress = 1;
        advance();
        return;
    }
    scheduleTick();
}

void SlideshowPlayerState::advance() {
    if (!m_shown || m_paused) return;
    if (m_index + 1 < slideCount()) {
        go(m_index + 1);
        return;
    }
    // The last page has been held: it stays, paused; nothing wraps around.
    m_paused = true;
    emit pausedChanged();
    stopHold();
}

void SlideshowPlayerState::go(int index) {
    const int target = std::clamp(index, 0, slideCount() - 1);
    pageShown(target);
}

void SlideshowPlayerState::pageShown(int index) {
    const int target = std::clamp(index, 0, slideCount() - 1);
    // After go has set the index, the pager may report the same page once it comes to rest.
    // Returning here keeps that report from starting the hold anew, and stepping past either end
    // does nothing.
    if (target == m_index) return;
    m_index = target;
    emit indexChanged();
    arm();
}

void SlideshowPlayerState::togglePause() {
    m_paused = !m_paused;
    emit pausedChanged();
    if (m_paused)
        stopHold();
    else
        arm();
}

void SlideshowPlayerState::nudgeHold(int delta) {
    const int next = std::clamp(m_holdSeconds + delta, minHold, maxHold);
    // At a limit of 2 or 8 seconds the page keeps its running hold; a real change starts it again
    // at the new length.
    if (next == m_holdSeconds) return;
    m_holdSeconds = next;
    emit holdChanged();
    arm();
}

void SlideshowPlayerState::closePlayer() {
    // Nothing sets this back to true, so arm returns at once from here on and the timer cannot
    // restart while the route closes.
    m_shown = false;
    ++m_tickGeneration;
    m_running = false;
    emit closeRequested();
}
