// A diver with free dives from three trips and a lone one: from the logbook she has them
// made into trips by their gaps, by keyboard, sees the result and undoes it. In a narrow
// window she makes trips and categories of two clusters from the dives tab's tools menu,
// agrees to replace the category one dive had, and undoes that too.
#include "journey.h"

#include "api/catalogwrites.h"
#include "api/httppelarvindeapi.h"
#include "features/logbook/logbookpagestate.h"
#include "l10n/uicopy.h"
#include "taskwait.h"
#include "testregistry.h"

#include <QHash>
#include <QQuickItem>
#include <QTest>

using journeys::Journey;

namespace {

// The window's size: PELARVINDE_SHOTS_SIZE ("900x700") for screenshots at another size.
QSize smartWindowSize() {
    const QStringList parts = qEnvironmentVariable("PELARVINDE_SHOTS_SIZE").split(QLatin1Char('x'));
    if (parts.size() == 2 && parts[0].toInt() > 0 && parts[1].toInt() > 0)
        return QSize(parts[0].toInt(), parts[1].toInt());
    return QSize(1600, 1000);
}

LogbookPageState *smartLogbook(const Journey &j) {
    QQuickItem *page = j.find(QStringLiteral("logbook-page"));
    return page ? qobject_cast<LogbookPageState *>(page->property("state").value<QObject *>()) : nullptr;
}

// The page has the service's dives as they are now: none filed under a trip.
bool smartLogbookHasFreeDives(const Journey &j, int count) {
    LogbookPageState *logbook = smartLogbook(j);
    if (!logbook || logbook->loading() || logbook->dives().size() != count) return false;
    for (const DiveListItem &d : logbook->dives())
        if (d.tripId) return false;
    return true;
}

} // namespace

class SmartGroupingJourney : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void freeDivesBecomeTripsAndAreUndone() {
        Journey j;
        QVERIFY2(j.startService(), j.why());
        const QString diver = QStringLiteral("smart@example.org");
        const QString token = j.createAccount(diver);
        QVERIFY2(!token.isEmpty(), j.why());
        for (int daysAgo : {60, 41, 40, 26, 25, 11, 10})
            QVERIFY2(!j.createDive(token, 18, 45, {}, daysAgo).isEmpty(), j.why());

        QVERIFY2(j.launch(smartWindowSize()), j.why());
        QVERIFY2(j.signIn(diver), j.why());
        j.acknowledgeMilestones();
        QVERIFY2(j.openLogbook(), j.why());
        QVERIFY2(j.waitFor([&] { return smartLogbookHasFreeDives(j, 7); }), j.why());

        // The smart trips sit on the trips tab.
        QVERIFY2(j.press(QStringLiteral("logbook-tab-trips")), j.why());
        QVERIFY2(j.press(QStringLiteral("logbook-trip-smart")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("smart-trip-dialog")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("smart-trip-cluster-2")), j.why());
        QVERIFY(!j.find(QStringLiteral("smart-trip-cluster-3")));
        for (int i = 0; i < 3; ++i) QVERIFY2(j.press(QStringLiteral("smart-trip-cluster-%1").arg(i)), j.why());
        j.shoot(QStringLiteral("smart-trip"));
        j.key(Qt::Key_Return);
        QVERIFY2(j.waitGone(QStringLiteral("smart-trip-dialog")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("smart-apply-snackbar")), j.why());
        QCOMPARE(j.text(QStringLiteral("snack-bar-text")),
                 l10n::t("smartTripDone", {{QStringLiteral("count"), QStringLiteral("3")}}));
        QList<CatalogGroup> groups = testing::await(j.api().listCatalogGroups(token));
        QCOMPARE(groups.size(), 3);
        int filed = 0;
        for (const DiveListItem &d : j.dives(token))
            if (d.tripId) ++filed;
        QCOMPARE(filed, 6);
        j.shoot(QStringLiteral("smart-trip-done"));

