/*
 * Keeps which of the offered media are ticked and writes the picked ones into a shared optional.
 * The per-row lists are built anew at each read in the offered order, so one index means the same
 * item in all of them. A successful add fills the optional, and showLibraryMediaSheet returns it
 * once the route has ended; a dismissed sheet leaves it unset.
 */
#include "widgets/media/librarymediasheetstate.h"

#include "widgets/navigator/appnavigator.h"

LibraryMediaSheetState::LibraryMediaSheetState(QList<LogbookMedia> offered,
                                             std::shared_ptr<std::optional<QList<LogbookMedia>>> outcome,
                                             LibraryPickOptions options, QObject *parent)
    : QObject(parent)
    , m_offered(std::move(offered))
    , m_outcome(std::move(outcome))
    , m_options(std::move(options)) {}

QStringList LibraryMediaSheetState::ids() const {
    QStringList out;
    for (const LogbookMedia &m : m_offered) out << m.id;
    return out;
}

QStringList LibraryMediaSheetState::titles() const {
    QStringList out;
    for (const LogbookMedia &m : m_offered) out << m.displayTitle();
    return out;
}

QStringList LibraryMediaSheetState::contentTypes() const {
    QStringList out;
    for (const LogbookMedia &m : m_offered) out << m.contentType;
    return out;
}

QList<bool> LibraryMediaSheetState::videoRows() const {
    QList<bool> out;
    for (const LogbookMedia &m : m_offered) out << m.isVideo();
    return out;
}

// Walks the offered list because the set has no order: ticking the third row and then the first
// gives the first, then the third.
QStringList LibraryMediaSheetState::chosen() const {
    QStringList out;
    for (const LogbookMedia &m : m_offered)
        if (m_chosen.contains(m.id)) out << m.id;
    return out;
}

QList<bool> LibraryMediaSheetState::heldRows() const {
    QList<bool> out;
    for (const LogbookMedia &m : m_offered) out << m_options.held.contains(m.id);
    return out;
}

QList<bool> LibraryMediaSheetState::tickedRows() const {
    QList<bool> out;
    for (const LogbookMedia &m : m_offered) out << (m_options.held.contains(m.id) || m_chosen.contains(m.id));
    return out;
}

void LibraryMediaSheetState::toggle(const QString &id) {
    // Held ids are refused here, so they never enter m_chosen and add cannot return one.
    if (m_options.held.contains(id)) return;
    // remove tells whether the id was there, so one call both unticks and decides if it must be
    // ticked.
    if (!m_chosen.remove(id)) m_chosen.insert(id);
    Q_EMIT chosenChanged();
}

void LibraryMediaSheetState::preview(int index) {
    // The callback is optional, and calling an empty std::function would throw.
    if (m_options.preview && index >= 0 && index < m_offered.size()) m_options.preview(index);
}

bool LibraryMediaSheetState::add() {
    // With addsNone an empty choice passes and yields an empty list, which the caller can tell
    // from the unset result of a dismissed sheet.
    if (m_chosen.isEmpty() && !m_options.addsNone) return false;
    QList<LogbookMedia> picked;
    for (const LogbookMedia &m : m_offered)
        if (m_chosen.contains(m.id)) picked << m;
    *m_outcome = picked;
    return true;
}

QCoro::Task<std::optional<QList<LogbookMedia>>> showLibraryMediaSheet(QList<LogbookMedia> offered) {
    LibraryPickOptions options;
    return showLibraryMediaSheet(std::move(offered), std::move(options));
}

QCoro::Task<std::optional<QList<LogbookMedia>>> showLibraryMediaSheet(QList<LogbookMedia> offered,
                                                                     LibraryPickOptions options) {
    // Shared with the state, so the result outlasts the route that owns the state.
    auto outcome = std::make_shared<std::optional<QList<LogbookMedia>>>();
    RouteSpec routeSpec;
    routeSpec.typeName = QStringLiteral("LibraryMediaSheet");
    routeSpec.look.kind = NavigatorRoute::Dialog;
    routeSpec.look.key = QStringLiteral("library-media-route");
    routeSpec.look.barrierColor = QColor::fromRgbF(0, 0, 0, 0.45f);
    auto *state = new LibraryMediaSheetState(std::move(offered), outcome, std::move(options));
    routeSpec.ownedState = state;
    routeSpec.properties.insert(QStringLiteral("state"), QVariant::fromValue<QObject *>(state));
    (void)co_await showRoute(std::move(routeSpec));
    co_return *outcome;
}
