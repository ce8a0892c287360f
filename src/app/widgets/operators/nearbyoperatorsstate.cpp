/*
 * Asks the directory for the schools around an origin and runs their adoption. setOrigin(),
 * refresh() and the retry timer all end in load(), which does nothing when the origin's key equals
 * the last one asked. An answer or a failure is folded into the member flags, from which shown(),
 * note(), title() and rows() are worked out on each read, with changed telling the view to read
 * again. adopt() marks one id as busy and runAdopt() settles it.
 */
#include "widgets/operators/nearbyoperatorsstate.h"

#include "api/describefailure.h"
#include "api/directorydistance.h"
#include "api/httppelarvindeapi.h"
#include "l10n/uicopy.h"
#include "platform/detached.h"
#include "widgets/feedback/snackbars.h"

#include <QVariantMap>

NearbyOperatorsState::NearbyOperatorsState(Services services, QString keyPrefix, QObject *parent)
    : ScreenState(parent)
    , m_services(std::move(services))
    , m_prefix(std::move(keyPrefix))
    , m_retryTimer(this, [this] { runDetached(load(), "nearby operators retry"); }) {}

void NearbyOperatorsState::setOrigin(std::optional<NearbyOperatorsOrigin> origin) {
    m_origin = std::move(origin);
    // Without a key load() asks even at the same place. The new selection also gets its own retry,
    // and one still pending for the old selection is stopped.
    m_loadKey.reset();
    m_retries = 0;
    m_retryTimer.stop();
    runDetached(load(), "nearby operators");
}

void NearbyOperatorsState::refresh() {
    runDetached(load(), "nearby operators");
}

std::optional<QString> NearbyOperatorsState::loadKeyOf() const {
    if (!m_origin) return std::nullopt;
    const NearbyOperatorsOrigin &origin = *m_origin;
    // Four decimals are about 11 m of latitude: 47.12341 and 47.12344 both give 47.1234, so so
    // small a move is not asked again by refresh(). The site id is part of the key because it
    // changes the request too.
    return QStringLiteral("%1,%2,%3")
        .arg(QString::number(origin.position.latitude, 'f', 4), QString::number(origin.position.longitude, 'f', 4),
             origin.siteId);
}

QCoro::Task<> NearbyOperatorsState::load() {
    const Session session = m_services.session ? m_services.session() : Session();
    // Leaves before the key is stored, so a refresh() after signing in still asks.
    if (!session.accessToken || !m_services.api) co_return;
    const std::optional<QString> key = loadKeyOf();
    if (!key || key == m_loadKey) co_return;
    // Stored before the wait, so a refresh() while the request runs finds the same key and sends
    // no second one.
    m_loadKey = key;
    m_loading = true;
    m_disabled = false;
    m_blocked.reset();
    m_error.reset();
    Q_EMIT changed();
    // A copy, since setOrigin() may replace m_origin during the wait.
    const NearbyOperatorsOrigin origin = *m_origin;
    std::optional<QString> siteId;
    if (!origin.siteId.isEmpty()) siteId = origin.siteId;
    const Ticket ticket = beginAction();
    try {
        const DirectoryListResult answer = co_await m_services.api->directoryNearby(
            *session.accessToken, origin.position.latitude, origin.position.longitude, radiusM, siteId);
        // A different key means that the origin changed meanwhile: this answer belongs to the old
        // place and must not overwrite the newer state.
        if (!ticket || m_loadKey != key) co_return;
        m_items = answer.blocked || answer.disabled ? QList<DirectoryHit>() : answer.items;
        m_disabled = answer.disabled;
        m_blocked = answer.blocked;
        m_attribution = answer.attribution;
        m_error.reset();
        m_loading = false;
        // An empty stale answer is asked for once more, after 3000 ms. The key must be cleared, or
        // load() would take the retry for a repeat and return. The counter is then 1, so a second
        // empty answer stays as it is.
        if (m_items.isEmpty() && answer.stale && !answer.disabled && !answer.blocked && m_retries < 1) {
            ++m_retries;
            m_loadKey.reset();
            m_retryTimer.start(retryDelayMs);
        }
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (!ticket || m_loadKey != key) co_return;
        m_items.clear();
        m_attribution.clear();
        m_disabled = false;
        m_blocked.reset();
        m_error = describeFailure(failure, "errSchoolAdopt");
        m_loading = false;
    }
    Q_EMIT changed();
}

