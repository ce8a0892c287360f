// A diver opens a site copied from the catalogue from the logbook, reads its page, puts it
// on the wish list, goes to the catalogue's site it came from, suggests a change there,
// makes an own copy of it, closes the pages with Escape and renames the copy from its page.
#include "journey.h"

#include "api/httppelarvindeapi.h"
#include "api/records/apiexception.h"
#include "api/sitewrites.h"
#include "l10n/uicopy.h"
#include "taskwait.h"
#include "testregistry.h"
#include "widgets/map/tileservices.h"

#include <QQuickItem>
#include <algorithm>
#include <QRegularExpression>
#include <QTest>

using journeys::Journey;

namespace {

const QString catalogId = QStringLiteral("cat-zeelandbrug");

QString body(const QString &siteId) { return QStringLiteral("site-detail-body-") + siteId; }

// With PELARVINDE_SHOTS set: the page as it opens, then scrolled a window's height down at a time.
void shootAll(Journey &j, const QString &name, const QString &bodyKey) {
    if (qEnvironmentVariableIsEmpty("PELARVINDE_SHOTS")) return;
    QQuickItem *content = j.find(bodyKey);
    QQuickItem *scroll = content && content->parentItem() ? content->parentItem()->parentItem() : nullptr;
    if (!scroll) return;
    const double step = scroll->height() - 80;
    const double end = scroll->property("contentHeight").toDouble() - scroll->height();
    int n = 0;
    for (double y = 0; n < 8; y += step, ++n) {
        scroll->setProperty("contentY", std::min(y, std::max(0.0, end)));
        j.wait(300);
        j.shoot(name + QLatin1Char('-') + QString::number(n));
        if (y >= end) break;
    }
    scroll->setProperty("contentY", 0);
    j.wait(200);
}

} // namespace

class SitePageJourney : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fromTheLogbookToTheCatalogueAndACopy() {
        // The copy's origin, focused as it opens, leaves the tab chain quietly as the page closes.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("activeFocusOnTab")));
        Journey j;
        QVERIFY2(j.startService(), j.why());
        tileservices::setServiceBases(j.service.baseUrl(), j.service.baseUrl());
        const QString email = QStringLiteral("sitepage@example.org");
        const QString token = j.createAccount(email);
        QVERIFY2(!token.isEmpty(), j.why());
        // Behind the window: an own copy of the catalogue's site, with one dive there.
        const SiteCopyResult own = testing::await(j.api().copySite(token, catalogId, false));
        const QString diveId = j.createDive(token, 18, 45, {}, 3, own.site.id);
        QVERIFY2(!diveId.isEmpty(), j.why());
        QVERIFY2(j.launch(), j.why());
        QVERIFY2(j.signIn(email), j.why());

