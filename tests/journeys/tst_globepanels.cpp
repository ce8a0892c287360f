// The demo diver searches the globe with the keyboard alone: Ctrl+K opens the palette,
// a typed name lists the diver's site, Enter flies there and the selection panel shows
// it with the diver's dives; a dive opens in the editor and Escape comes back; the Shared
// tab shows what a buddy shares there; the schools nearby are adopted; a place found by
// name shows its card with the season of its area; a cluster on the globe opens its card
// with its members, one of which is chosen; the timeline chip shows the strip with a
// buddy's dive to heart. A notice that a suggested site was approved shows the site on
// the globe.
#include "journey.h"
#include "../localservice/storeddata.h"
#include "qmlharness.h"

#include "testregistry.h"
#include "widgets/map/tileservices.h"

#include <QDateTime>
#include <QFile>
#include <QQuickItem>
#include <QRegularExpression>
#include <QTest>

using journeys::Journey;

namespace {

// The shown cluster cells of the globe, those not drawn under another cell first.
QStringList panelsClusterCells(const Journey &j) {
    QList<QQuickItem *> all;
    for (const QString &key : j.shownKeys(QStringLiteral("site-cell-"))) {
        QQuickItem *item = j.shown(key);
        if (!item || key.endsWith(QLatin1String("-ring")) || key.endsWith(QLatin1String("-glow")) ||
            key.endsWith(QLatin1String("-badge")))
            continue;
        all << item;
    }
    QStringList free, under;
    for (QQuickItem *item : all) {
        if (item->property("pointBadge").toInt() <= 1) continue;
        const QPointF middle = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        bool covered = false;
        for (QQuickItem *other : all) {
            if (other == item || other->z() < item->z()) continue;
            const QPointF at = other->mapToScene(QPointF(other->width() / 2, other->height() / 2));
            if (QLineF(middle, at).length() < 40) covered = true;
        }
        (covered ? under : free) << item->objectName();
    }
    return free + under;
}

// Takes a panel tab by the keyboard: Shift+Tab until it has the focus, then Space. The tab
// must then lie inside the panel's visible area, however short the window.
bool takePanelTab(Journey &j, const QString &key) {
    for (int i = 0; i < 60 && j.focusedKey() != key; ++i)
        j.key(Qt::Key_Tab, Qt::ShiftModifier);
    if (j.focusedKey() != key) return false;
    j.wait(50);
    QQuickItem *tab = j.shown(key);
    QQuickItem *view = j.shown(QStringLiteral("selection-panel"));
    if (!tab || !view) return false;
    const QRectF inView = view->mapRectToScene(QRectF(0, 0, view->width(), view->height()));
    const QRectF at = tab->mapRectToScene(QRectF(0, 0, tab->width(), tab->height()));
    if (!inView.contains(at)) {
        qWarning() << key << "lies outside the panel:" << at << inView;
        return false;
    }
    j.key(Qt::Key_Space);
    return true;
}

} // namespace

