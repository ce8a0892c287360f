/*
 * Lets the user tick items from an offered media list in a dialog and hands the ticked ones back
 * to an awaiting coroutine. The coroutine and the sheet state share one optional list: add() fills
 * it, and the coroutine returns it after the route finishes, so a sheet left without a successful
 * add() yields nullopt.
 */
#include "features/sites/editor/sitelibrarysheetstate.h"

#include "widgets/navigator/appnavigator.h"

SiteLibrarySheetState::SiteLibrarySheetState(QList<LogbookMedia> offered,
                                             std::shared_ptr<std::optional<QList<LogbookMedia>>> outcome,
                                             QObject *parent)
    : QObject(parent)
    , m_offered(std::move(offered))
    , m_outcome(std::move(outcome)) {}

QStringList SiteLibrarySheetState::ids() const {
    QStringList out;
    for (const LogbookMedia &m : m_offered) out << m.id;
    return out;
}

QStringList SiteLibrarySheetState::titles() const {
    QStringList out;
    for (const LogbookMedia &m : m_offered) out << m.displayTitle();
    return out;
}

QStringList SiteLibrarySheetState::contentTypes() const {
    QStringList out;
    for (const LogbookMedia &m : m_offered) out << m.contentType;
    return out;
}

QStringList SiteLibrarySheetState::chosen() const {
    QStringList out;
    for (const LogbookMedia &m : m_offered)
        if (m_chosen.contains(m.id)) out << m.id;
    return out;
}

// QSet::remove reports whether the id was there, so a ticked id is removed and an unticked one
// falls through to insert.
void SiteLibrarySheetState::toggle(const QString &id) {
    if (!m_chosen.remove(id)) m_chosen.insert(id);
    Q_EMIT chosenChanged();
}

// With nothing ticked the outcome stays unset and the caller gets false. Picks follow the offered
// order, not the tick order: offered A, B, C with C ticked before A gives A, C.
bool SiteLibrarySheetState::add() {
    if (m_chosen.isEmpty()) return false;
    QList<LogbookMedia> picked;
    for (const LogbookMedia &m : m_offered)
        if (m_chosen.contains(m.id)) picked << m;
    *m_outcome = picked;
    return true;
}

QCoro::Task<std::optional<QList<LogbookMedia>>> showSiteLibrarySheet(QList<LogbookMedia> offered) {
    // Held by shared pointer because the route owns the state; the result must still be readable
    // here after that state is gone.
    auto outcome = std::make_shared<std::optional<QList<LogbookMedia>>>();
    RouteSpec routeSpec;
    routeSpec.typeName = QStringLiteral("SiteLibraryMediaSheet");
    routeSpec.look.kind = NavigatorRoute::Dialog;
    routeSpec.look.key = QStringLiteral("site-library-media-route");
    routeSpec.look.barrierColor = QColor::fromRgbF(0, 0, 0, 0.45f);
    auto *state = new SiteLibrarySheetState(std::move(offered), outcome);
    routeSpec.ownedState = state;
    routeSpec.properties.insert(QStringLiteral("state"), QVariant::fromValue<QObject *>(state));
    (void)co_await showRoute(std::move(routeSpec));
    co_return *outcome;
}
