#include "shell/siteeditoropening.h"

#include "features/logbook/logbookpagestate.h"
#include "features/sites/editor/siteeditorpagestate.h"
#include "root/pelarvindeappstate.h"
#include "shell/globeselection.h"

namespace {

SiteEditorServices siteServicesOf(const QPointer<PelarvindeAppState> &owner) {
    SiteEditorServices services;
    services.api = &owner->api();
    services.session = [owner] { return owner ? owner->session() : Session(); };
    return services;
}

} // namespace

QCoro::Task<bool> openNewSiteFromShell(QPointer<PelarvindeAppState> owner) {
    if (!owner) co_return false;
    const bool saved = co_await showSiteEditorPage(siteServicesOf(owner));
    co_return saved;
}

QCoro::Task<> openSiteFromLogbook(QPointer<PelarvindeAppState> owner, QPointer<LogbookPageState> logbook,
                                  QPointer<GlobeSelectionController> selection, QString siteId) {
    if (!owner || !logbook) co_return;
    const QList<UserSite> shown = logbook->visibleSites();
    std::optional<UserSite> existing;
    for (const UserSite &site : shown)
        if (site.id == siteId) existing = site;
    if (!existing) co_return;
    const bool saved = co_await showSiteEditorPage(siteServicesOf(owner), existing, shown);
    if (!saved) co_return;
    if (logbook) logbook->reload();
    if (selection) selection->requestReload();
}
