// A diver with free dives from three trips and a lone one: from the logbook she has them
// made into trips by their gaps, by keyboard, sees the result and undoes it.
#include "journey.h"

#include "api/httppelarvindeapi.h"
#include "features/logbook/logbookpagestate.h"
#include "l10n/uicopy.h"
#include "taskwait.h"
#include "testregistry.h"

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

        // The smart trips sit on the trips tab; a page without that tab yet runs the
        // button's action itself.
        if (j.find(QStringLiteral("logbook-tab-trips"))) {
            QVERIFY2(j.press(QStringLiteral("logbook-tab-trips")), j.why());
            QVERIFY2(j.press(QStringLiteral("logbook-trip-smart")), j.why());
        } else {
            smartLogbook(j)->openSmartTrip();
        }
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
};

PELARVINDE_TEST(SmartGroupingJourney)
#include "tst_smartgrouping.moc"
