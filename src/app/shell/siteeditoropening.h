#pragma once

#include <QPointer>
#include <QString>
#include <memory>
#include <qcoro/qcorotask.h>

class PelarvindeAppState;
class LogbookPageState;
class GlobeSelectionController;
struct SiteOpening;
struct UserSite;
struct SiteInfoTarget;
struct SiteInfoOutcome;
struct SiteDetailServices;

// The globe whose site markers the site editors search beside the service when copying a
// site; while none is set, they search the service only.
void setSiteEditorGlobe(QPointer<GlobeSelectionController> selection);

// The shell's new-site action: an empty site editor. Completes with whether it saved.
[[nodiscard]] QCoro::Task<bool> openNewSiteFromShell(QPointer<PelarvindeAppState> owner);
// A site row of the logbook: the site's page; when the page closes after a change made
// from it, the logbook and the globe reload.
// A site row's edit action: the site's editor, stepping through the listed sites; a save
// reloads the logbook and the globe.
[[nodiscard]] QCoro::Task<> editSiteFromLogbook(QPointer<PelarvindeAppState> owner,
                                                QPointer<LogbookPageState> logbook,
                                                QPointer<GlobeSelectionController> selection, QString siteId);
[[nodiscard]] QCoro::Task<> openSiteFromLogbook(QPointer<PelarvindeAppState> owner,
                                                QPointer<LogbookPageState> logbook,
                                                QPointer<GlobeSelectionController> selection, QString siteId);

// What the site page reaches through the shell: the editors, the globe's reload and focus.
SiteDetailServices sitePageServicesOf(QPointer<PelarvindeAppState> owner, QPointer<LogbookPageState> logbook,
                                      QPointer<GlobeSelectionController> selection, std::shared_ptr<bool> changed);

// What the site page of a site of the diver's own list opens with.
SiteOpening sitePageOpeningOf(const UserSite &site);
// A site's page from anywhere in the shell; the logbook and the globe reload afterwards
// when something was changed from it.
[[nodiscard]] QCoro::Task<> openSitePage(QPointer<PelarvindeAppState> owner, QPointer<LogbookPageState> logbook,
                                         QPointer<GlobeSelectionController> selection, SiteOpening opening);

// The dive editor's site-info button: the site's editor or its page, with what came back.
[[nodiscard]] QCoro::Task<SiteInfoOutcome> openSiteInfoFromDiveEditor(QPointer<PelarvindeAppState> owner,
                                                                      SiteInfoTarget target);
