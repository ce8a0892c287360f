/*
 * Walks through a few steps, each pointing at an item of the running interface with a card placed
 * beside it. For each step, measure looks the target up by object name in the item tree, converts
 * its rectangle to the overlay's coordinates and lets setHole place the card. Moving to another
 * step clears the hole and emits measureRequested, so the position has to be measured anew.
 * showCoachTour supplies the steps and the lookup, then waits for the overlay route to close.
 */
#include "features/onboarding/tour/coachtour.h"

#include "widgets/navigator/appnavigator.h"
#include "widgets/navigator/routeresult.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>

// The keys of a step are tried in order, so the globe step falls back to nav-globe when
// globe-yield-slot is not on screen.
QList<CoachTourStep> coachTourSteps() {
    return {
        {QStringLiteral("dive"), {QStringLiteral("nav-new-dive")}, "coachTourDiveTitle", "coachTourDiveBody"},
        {QStringLiteral("globe"),
         {QStringLiteral("globe-yield-slot"), QStringLiteral("nav-globe")},
         "coachTourGlobeTitle",
         "coachTourGlobeBody"},
        {QStringLiteral("log"), {QStringLiteral("nav-log")}, "coachTourLogTitle", "coachTourLogBody"},
        {QStringLiteral("buddies"), {QStringLiteral("nav-new-buddy")}, "coachTourBuddyTitle", "coachTourBuddyBody"},
    };
}

namespace {

// An item outside a window, hidden (also through a parent) or collapsed to zero height cannot be
// pointed at.
bool coachItemOnScreen(const QQuickItem *item) {
    return item->window() && item->isVisible() && item->height() > 0;
}

// Depth first, parent before children. A match that is not on screen does not end the search, so
// among items with the same name the first shown one is found.
QQuickItem *coachFindKeyed(QQuickItem *item, const QString &key) {
    if (item->objectName() == key && coachItemOnScreen(item)) return item;
    for (QQuickItem *child : item->childItems())
        if (QQuickItem *found = coachFindKeyed(child, key)) return found;
    return nullptr;
}

} // namespace

std::optional<QRectF> coachTargetRect(QQuickItem *root, const QStringList &keys) {
    if (!root) return std::nullopt;
    for (const QString &key : keys) {
        if (QQuickItem *found = coachFindKeyed(root, key)) {
            const QPointF topLeft = found->mapToScene(QPointF(0, 0));
            return QRectF(topLeft, QSizeF(found->width(), found->height()));
        }
    }
    return std::nullopt;
}

// On a 400 by 800 area without a hole the card is 320 wide at left 40, top 310. With a hole from
// 740 to 800 centred on x 360, there is no room below, so top is 740 - 212 = 528, and left 200 is
// clamped to 64.
CoachCardPlace coachCardPlace(double width, double height, std::optional<QRectF> hole) {
    CoachCardPlace place;
    place.width = std::min(width - 32, 320.0);
    if (!hole) {
        place.left = (width - place.width) / 2;
        place.top = height / 2 - 90;
        return place;
    }
    // A hole taller than half the area leaves little room around it, so the card goes over its
    // lower part.
    if (hole->height() > height / 2) place.top = hole->bottom() - 220;
    else if (height - hole->bottom() > 220) place.top = hole->bottom() + 12;
    else place.top = hole->top() - 212;
    // The inner max keeps the upper bound from falling below 16 on a small area; std::clamp is
    // undefined when its bounds are reversed.
    place.left = std::clamp(hole->center().x() - place.width / 2, 16.0, std::max(16.0, width - place.width - 16));
    place.top = std::clamp(place.top, 16.0, std::max(16.0, height - 216));
    return place;
}

CoachTourState::CoachTourState(QList<CoachTourStep> steps, Locate locate, QObject *parent)
    : ScreenState(parent)
    , m_steps(std::move(steps))
    , m_locate(std::move(locate)) {}

void CoachTourState::measure(double originX, double originY, double width, double height) {
    if (isClosed()) return;
    m_width = width;
    m_height = height;
    // value() yields an empty step for an index out of range, so it does not fail there.
    std::optional<QRectF> found = m_locate ? m_locate(m_steps.value(m_index).targetKeys) : std::nullopt;
    if (found && width > 0 && height > 0) {
        // The target is in scene coordinates; subtracting the overlay's origin makes it local.
        // Scene (100, 50) with origin (0, 20) becomes (100, 30), before the margin widens it on
        // each side.
        found->translate(-originX, -originY);
        found = found->adjusted(-holeMargin, -holeMargin, holeMargin, holeMargin);
    } else {
        found.reset();
    }
    setHole(found);
}

void CoachTourState::setHole(std::optional<QRectF> hole) {
    m_hole = hole;
    m_place = coachCardPlace(m_width, m_height, m_hole);
    Q_EMIT holeChanged();
}

void CoachTourState::next() {
    if (last()) {
        Q_EMIT closeRequested(true);
        return;
    }
    ++m_index;
    Q_EMIT stepChanged();
    // Drops the previous step's hole at once, so the new text never appears beside the old target;
    // the card is centred until the next measurement.
    setHole(std::nullopt);
    Q_EMIT measureRequested();
}

void CoachTourState::back() {
    if (m_index == 0) return;
    --m_index;
    Q_EMIT stepChanged();
    setHole(std::nullopt);
    Q_EMIT measureRequested();
}

void CoachTourState::skip() { Q_EMIT closeRequested(false); }

QCoro::Task<bool> showCoachTour(QPointer<QQuickItem> shellRoot) {
    // The QPointer turns null if the shell is destroyed during the tour, and the lookup then finds
    // nothing.
    auto locate = [shellRoot](const QStringList &keys) -> std::optional<QRectF> {
        if (!shellRoot) return std::nullopt;
        return coachTargetRect(shellRoot, keys);
    };
    auto *state = new CoachTourState(coachTourSteps(), std::move(locate));
    RouteSpec routeSpec;
    routeSpec.typeName = QStringLiteral("CoachTourOverlay");
    routeSpec.properties.insert(QStringLiteral("state"), QVariant::fromValue<QObject *>(state));
    routeSpec.look.kind = NavigatorRoute::Overlay;
    routeSpec.look.key = QStringLiteral("coach-tour-route");
    routeSpec.look.barrierColor = Qt::transparent;
    routeSpec.look.barrierDismissible = false;
    routeSpec.ownedState = state;
    const QVariant result = plainRouteResult(co_await showRoute(std::move(routeSpec)));
    // Closing without a result counts as false, the same as skipping.
    co_return result.isValid() && !result.isNull() && result.toBool();
}