        // The undo empties the trips and takes them away; the logbook follows.
        QVERIFY2(j.press(QStringLiteral("smart-apply-undo")), j.why());
        QVERIFY2(j.waitFor([&] {
                     for (const DiveListItem &d : j.dives(token))
                         if (d.tripId) return false;
                     return testing::await(j.api().listCatalogGroups(token)).isEmpty();
                 }),
                 j.why());
    }

    void freeDivesBecomeTripsAndCategoriesInANarrowWindow() {
        Journey j;
        QVERIFY2(j.startService(), j.why());
        const QString diver = QStringLiteral("smart.groups@example.org");
        const QString token = j.createAccount(diver);
        QVERIFY2(!token.isEmpty(), j.why());
        // Two clusters of two dives; one dive of the later one is filed as a wreck dive.
        QStringList ids;
        for (int daysAgo : {40, 39, 20, 19}) {
            ids << j.createDive(token, 18, 45, {}, daysAgo);
            QVERIFY2(!ids.last().isEmpty(), j.why());
        }
        NewCatalogGroup wrecks;
        wrecks.kind = QStringLiteral("category");
        wrecks.name = QStringLiteral("Wrecks");
        const CatalogGroup wreckCategory = testing::await(j.api().createCatalogGroup(token, wrecks));
        DivePatch filed;
        filed.categoryId = wreckCategory.id;
        (void)testing::await(j.api().patchDive(token, ids[3], filed));

        // Narrower than the logbook's compact width: the tools fold into one menu.
        QVERIFY2(j.launch(QSize(700, 900)), j.why());
        QVERIFY2(j.signIn(diver), j.why());
        j.acknowledgeMilestones();
        QVERIFY2(j.openLogbook(), j.why());
        QVERIFY2(j.waitFor([&] { return smartLogbookHasFreeDives(j, 4); }), j.why());
        QVERIFY(!j.isShown(QStringLiteral("logbook-smart-dive-group")));
        QVERIFY2(j.press(QStringLiteral("logbook-toolbar-more")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("logbook-smart-dive-group")), j.why());
        QCOMPARE(j.text(QStringLiteral("logbook-smart-dive-group")), l10n::t("smartDiveGroup"));
        QVERIFY2(j.waitShown(QStringLiteral("logbook-slideshow")), j.why());
        j.shoot(QStringLiteral("smart-dives-tools-menu"));
        QVERIFY2(j.press(QStringLiteral("logbook-smart-dive-group")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("smart-dive-group-dialog")), j.why());

        // Trips are on and categories off at first; the diver turns categories on.
        QVERIFY(j.find(QStringLiteral("smart-dive-group-create-trip"))->property("checked").toBool());
        QVERIFY(!j.find(QStringLiteral("smart-dive-group-create-category"))->property("checked").toBool());
        QVERIFY2(j.press(QStringLiteral("smart-dive-group-create-category")), j.why());
        QVERIFY(j.find(QStringLiteral("smart-dive-group-create-category"))->property("checked").toBool());
        QVERIFY2(j.waitShown(QStringLiteral("smart-dive-group-cluster-1")), j.why());
        QVERIFY(!j.find(QStringLiteral("smart-dive-group-cluster-2")));
        QVERIFY2(j.press(QStringLiteral("smart-dive-group-cluster-0")), j.why());
        QVERIFY2(j.press(QStringLiteral("smart-dive-group-cluster-1")), j.why());
        j.shoot(QStringLiteral("smart-dive-group"));
        j.key(Qt::Key_Return);

        // Asked first, then asked about the category the wreck dive loses.
        QVERIFY2(j.waitShown(QStringLiteral("smart-dive-group-confirm-dialog")), j.why());
        QVERIFY2(j.shownText(QStringLiteral("smart-dive-group-confirm-dialog"))
                     .contains(l10n::t("smartDiveGroupConfirmBody",
                                       {{QStringLiteral("count"), QStringLiteral("2")},
                                        {QStringLiteral("trip"), l10n::t("smartDiveGroupCreateTrip")},
                                        {QStringLiteral("category"), l10n::t("smartDiveGroupCreateCategory")}})),
                 qPrintable(j.shownText(QStringLiteral("smart-dive-group-confirm-dialog"))));
        j.shoot(QStringLiteral("smart-dive-group-confirm"));
        QVERIFY2(j.press(QStringLiteral("smart-dive-group-confirm-yes")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("smart-dive-group-replace-dialog")), j.why());
        const CopyArgs one{{QStringLiteral("count"), QStringLiteral("1")}};
        QVERIFY2(j.shownText(QStringLiteral("smart-dive-group-replace-dialog"))
                     .contains(l10n::t("smartDiveGroupReplaceTitle", one)),
                 qPrintable(j.shownText(QStringLiteral("smart-dive-group-replace-dialog"))));
        // Nothing is written before the answers.
        QCOMPARE(testing::await(j.api().listCatalogGroups(token)).size(), 1);
        QVERIFY2(j.press(QStringLiteral("smart-dive-group-replace-yes")), j.why());

        QVERIFY2(j.waitGone(QStringLiteral("smart-dive-group-dialog")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("smart-apply-snackbar")), j.why());
        QCOMPARE(j.text(QStringLiteral("snack-bar-text")),
                 l10n::t("smartDiveGroupDone", {{QStringLiteral("count"), QStringLiteral("4")}}));
        j.shoot(QStringLiteral("smart-dive-group-done"));
        // Each cluster's dives are in a new trip and a new category of the same name.
        QHash<QString, CatalogGroup> groups;
        for (const CatalogGroup &g : testing::await(j.api().listCatalogGroups(token))) groups.insert(g.id, g);
        QCOMPARE(groups.size(), 5);
        QHash<QString, QString> diveTrip;
        QHash<QString, QString> diveCategory;
        for (const DiveListItem &d : j.dives(token)) {
            QVERIFY(d.tripId && d.categoryId);
            diveTrip.insert(d.id, *d.tripId);
            diveCategory.insert(d.id, *d.categoryId);
            QCOMPARE(groups.value(*d.tripId).kind, QStringLiteral("trip"));
            QCOMPARE(groups.value(*d.categoryId).kind, QStringLiteral("category"));
            QCOMPARE(groups.value(*d.tripId).name, groups.value(*d.categoryId).name);
        }
        QCOMPARE(diveTrip.value(ids[0]), diveTrip.value(ids[1]));
        QCOMPARE(diveCategory.value(ids[2]), diveCategory.value(ids[3]));
        QVERIFY(diveTrip.value(ids[1]) != diveTrip.value(ids[2]));
        QVERIFY(diveCategory.value(ids[3]) != wreckCategory.id);

        // The undo takes the new groups away and gives the wreck dive its category back.
        QVERIFY2(j.press(QStringLiteral("smart-apply-undo")), j.why());
        QVERIFY2(j.waitFor([&] {
                     const QList<CatalogGroup> left = testing::await(j.api().listCatalogGroups(token));
                     return left.size() == 1 && left.first().id == wreckCategory.id;
                 }),
                 j.why());
        for (const DiveListItem &d : j.dives(token)) {
            QVERIFY(!d.tripId);
            QCOMPARE(d.categoryId, d.id == ids[3] ? std::optional<QString>(wreckCategory.id) : std::nullopt);
        }

        // On the trips tab the smart trips keep a button of their own; the menu holds the rest.
        QVERIFY2(j.press(QStringLiteral("logbook-tab-trips")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("logbook-trip-smart")), j.why());
        QVERIFY2(j.press(QStringLiteral("logbook-toolbar-more")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("logbook-slideshow")), j.why());
        QVERIFY(!j.isShown(QStringLiteral("logbook-smart-dive-group")));
        j.shoot(QStringLiteral("smart-trips-tools-menu"));
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("logbook-slideshow")), j.why());
        QVERIFY2(j.press(QStringLiteral("logbook-trip-smart")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("smart-trip-dialog")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("smart-trip-cluster-1")), j.why());
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("smart-trip-dialog")), j.why());
    }
};

PELARVINDE_TEST(SmartGroupingJourney)
#include "tst_smartgrouping.moc"