class GlobePanelsJourney : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theDiverFindsASiteReadsThePanelAndOpensADive_data() {
        QTest::addColumn<QSize>("windowSize");
        QTest::newRow("large") << QSize(1600, 1000);
        QTest::newRow("small") << QSize(900, 700);
    }
    void theDiverFindsASiteReadsThePanelAndOpensADive() {
        QFETCH(QSize, windowSize);
        // The palette's list follows the arrows without its height chasing its own rows.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("Binding loop")));
        const QString sized = windowSize.width() < 1200 ? QStringLiteral("-small") : QString();
        Journey j;
        const QStringList lines = j.startDemoService();
        QVERIFY2(!lines.isEmpty(), j.why());
        QSize size = windowSize;
        if (const QStringList wh = qEnvironmentVariable("PELARVINDE_SHOT_SIZE").split(QLatin1Char('x')); wh.size() == 2)
            size = QSize(wh[0].toInt(), wh[1].toInt());
        QVERIFY2(j.launch(size), j.why());
        QVERIFY2(j.signIn(lines.value(0), lines.value(1)), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("globe-home")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("search-open")), j.why());
        QCOMPARE(j.text(QStringLiteral("search-shortcut-hint")), QStringLiteral("Ctrl+K"));

        // Ctrl+K: the palette with the discovery rows, the field focused.
        j.key(Qt::Key_K, Qt::ControlModifier);
        QVERIFY2(j.waitShown(QStringLiteral("search-palette")), j.why());
        QCOMPARE(j.focusedKey(), QStringLiteral("search-field"));
        QVERIFY2(j.waitFor([&] { return !j.shownKeys(QStringLiteral("search-hit-")).isEmpty(); }), j.why());
        j.typeText(QStringLiteral("Osse"));
        QVERIFY2(j.waitShown(QStringLiteral("search-hit-site-Den Osse")), j.why());
        j.wait(300);
        j.shoot(QStringLiteral("globe-search-palette") + sized);
        // Enter takes the first entry, the diver's own site in the strip.
        j.key(Qt::Key_Return);
        QVERIFY2(j.waitGone(QStringLiteral("search-palette")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("selection-panel")), j.why());
        QVERIFY2(j.waitFor([&] { return j.text(QStringLiteral("selection-title")) == QStringLiteral("Den Osse"); }),
                 qPrintable(j.text(QStringLiteral("selection-title"))));
        QVERIFY2(j.waitFor([&] { return !j.shownKeys(QStringLiteral("panel-dive-")).isEmpty(); }), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("panel-dives-heading")), j.why());
        // The schools nearby settle into a list or a note.
        QVERIFY2(j.waitFor([&] { return !j.shownKeys(QStringLiteral("nearby-operators-")).isEmpty() &&
                                        !j.isShown(QStringLiteral("nearby-operators-loading")); }),
                 j.why());
        qInfo() << "schools nearby:" << j.shownKeys(QStringLiteral("nearby-operators-"));
        j.wait(400);
        j.shoot(QStringLiteral("globe-panel-site") + sized);

        // Tab reaches a dive; Enter opens it in the editor, Escape comes back to the panel.
        const QString dive = j.shownKeys(QStringLiteral("panel-dive-")).first();
        bool reached = false;
        for (int i = 0; i < 40 && !reached; ++i) {
            j.key(Qt::Key_Tab);
            reached = j.focusedKey().startsWith(QLatin1String("panel-dive-"));
        }
        QVERIFY2(reached, qPrintable(j.focusedKey()));
        j.key(Qt::Key_Return);
        QVERIFY2(j.waitShown(QStringLiteral("edit-dive-page")), j.why());
        QVERIFY2(j.waitEditorLoaded(), j.why());
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("edit-dive-page")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("selection-panel")), j.why());
        QVERIFY(j.isShown(dive));

        // A school nearby goes into the logbook.
        if (j.isShown(QStringLiteral("nearby-operators-list"))) {
            const QStringList adopt = j.shownKeys(QStringLiteral("operator-adopt-"));
            if (!adopt.isEmpty()) {
                QVERIFY2(j.click(adopt.first()), j.why());
                QVERIFY2(j.waitGone(adopt.first()), j.why());
            }
        }

        // The Shared tab: what Lotte shares here.
        QVERIFY2(takePanelTab(j, QStringLiteral("panel-tab-buddies")), qPrintable(j.focusedKey()));
        QVERIFY2(j.waitFor([&] { QQuickItem *tab = j.shown(QStringLiteral("panel-tab-buddies"));
                                 return tab && tab->property("variant").toString() == QStringLiteral("filled"); }),
                 j.why());
        QVERIFY2(j.waitFor([&] { return !j.shownKeys(QStringLiteral("panel-dive-")).isEmpty() ||
                                        j.isShown(QStringLiteral("panel-shared-note")) ||
                                        j.isShown(QStringLiteral("shared-sites-list")); }),
                 j.why());
        // The Sites tab lists the sites nearby.
        QVERIFY2(takePanelTab(j, QStringLiteral("panel-tab-sites")), qPrintable(j.focusedKey()));
        QVERIFY2(j.waitShown(QStringLiteral("panel-sites")), j.why());
        QVERIFY2(takePanelTab(j, QStringLiteral("panel-tab-timeline")), qPrintable(j.focusedKey()));

        // Closing lets the selection go.
        QVERIFY2(j.click(QStringLiteral("selection-close")), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("selection-panel")), j.why());

        // A place by name: its card, the season of its area and the schools around it.
        j.key(Qt::Key_K, Qt::ControlModifier);
        QVERIFY2(j.waitShown(QStringLiteral("search-palette")), j.why());
        j.typeText(QStringLiteral("Zeeland"));
        QVERIFY2(j.waitShown(QStringLiteral("search-hit-place-Zeeland")), j.why());
        // The place lies below the diver's and the catalogue's sites: the arrows reach it,
        // and the list keeps the active row in view.
        bool active = false;
        for (int i = 0; i < 40 && !active; ++i) {
            j.key(Qt::Key_Down);
            QQuickItem *row = j.find(QStringLiteral("search-hit-place-Zeeland"));
            active = row && row->property("active").toBool();
        }
        QVERIFY(active);
        j.wait(100);
        {
            QQuickItem *row = j.find(QStringLiteral("search-hit-place-Zeeland"));
            QQuickItem *list = j.find(QStringLiteral("search-results-list"));
            QVERIFY(row && list);
            const QRectF inList = row->mapRectToItem(list, QRectF(0, 0, row->width(), row->height()));
            QVERIFY2(inList.top() >= -1 && inList.bottom() <= list->height() + 1,
                     qPrintable(QStringLiteral("%1..%2 of %3").arg(inList.top()).arg(inList.bottom()).arg(list->height())));
        }
        j.key(Qt::Key_Return);
        QVERIFY2(j.waitGone(QStringLiteral("search-palette")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("selection-area-subtitle")), j.why());
        QVERIFY(!j.text(QStringLiteral("selection-area-subtitle")).isEmpty());
        QCOMPARE(j.text(QStringLiteral("selection-area-title")), QStringLiteral("Zeeland"));
        QVERIFY2(j.waitShown(QStringLiteral("area-season")), j.why());
        QVERIFY2(j.waitFor([&] { return j.isShown(QStringLiteral("area-season-chart")) ||
                                        j.isShown(QStringLiteral("area-season-empty")); }),
                 j.why());
        // The demo diver dived there: the chart, with their dives by month.
        QVERIFY2(j.waitShown(QStringLiteral("area-season-chart")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("area-season-dives")), j.why());
        j.wait(400);
        j.shoot(QStringLiteral("globe-panel-place") + sized);
        QVERIFY2(takePanelTab(j, QStringLiteral("panel-tab-sites")), qPrintable(j.focusedKey()));
        QVERIFY2(j.waitFor([&] { return !j.shownKeys(QStringLiteral("nearby-operators-")).isEmpty() &&
                                        !j.isShown(QStringLiteral("nearby-operators-loading")); }),
                 j.why());
        QVERIFY2(takePanelTab(j, QStringLiteral("panel-tab-timeline")), qPrintable(j.focusedKey()));
        QVERIFY2(j.click(QStringLiteral("selection-close")), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("selection-panel")), j.why());

        // A cluster on the globe: the globe moves closer, the card lists its members, and
        // one of them is chosen.
        QVERIFY2(j.press(QStringLiteral("zoom-reset")), j.why());
        QVERIFY2(j.waitFor([&] { return !j.isShown(QStringLiteral("globe-flat-map")); }), j.why());
        QString cluster;
        QVERIFY2(j.waitFor([&] {
                     const QStringList found = panelsClusterCells(j);
                     if (!found.isEmpty()) cluster = found.first();
                     return !cluster.isEmpty();
                 }),
                 qPrintable(j.shownKeys(QStringLiteral("site-cell-")).join(QLatin1Char(' '))));
        QVERIFY2(j.click(cluster), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("selection-cluster-card")), j.why());
        QVERIFY(!j.text(QStringLiteral("selection-area-subtitle")).isEmpty());
        QVERIFY2(j.waitShown(QStringLiteral("cluster-member-list")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("area-season")), j.why());
        QVERIFY(!j.text(QStringLiteral("panel-dives-note")).isEmpty());
        j.wait(400);
        j.shoot(QStringLiteral("globe-panel-cluster") + sized);
        const QStringList members = j.shownKeys(QStringLiteral("cluster-member-list-"));
        QVERIFY2(!members.isEmpty(), qPrintable(j.shownKeys(QStringLiteral("cluster-")).join(QLatin1Char(' '))));
        QVERIFY2(j.click(members.first()), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("selection-site-card")), j.why());
        QVERIFY(!j.isShown(QStringLiteral("area-season")));
        QVERIFY2(j.click(QStringLiteral("selection-close")), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("selection-panel")), j.why());

        // The timeline: the diver's dives and what buddies shared. A small window folds it
        // under the chips' "more".
        if (!j.isShown(QStringLiteral("layer-timeline")) && j.isShown(QStringLiteral("globe-layer-more")))
            QVERIFY2(j.press(QStringLiteral("globe-layer-more")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("layer-timeline")), j.why());
        QVERIFY2(j.press(QStringLiteral("layer-timeline")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("globe-timeline")), j.why());
        QVERIFY2(j.waitFor([&] { return !j.shownKeys(QStringLiteral("timeline-item-")).isEmpty(); }), j.why());
        const QStringList hearts = j.shownKeys(QStringLiteral("timeline-heart-buddy-dive-"));
        if (!hearts.isEmpty()) {
            QQuickItem *heart = j.find(hearts.first());
            QVERIFY(heart->isEnabled());
            QVERIFY2(j.press(hearts.first()), j.why());
            QVERIFY2(j.waitFor([&] { return heart->property("iconName").toString() == QLatin1String("heartFilled"); }),
                     j.why());
        }
        j.wait(400);
        j.shoot(QStringLiteral("globe-timeline") + sized);
    }

    // The service hands its own pictures over only with the session: the timeline's cards
    // fetch them through the client, and a wish-list site's cell shows its photo.
    void theTimelinesCardsShowTheServicesPhotos() {
        Journey j;
        const QStringList lines = j.startDemoService();
        QVERIFY2(!lines.isEmpty(), j.why());
        QVERIFY2(j.launch(QSize(1600, 1000)), j.why());
        QVERIFY2(j.signIn(lines.value(0), lines.value(1)), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("globe-home")), j.why());
        if (j.isShown(QStringLiteral("notice-dismiss"))) QVERIFY2(j.press(QStringLiteral("notice-dismiss")), j.why());
        QVERIFY2(j.waitFor([&] {
                     for (const QString &key : j.shownKeys(QStringLiteral("site-cell-"))) {
                         QQuickItem *cell = j.shown(key);
                         if (!cell || !cell->property("pointPhoto").toString().contains(QLatin1String("/content")))
                             continue;
                         QQuickItem *ring = testing::findKeyedItem(cell, QStringLiteral("site-cell-ring"));
                         if (ring && ring->property("status").toInt() == 1) return true;
                     }
                     return false;
                 }),
                 qPrintable(j.shownKeys(QStringLiteral("site-cell-")).join(QLatin1Char(' '))));
        // The timeline's cards of the diver's dives show their photos.
        if (!j.isShown(QStringLiteral("layer-timeline")) && j.isShown(QStringLiteral("globe-layer-more")))
            QVERIFY2(j.press(QStringLiteral("globe-layer-more")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("layer-timeline")), j.why());
        QVERIFY2(j.press(QStringLiteral("layer-timeline")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("globe-timeline")), j.why());
        QStringList pictured;
        QVERIFY2(j.waitFor([&] {
                     pictured.clear();
                     for (const QString &key : j.shownKeys(QStringLiteral("timeline-item-")))
                         if (QQuickItem *card = j.shown(key);
                             card && card->property("imageUrl").toString().contains(QLatin1String("/media/")))
                             pictured << key;
                     return !pictured.isEmpty();
                 }),
                 qPrintable(j.shownKeys(QStringLiteral("timeline-item-")).join(QLatin1Char(' '))));
        QVERIFY2(j.waitFor([&] {
                     QQuickItem *photo = j.findIn(pictured.first(), QStringLiteral("timeline-photo"));
                     return photo && photo->property("hasPhoto").toBool();
                 }),
                 qPrintable(pictured.first()));
    }

    // The catalogue took a site the diver suggested: the notice's button flies the globe
    // there and the selection panel shows the site.
    void anApprovedSuggestionShowsItsSiteOnTheGlobe() {
        Journey j;
        const QStringList lines = j.startDemoService();
        QVERIFY2(!lines.isEmpty(), j.why());
        // Only the service's moderators raise it: written while the service is stopped.
        j.stopService();
        {
            testing::StoredData stored(j.service.dataDir());
            const QVariantList user = stored.column(QStringLiteral("SELECT id FROM users WHERE email = ?"), {lines.value(0)});
            QCOMPARE(user.size(), 1);
            QVERIFY(stored.exec(QStringLiteral("INSERT INTO notifications (id, user_id, kind, title, body, payload, created_at)"
                                               " VALUES ('approved-1', ?, 'site_suggestion_approved', 'Suggestion approved',"
                                               " 'Shark and Yolanda Reef is in the catalogue now', ?, ?)"),
                                {user.first(),
                                 QStringLiteral(R"({"catalog_site_id":"cat-005","name":"Shark and Yolanda Reef",)"
                                                R"("latitude":27.733,"longitude":34.258})"),
                                 QDateTime::currentMSecsSinceEpoch() + 60'000}));
        }
        QVERIFY2(j.restartService(), j.why());
        QVERIFY2(j.launch(QSize(1600, 1000)), j.why());
        QVERIFY2(j.signIn(lines.value(0), lines.value(1)), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("globe-home")), j.why());
        // The newest notice comes first on the banner.
        QVERIFY2(j.waitShown(QStringLiteral("notice-open-site")), j.why());
        QCOMPARE(j.text(QStringLiteral("notice-title")), QStringLiteral("Suggestion approved"));
        QVERIFY2(j.press(QStringLiteral("notice-open-site")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("selection-panel")), j.why());
        QVERIFY2(j.waitFor([&] { return j.text(QStringLiteral("selection-title")) == QStringLiteral("Shark and Yolanda Reef"); }),
                 qPrintable(j.text(QStringLiteral("selection-title"))));
        QVERIFY2(j.waitGone(QStringLiteral("notice-open-site")), j.why());
        const QVariantList read = [&] {
            j.stopService();
            testing::StoredData stored(j.service.dataDir());
            return stored.column(QStringLiteral("SELECT read_at IS NOT NULL FROM notifications WHERE id = 'approved-1'"));
        }();
        QCOMPARE(read, QVariantList{1});
    }
};

PELARVINDE_TEST(GlobePanelsJourney)
#include "tst_globepanels.moc"
