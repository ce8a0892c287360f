/*
 * Drives the page that shows a spotlight deck and reports how it was closed. For a pager deck,
 * buttons lead through step and goTo to moveRequested; the view then moves and reports back
 * through settledOn, which alone changes the current index. The button keys and labels are derived
 * from that index and the deck's flags, so they follow the page at rest rather than the one asked
 * for. showSpotlightPage creates the state, shows it as an overlay route and turns the route's
 * result into the answer.
 */
#include "features/onboarding/spotlight/spotlightpagestate.h"

#include "l10n/uicopy.h"
#include "media/mediaview.h"
#include "platform/appearance.h"
#include "platform/platformservices.h"
#include "widgets/media/mediaviews.h"
#include "widgets/navigator/appnavigator.h"
#include "widgets/navigator/routeresult.h"

using l10n::t;

SpotlightPageState::SpotlightPageState(SpotlightDeck deck, bool reduceMotion, QObject *parent)
    : ScreenState(parent)
    , m_deck(std::move(deck))
    , m_reduceMotion(reduceMotion) {}

// Flattens the cards into maps for QML. sizeof counts the closing null, so sizeof("assets/") - 1
// is 7 and "assets/spotlight/log.jpg" becomes "spotlight/log.jpg".
QVariantList SpotlightPageState::items() const {
    QVariantList out;
    for (const SpotlightItem &item : m_deck.items)
        out << QVariantMap{{QStringLiteral("id"), item.id},
                           {QStringLiteral("title"), item.title},
                           {QStringLiteral("body"), item.body},
                           {QStringLiteral("icon"), item.icon},
                           {QStringLiteral("accent"), item.accent},
                           {QStringLiteral("imageAsset"), item.imageAsset.mid(int(sizeof("assets/") - 1))},
                           {QStringLiteral("hasVideo"), item.hasVideo()},
                           {QStringLiteral("videoThumbUrl"), item.videoThumbUrl.trimmed()}};
    return out;
}

QString SpotlightPageState::mainKey() const {
    if (!pager()) return QStringLiteral("spotlight-done");
    if (!onLast()) return QStringLiteral("spotlight-next");
    return m_deck.startsTour ? QStringLiteral("spotlight-start-tour") : QStringLiteral("spotlight-done");
}

QString SpotlightPageState::mainLabel() const {
    if (pager() && !onLast()) return t("spotlightNext");
    return m_deck.ctaLabel;
}

QString SpotlightPageState::secondaryKey() const {
    return m_deck.startsTour && onLast() ? QStringLiteral("spotlight-later") : QStringLiteral("spotlight-skip");
}

QString SpotlightPageState::secondaryLabel() const {
    return t(m_deck.startsTour && onLast() ? "spotlightLater" : "spotlightSkip");
}

// With three cards and index 2, a step of 1 aims at 3, beyond the last index, and closes as
// finished; at index 0 a step of -1 aims at -1 and is dropped.
void SpotlightPageState::step(int delta) {
    if (delta == 0 || !pager()) return;
    const int target = m_index + delta;
    if (target > count() - 1) {
        Q_EMIT closeRequested(true);
        return;
    }
    if (target >= 0) goTo(target);
}

// m_index is left alone until settledOn, so a second press before the pager rests asks for the
// same page again.
void SpotlightPageState::goTo(int page) {
    if (page == m_index || page < 0 || page >= count()) return;
    Q_EMIT moveRequested(page);
}

void SpotlightPageState::primary() {
    if (pager()) step(1);
    else Q_EMIT closeRequested(true);
}

void SpotlightPageState::skip() { Q_EMIT closeRequested(false); }

// Repeated reports of the same page are dropped, so indexChanged marks a real change.
void SpotlightPageState::settledOn(int page) {
    if (page < 0 || page >= count() || page == m_index) return;
    m_index = page;
    Q_EMIT indexChanged();
}

void SpotlightPageState::openVideo(int itemIndex) {
    // Must come before at(), which requires a valid index.
    if (itemIndex < 0 || itemIndex >= count()) return;
    const QString url = m_deck.items.at(itemIndex).videoUrl.trimmed();
    if (url.isEmpty()) return;
    MediaViewItem video;
    video.url = url;
    video.isVideo = true;
    video.contentType = QStringLiteral("video/mp4");
    video.posterUrl = m_deck.items.at(itemIndex).videoThumbUrl.trimmed();
    openMediaViewer({video}, 0);
}

QCoro::Task<std::optional<bool>> showSpotlightPage(SpotlightDeck deck) {
    // The state has no parent; the route receives it as ownedState, so the pointer is not used
    // after the wait.
    auto *state = new SpotlightPageState(std::move(deck), platform::appearance().prefersReducedMotion());
    RouteSpec routeSpec;
    routeSpec.typeName = QStringLiteral("SpotlightPage");
    routeSpec.properties.insert(QStringLiteral("state"), QVariant::fromValue<QObject *>(state));
    routeSpec.look.kind = NavigatorRoute::Overlay;
    routeSpec.look.key = QStringLiteral("spotlight-route");
    routeSpec.look.barrierColor = QColor::fromRgba(0x660B1C2C);
    routeSpec.look.barrierDismissible = false;
    routeSpec.ownedState = state;
    const QVariant result = plainRouteResult(co_await showRoute(std::move(routeSpec)));
    // Tested before toBool(), which would turn a missing result into false and make it look like a
    // skip.
    if (!result.isValid() || result.isNull()) co_return std::nullopt;
    co_return result.toBool();
}