        QVERIFY2(j.openLogbook(), j.why());
        QVERIFY2(j.click(QStringLiteral("logbook-tab-sites")), j.why());
        QVERIFY2(j.click(QStringLiteral("logbook-site-") + own.site.id), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("site-detail-page")), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("site-detail-busy")), j.why());
        QVERIFY2(j.accessible(QStringLiteral("site-page")), j.why());

        // The header, the origin and the facts.
        const QString ownBody = body(own.site.id);
        QCOMPARE(j.text(QStringLiteral("site-detail-title")), QStringLiteral("Zeelandbrug"));
        QCOMPARE(j.text(QStringLiteral("site-detail-coords")),
                 QStringLiteral("51° 37.422' %1 · 3° 54.162' %2").arg(l10n::t("compassN"), l10n::t("compassE")));
        QVERIFY(j.text(QStringLiteral("site-detail-origin-own")).contains(l10n::t("siteOriginMine")));
        QVERIFY(j.text(QStringLiteral("site-detail-origin-own"))
                    .contains(l10n::t("siteCopyOfCatalog", {{QStringLiteral("site"), QStringLiteral("Zeelandbrug")}})));
        QVERIFY(j.findIn(ownBody, QStringLiteral("site-detail-edit")));
        QVERIFY(!j.findIn(ownBody, QStringLiteral("site-detail-make-copy")));
        QVERIFY2(j.waitShown(QStringLiteral("site-detail-dive-") + diveId), j.why());
        QVERIFY(j.isShown(QStringLiteral("site-detail-conditions-now")));
        QVERIFY2(j.waitShown(QStringLiteral("site-detail-country")), j.why());
        QVERIFY(j.text(QStringLiteral("site-detail-timezone-label")).startsWith(QStringLiteral("UTC+0")));
        // One dive of the account's in the year: too few for the anonymous totals.
        QVERIFY2(j.waitShown(QStringLiteral("site-detail-board-suppressed")), j.why());
        QVERIFY(j.shownText(QStringLiteral("site-detail-board-chips"))
                    .contains(l10n::t("nOfYours", {{QStringLiteral("count"), QStringLiteral("1")}})));
        QVERIFY2(j.waitShown(QStringLiteral("site-detail-season-chart")), j.why());
        shootAll(j, QStringLiteral("site-own"), ownBody);

        // Keyboard: Tab goes from the back button to the wish list, Enter puts it on.
        QVERIFY2(j.waitFor([&] { return j.focusedKey() == QStringLiteral("site-detail-back"); }), qPrintable(j.focusedKey()));
        j.key(Qt::Key_Tab);
        QCOMPARE(j.focusedKey(), QStringLiteral("site-detail-horizon"));
        j.key(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(testing::await(j.api().getHorizon(token)).sites.size(), 1, 5000);
        QTRY_COMPARE(j.text(QStringLiteral("site-detail-horizon")), l10n::t("fromHorizon"));

        // The chip opens the catalogue's site on a page of its own.
        QVERIFY2(j.press(QStringLiteral("site-detail-copied-from")), j.why());
        QVERIFY2(j.waitShown(body(catalogId)), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("site-detail-origin-catalog")), j.why());
        QCOMPARE(j.text(QStringLiteral("site-detail-origin-catalog")), l10n::t("catalogMarlofeen"));
        QVERIFY(j.findIn(body(catalogId), QStringLiteral("site-detail-make-copy")));
        QVERIFY(!j.findIn(body(catalogId), QStringLiteral("site-detail-edit")));
        QVERIFY(j.shownText(body(catalogId)).contains(l10n::t("siteCatalogReadOnly")));
        QVERIFY(j.shownText(body(catalogId)).contains(QStringLiteral("Current: ")));
        shootAll(j, QStringLiteral("site-catalog"), body(catalogId));

        // The suggestion: nothing changed, one coordinate, off the globe, then a note.
        QVERIFY2(j.press(QStringLiteral("site-detail-suggest-change")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("site-suggest-sheet")), j.why());
        j.shoot(QStringLiteral("site-suggest"));
        QVERIFY2(j.click(QStringLiteral("site-suggest-send")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("site-suggest-error")), j.why());
        QCOMPARE(j.text(QStringLiteral("site-suggest-error")), l10n::t("siteSuggestNothing"));
        const QString lon = j.text(QStringLiteral("site-suggest-lon"));
        QVERIFY2(j.retype(QStringLiteral("site-suggest-lon"), QString()), j.why());
        QVERIFY2(j.click(QStringLiteral("site-suggest-send")), j.why());
        QTRY_COMPARE(j.text(QStringLiteral("site-suggest-error")), l10n::t("siteSuggestPinPair"));
        QVERIFY2(j.retype(QStringLiteral("site-suggest-lon"), QStringLiteral("190")), j.why());
        QVERIFY2(j.click(QStringLiteral("site-suggest-send")), j.why());
        QTRY_COMPARE(j.text(QStringLiteral("site-suggest-error")), l10n::t("siteCoordsOutOfRange"));
        QVERIFY2(j.retype(QStringLiteral("site-suggest-lon"), lon), j.why());
        QVERIFY2(j.type(QStringLiteral("site-suggest-note"), QStringLiteral("Two buoys mark the entry")), j.why());
        QVERIFY2(j.click(QStringLiteral("site-suggest-send")), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("site-suggest-sheet")), j.why());
        // Reloaded: the suggestion waits, and the page says so with a disabled button.
        QVERIFY2(j.waitShown(QStringLiteral("site-detail-suggest-pending")), j.why());
        QVERIFY(!j.find(QStringLiteral("site-detail-suggest-pending"))->isEnabled());
        QVERIFY(testing::await(j.api().getSite(token, catalogId)).suggestChangePending);

        // A copy: no dives of the account's at the catalogue's site, so no switch.
        QVERIFY2(j.press(QStringLiteral("site-detail-make-copy")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("site-copy-dialog")), j.why());
        j.shoot(QStringLiteral("site-copy"));
        QVERIFY(!j.isShown(QStringLiteral("site-copy-move")));
        QVERIFY2(j.click(QStringLiteral("site-copy-confirm")), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("site-copy-dialog")), j.why());
        QList<UserSite> mine;
        QTRY_COMPARE_WITH_TIMEOUT((mine = testing::await(j.api().listMySites(token))).size(), 2, 5000);
        QString copyId;
        for (const UserSite &site : mine)
            if (site.id != own.site.id) copyId = site.id;
        // The page shows and loads the copy, not the catalogue's site.
        QVERIFY2(j.waitShown(body(copyId)), j.why());
        QVERIFY2(j.waitFor([&] { return j.findIn(body(copyId), QStringLiteral("site-detail-origin-own")) != nullptr; }),
                 j.why());
        QVERIFY(j.findIn(body(copyId), QStringLiteral("site-detail-edit")));
        // The account's dive stayed where it was.
        QCOMPARE(testing::await(j.api().getSite(token, own.site.id)).ownDiveCount, 1);

        // Escape closes the nested page, then the first; the logbook lists the copy.
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(body(copyId)), j.why());
        QVERIFY(j.isShown(ownBody));
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("site-detail-page")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("logbook-site-") + copyId), j.why());

        // The copy's page: renamed in the site editor, it reloads with the new name.
        QVERIFY2(j.click(QStringLiteral("logbook-site-") + copyId), j.why());
        QVERIFY2(j.waitShown(body(copyId)), j.why());
        QVERIFY2(j.press(QStringLiteral("site-detail-edit")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("edit-site-page")), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("site-loading-bar")), j.why());
        QVERIFY2(j.retype(QStringLiteral("site-editor-name"), QStringLiteral("Zeelandbrug II")), j.why());
        QVERIFY2(j.click(QStringLiteral("site-editor-save")), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("edit-site-page")), j.why());
        QVERIFY2(j.waitFor([&] { return j.text(QStringLiteral("site-detail-title")) == QStringLiteral("Zeelandbrug II"); }),
                 qPrintable(j.text(QStringLiteral("site-detail-title"))));
        QCOMPARE(testing::await(j.api().getSite(token, copyId)).name, QStringLiteral("Zeelandbrug II"));
        // Enter on the footer's back button closes the page.
        QVERIFY2(j.press(QStringLiteral("site-detail-back-footer")), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("site-detail-page")), j.why());
    }

    // An own site with a dive is tied to the catalogue's site by keyboard: the search lists
    // only the catalogue's hits, a confirmation names both, and the page then shows where
    // the site comes from; its dive stays with it.
    void anOwnSiteIsLinkedToTheCatalogue() {
        Journey j;
        QVERIFY2(j.startService(), j.why());
        tileservices::setServiceBases(j.service.baseUrl(), j.service.baseUrl());
        const QString email = QStringLiteral("sitelink@example.org");
        const QString token = j.createAccount(email);
        QVERIFY2(!token.isEmpty(), j.why());
        const QString siteId = j.createSite(token, QStringLiteral("Zeeland bridge"));
        const QString diveId = j.createDive(token, 18, 45, {}, 3, siteId);
        QVERIFY2(!diveId.isEmpty(), j.why());
        QVERIFY2(j.launch(), j.why());
        QVERIFY2(j.signIn(email), j.why());
        QVERIFY2(j.openLogbook(), j.why());
        QVERIFY2(j.click(QStringLiteral("logbook-tab-sites")), j.why());
        QVERIFY2(j.click(QStringLiteral("logbook-site-") + siteId), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("site-detail-link-catalog")), j.why());

        QVERIFY2(j.press(QStringLiteral("site-detail-link-catalog")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("link-catalog-dialog")), j.why());
        QVERIFY2(j.waitFor([&] { return j.focusedKey() == QStringLiteral("link-catalog-search"); }), qPrintable(j.focusedKey()));
        j.typeText(QStringLiteral("Zeelandbrug"));
        // The hits of the first letters ("Ze" finds Belize too) show on the way; the
        // keyboard walks those of the whole name, once its search has answered.
        QVERIFY2(j.waitFor([&] {
                     return !j.isShown(QStringLiteral("link-catalog-searching")) &&
                            j.isShown(QStringLiteral("link-catalog-hit-") + catalogId);
                 }),
                 qPrintable(j.shownText(QStringLiteral("link-catalog-dialog"))));
        // Only the catalogue's sites are offered.
        QVERIFY(!j.find(QStringLiteral("link-catalog-hit-") + siteId));
        j.shoot(QStringLiteral("site-link-catalog"));
        // Down goes from the field through the hits.
        for (int i = 0; i < 8 && j.focusedKey() != QStringLiteral("link-catalog-hit-") + catalogId; ++i)
            j.key(Qt::Key_Down);
        QCOMPARE(j.focusedKey(), QStringLiteral("link-catalog-hit-") + catalogId);
        j.key(Qt::Key_Return);
        QVERIFY2(j.waitShown(QStringLiteral("link-catalog-confirm")), j.why());
        QCOMPARE(j.text(QStringLiteral("link-catalog-confirm-body")),
                 l10n::t("linkDivesToCatalog", {{QStringLiteral("from"), QStringLiteral("Zeeland bridge")},
                                                {QStringLiteral("to"), QStringLiteral("Zeelandbrug")}}));
        j.key(Qt::Key_Return);
        QVERIFY2(j.waitGone(QStringLiteral("link-catalog-confirm")), j.why());
        QVERIFY2(j.waitFor([&] {
                     return j.text(QStringLiteral("site-detail-origin-own"))
                         .contains(l10n::t("siteCopyOfCatalog", {{QStringLiteral("site"), QStringLiteral("Zeelandbrug")}}));
                 }),
                 qPrintable(j.text(QStringLiteral("site-detail-origin-own"))));
        QVERIFY2(j.waitShown(QStringLiteral("site-detail-dive-") + diveId), j.why());
        const SiteDetail stored = testing::await(j.api().getSite(token, siteId));
        QVERIFY(stored.copiedFrom);
        QCOMPARE(stored.copiedFrom->siteId.value_or(QString()), catalogId);
        QCOMPARE(stored.ownDiveCount, 1);
    }

    // The dive editor's site-info button: an own site opens its editor, the catalogue's
    // site its page.
    void theDiveEditorOpensTheSite() {
        Journey j;
        QVERIFY2(j.startService(), j.why());
        tileservices::setServiceBases(j.service.baseUrl(), j.service.baseUrl());
        const QString email = QStringLiteral("siteinfo@example.org");
        const QString token = j.createAccount(email);
        QVERIFY2(!token.isEmpty(), j.why());
        const SiteCopyResult own = testing::await(j.api().copySite(token, catalogId, false));
        const QString diveId = j.createDive(token, 18, 45, {}, 3, own.site.id);
        QVERIFY2(!diveId.isEmpty(), j.why());
        QVERIFY2(j.launch(), j.why());
        QVERIFY2(j.signIn(email), j.why());
        QVERIFY2(j.openLogbook(), j.why());
        QVERIFY2(j.waitRow(diveId), j.why());

        // The own site: the editor.
        QVERIFY2(j.click(QStringLiteral("logbook-dive-") + diveId), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("edit-dive-page")), j.why());
        QVERIFY2(j.waitEditorLoaded(), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("dive-site-info")), j.why());
        // An icon beside the field, named by its tooltip.
        QCOMPARE(j.text(QStringLiteral("dive-site-info")), QString());
        QCOMPARE(j.find(QStringLiteral("dive-site-info"))->property("hint").toString(), l10n::t("editSite"));
        // The schools near the dive's site are looked up, not asked for a site with coordinates.
        QVERIFY2(j.waitFor([&] {
            return j.isShown(QStringLiteral("dive-nearby-schools-empty")) ||
                   j.isShown(QStringLiteral("dive-nearby-schools-chips"));
        }),
                 j.why());
        QVERIFY(!j.isShown(QStringLiteral("dive-nearby-schools-hint")));
        j.shoot(QStringLiteral("site-own-in-editor"));
        QVERIFY2(j.click(QStringLiteral("dive-site-info")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("edit-site-page")), j.why());
        QVERIFY2(j.waitFor([&] { return j.text(QStringLiteral("site-editor-name")) == QStringLiteral("Zeelandbrug"); }),
                 qPrintable(j.text(QStringLiteral("site-editor-name"))));
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("edit-site-page")), j.why());
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("edit-dive-page")), j.why());

        // A new dive from the catalogue's page: the button opens that page again, on top.
        QVERIFY2(j.click(QStringLiteral("logbook-tab-sites")), j.why());
        QVERIFY2(j.click(QStringLiteral("logbook-site-") + own.site.id), j.why());
        QVERIFY2(j.press(QStringLiteral("site-detail-copied-from")), j.why());
        QVERIFY2(j.waitShown(body(catalogId)), j.why());
        // Both pages have the button: the one on top is pressed.
        QQuickItem *newDive = j.findIn(body(catalogId), QStringLiteral("site-detail-new-dive"));
        QVERIFY(newDive);
        newDive->forceActiveFocus(Qt::TabFocusReason);
        j.key(Qt::Key_Space);
        QVERIFY2(j.waitShown(QStringLiteral("new-dive-page")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("dive-site-info")), j.why());
        // Once the editor has taken the site over, it names the catalogue's site.
        QVERIFY2(j.waitFor([&] {
            return j.find(QStringLiteral("dive-site-info"))->property("hint").toString() == l10n::t("diveMoreAboutSite");
        }),
                 qPrintable(j.find(QStringLiteral("dive-site-info"))->property("hint").toString()));
        QVERIFY2(j.click(QStringLiteral("dive-site-info")), j.why());
        QVERIFY2(j.waitFor([&] { return j.focusedKey() == QStringLiteral("site-detail-back"); }), qPrintable(j.focusedKey()));
        QVERIFY2(j.waitGone(QStringLiteral("site-detail-busy")), j.why());
        QCOMPARE(j.text(QStringLiteral("site-detail-title")), QStringLiteral("Zeelandbrug"));
    }

    // A catalogue's site may not be changed by the account, whatever the client sends.
    void theServiceRefusesChangesOfSitesNotOwned() {
        Journey j;
        QVERIFY2(j.startService(), j.why());
        const QString token = j.createAccount(QStringLiteral("refused@example.org"));
        SiteChanges changes;
        changes.name = QStringLiteral("Mine now");
        bool refused = false;
        try {
            (void)testing::await(j.api().patchSite(token, catalogId, changes));
        } catch (const ApiException &) {
            refused = true;
        }
        QVERIFY(refused);
        QCOMPARE(testing::await(j.api().getSite(token, catalogId)).name, QStringLiteral("Zeelandbrug"));
    }
};

PELARVINDE_TEST(SitePageJourney)
#include "tst_sitepage.moc"
