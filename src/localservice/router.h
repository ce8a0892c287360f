#pragma once

#include "http.h"

#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace localservice {

class Service;

// What a route's handler gets: the request, the values of the pattern's {name}
// segments and, for routes that need a session, the signed-in account.
struct Call {
    Service &service;
    const Request &request;
    QHash<QString, QString> params;
    QString userId;
    QString sessionId;

    QString param(const char *name) const { return params.value(QString::fromLatin1(name)); }
    // The body as one JSON object; 400 or 422 otherwise.
    Json body() const;
};

// A "bbox=west,south,east,north" query, clamped to the world; none when the query has no
// box, 400 when it is not four numbers of a box that is not empty.
struct BboxQuery {
    double west, south, east, north;
};
std::optional<BboxQuery> bboxQueryOf(const Call &c);

using Handler = std::function<Reply(Call &)>;

struct RouteOptions {
    bool signedIn = true;       // a valid bearer token, else 401
    qint64 maxBody = 64 * 1024; // larger bodies are refused with 413
    bool rawBody = false;       // takes bytes of any type, not JSON or a form
    // For a route without a session that takes large bodies: whether the headers alone
    // (no body yet) show a request worth reading. None: every request is.
    std::function<bool(Service &, const Request &)> admits = {};
};

struct Route {
    QByteArray method;
    QString pattern; // "/dives/{dive}/sightings/{sighting}"
    RouteOptions options;
    Handler handler;
    QStringList segments;
    quint64 holes = 0; // bit i: segment i is a {name}
    int literals = 0;
};

// An operation of the client that this service does not serve yet: answered 501 with
// a detail that names it.
struct UnservedOperation {
    QByteArray method;
    QString pattern; // segments in braces match any one segment
    QString operation;
    QStringList segments;
    quint64 holes = 0;
    int literals = 0;
};

class Router {
public:
    void add(QByteArray method, const QString &pattern, Handler handler, RouteOptions options = {});
    void unserved(QByteArray method, const QString &pattern, const QString &operation);

    const QList<Route> &routes() const { return m_routes; }
    const QList<UnservedOperation> &unservedOperations() const { return m_unserved; }

    struct Match {
        const Route *route = nullptr;
        const UnservedOperation *unserved = nullptr;
        bool pathKnown = false; // some route has the path, perhaps with another method
        QHash<QString, QString> params;
    };
    Match match(const QByteArray &method, const QString &path) const;

private:
    QList<Route> m_routes;
    QList<UnservedOperation> m_unserved;
    // Indexes into the lists by a pattern's count of segments: a request is compared only
    // with the patterns of its own length.
    QList<QList<int>> m_routesByLength;
    QList<QList<int>> m_unservedByLength;
};

// The route families; each adds its operations.
void addAuthRoutes(Router &router);
void addMeRoutes(Router &router);
void addAccountDeletionRoutes(Router &router);
void addDiveRoutes(Router &router);
void addSiteRoutes(Router &router);
void addBuddyRoutes(Router &router);
void addMediaRoutes(Router &router);
void addImportRoutes(Router &router);
void addClientRoutes(Router &router);
void addExportRoutes(Router &router);
void addTaxonRoutes(Router &router);
void addUnservedOperations(Router &router);
void addCatalogRoutes(Router &router);
void addTripMomentRoutes(Router &router);
void addEquipmentRoutes(Router &router);
// The dashboard's gear that needs a service: the items in use whose service is due.
Json gearDueOf(Service &service, const QString &userId);
void addAdoptRoutes(Router &router);
void addValidationRoutes(Router &router);
void addAccountOpsRoutes(Router &router);
void addMeteoRoutes(Router &router);
void addCredentialRoutes(Router &router);
void addDossierRoutes(Router &router);
void addShareRoutes(Router &router);
void addMilestoneRoutes(Router &router);
void addStatsRoutes(Router &router);
void addPageRoutes(Router &router);
void addJoinRoutes(Router &router);
void addProviderRoutes(Router &router);
void addMapRoutes(Router &router);
void addNoticeRoutes(Router &router);
void addSitePageRoutes(Router &router);
// The site and every own copy made of it, whoever made it: the dives logged "here".
QStringList siteFamily(Service &service, const QString &id);
// Whether the site is a buddy's or the catalogue's that the account sees but may not change.
bool siteSeenNotOwned(Call &c, const QString &siteId);
void addPrintRoutes(Router &router);
void addStoryRoutes(Router &router);
void addGlobeRoutes(Router &router);
void addGlobeSearchRoutes(Router &router);
void addGroupRoutes(Router &router);
// Whether the entity type names a group, a group's post or a group's event.
bool isGroupMediaEntity(const QString &entityType);
// Makes the caller's clean picture the cover ("hero") of a group, post or event the
// caller may change; refuses anything else as the group routes do.
void setGroupCover(Service &service, const QString &userId, const QString &entityType, const QString &entityId,
                   const QString &mediaId, const QString &role);
// Takes the medium off as the cover of a group, post or event, for who may change it;
// 404 when it is not its cover.
void removeGroupCover(Service &service, const QString &userId, const QString &entityType, const QString &entityId,
                      const QString &mediaId);
// The condition, over the medium "m", that the viewer sees a group, post or event it is the
// cover of; it binds the viewer's id three times.
QString groupCoverReadableWhere();
// A deleted medium covers nothing any more.
void dropGroupCovers(Service &service, const QString &mediaId);
void addSlideshowRoutes(Router &router);

} // namespace localservice