QString NearbyOperatorsState::shown() const {
    // The order decides. Rows from an earlier answer stay up as "list" during a reload, because
    // load() clears the other three conditions first; "loading" shows only when there is nothing
    // to keep.
    if (m_loading && m_items.isEmpty()) return QStringLiteral("loading");
    if (m_disabled) return QStringLiteral("disabled");
    if (m_blocked) return QStringLiteral("blocked");
    if (m_error) return QStringLiteral("error");
    if (m_items.isEmpty()) return QStringLiteral("empty");
    return QStringLiteral("list");
}

QString NearbyOperatorsState::note() const {
    const QString s = shown();
    if (s == QLatin1String("disabled")) return l10n::t("schoolsNearby");
    if (s == QLatin1String("blocked")) return l10n::t("impreciseLocationSchools");
    if (s == QLatin1String("error")) return m_error.value_or(QString());
    if (s == QLatin1String("empty")) return l10n::t("noSchoolsNearby");
    return {};
}

QString NearbyOperatorsState::title() const {
    const qsizetype n = m_items.size();
    return l10n::t("nNounNearby", {{QStringLiteral("count"), QString::number(n)},
                                   {QStringLiteral("noun"), l10n::t(n == 1 ? "schoolOne" : "schoolMany")}});
}

QVariantList NearbyOperatorsState::rows() const {
    QVariantList out;
    for (const DirectoryHit &hit : m_items) {
        QString subtitle = formatDirectoryDistance(hit.distanceM);
        if (hit.city && !hit.city->isEmpty()) subtitle += QStringLiteral(" · ") + *hit.city;
        QString adopt = QStringLiteral("offer");
        // An adoption made here counts as done even when a later answer does not yet list it in
        // the logbook.
        if (hit.alreadyInLogbook || m_adopted.contains(hit.id)) adopt = QStringLiteral("done");
        else if (m_adopting == hit.id) adopt = QStringLiteral("busy");
        out << QVariantMap{{QStringLiteral("id"), hit.id},
                           {QStringLiteral("label"), hit.name},
                           {QStringLiteral("subtitle"), subtitle},
                           {QStringLiteral("adopt"), adopt}};
    }
    return out;
}

void NearbyOperatorsState::tapRow(const QString &id) {
    if (!m_services.focus) return;
    for (const DirectoryHit &hit : m_items)
        if (hit.id == id) m_services.focus(GeoPosition{hit.lat, hit.lon});
}

void NearbyOperatorsState::adopt(const QString &id) {
    const Session session = m_services.session ? m_services.session() : Session();
    // One adoption at a time: while an id is busy, taps on other rows are ignored.
    if (!session.accessToken || m_adopting || !m_services.api) return;
    // Looked up now, because a new answer may replace m_items before the snack bar needs the name.
    QString name;
    for (const DirectoryHit &hit : m_items)
        if (hit.id == id) name = hit.name;
    m_adopting = id;
    Q_EMIT changed();
    runDetached(runAdopt(id, name), "operator adoption");
}

QCoro::Task<> NearbyOperatorsState::runAdopt(QString id, QString name) {
    const Session session = m_services.session ? m_services.session() : Session();
    const Ticket ticket = beginAction();
    try {
        (void)co_await m_services.api->adoptOperator(session.accessToken.value_or(QString()), id);
        if (!ticket) co_return;
        // Both changes come before the signal, so the row goes straight from "busy" to "done"
        // without showing "offer" between.
        m_adopted.insert(id);
        m_adopting.reset();
        Q_EMIT changed();
        showSnackBar(name + QStringLiteral(" · ") + l10n::t("inLogbook"));
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (!ticket) co_return;
        // Releasing the id puts the row back to "offer", so the adoption can be tried again.
        m_adopting.reset();
        Q_EMIT changed();
        showSnackBar(describeFailure(failure, "errSchoolAdopt"));
    }
}
