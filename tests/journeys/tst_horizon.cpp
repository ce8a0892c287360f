// A diver plans ahead on the horizon: from the more sheet over the globe, a catalogue site
// found by the search goes on the wish list, a trip is planned, the site moves into it and
// is taken off again after the question; all by keyboard.
#include "journey.h"
#include "api/httppelarvindeapi.h"
#include "l10n/uicopy.h"
#include "taskwait.h"
#include "testregistry.h"

#include <QTest>

using journeys::Journey;
using l10n::t;

namespace {

HorizonBoard horizonJourneyBoard(Journey &j, const QString &token) {
    return testing::await(j.api().getHorizon(token));
}

} // namespace

class HorizonJourney : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aSiteIsWishedForPlannedAndRemoved() {
        Journey j;
        QVERIFY2(j.startService(), j.why());
        const QString email = QStringLiteral("horizon.diver@example.org");
        const QString token = j.createAccount(email);
        QVERIFY2(!token.isEmpty(), j.why());
        QVERIFY2(j.launch(QSize(1600, 1000)), j.why());
        QVERIFY2(j.signIn(email), j.why());
        j.acknowledgeMilestones();

        // The globe's species chip opens the species collection.
        QVERIFY2(j.press(QStringLiteral("layer-species")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("life-collection-page")), j.why());
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("life-collection-page")), j.why());

        QVERIFY2(j.press(QStringLiteral("nav-more")), j.why());
        QVERIFY2(j.press(QStringLiteral("more-horizon")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("horizon-empty-add")), j.why());
        QCOMPARE(j.text(QStringLiteral("horizon-header-line")), t("sitesYouWant"));
        j.shoot(QStringLiteral("horizon-empty"));

        // The search: typed, a pause, then the hit chosen with the arrow keys.
        QVERIFY2(j.press(QStringLiteral("horizon-empty-add")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("horizon-search-field")), j.why());
        QCOMPARE(j.focusedKey(), QStringLiteral("horizon-search-field"));
        j.typeText(QStringLiteral("Hilma"));
        j.passTime(220);
        QVERIFY2(j.waitShown(QStringLiteral("horizon-search-hit-cat-037")), j.why());
        j.shoot(QStringLiteral("horizon-search"));
        j.key(Qt::Key_Down);
        QCOMPARE(j.focusedKey(), QStringLiteral("horizon-search-hit-cat-037"));
        j.key(Qt::Key_Return);
        QVERIFY2(j.waitGone(QStringLiteral("horizon-search-dialog")), j.why());
        QVERIFY2(j.waitFor([&] { return horizonJourneyBoard(j, token).sites.size() == 1; }), j.why());
        const QString entry = horizonJourneyBoard(j, token).sites.first().id;
        const QString card = QStringLiteral("horizon-site-name-") + entry;
        QVERIFY2(j.waitShown(card), j.why());
        QCOMPARE(j.text(card), QStringLiteral("Bonaire Hilma Hooker"));
        QVERIFY2(j.waitShown(QStringLiteral("horizon-no-trip")), j.why());

        // A trip, named in its dialog.
        QVERIFY2(j.press(QStringLiteral("horizon-new-trip")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("horizon-name-field")), j.why());
        QCOMPARE(j.focusedKey(), QStringLiteral("horizon-name-field"));
        j.typeText(QStringLiteral("Bonaire 2027"));
        j.key(Qt::Key_Return);
        QVERIFY2(j.waitGone(QStringLiteral("horizon-name-dialog")), j.why());
        QVERIFY2(j.waitFor([&] { return horizonJourneyBoard(j, token).trips.size() == 1; }), j.why());
        const QString trip = horizonJourneyBoard(j, token).trips.first().id;
        QVERIFY2(j.waitShown(QStringLiteral("horizon-trip-title-") + trip), j.why());
        QCOMPARE(j.text(QStringLiteral("horizon-trip-title-") + trip), QStringLiteral("Bonaire 2027"));

        // The site moves into the trip through its actions and the trip picker.
        QVERIFY2(j.press(QStringLiteral("horizon-site-menu-") + entry), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("horizon-assign-") + entry), j.why());
        QCOMPARE(j.focusedKey(), QStringLiteral("horizon-assign-") + entry);
        j.key(Qt::Key_Return);
        QVERIFY2(j.waitShown(QStringLiteral("horizon-pick-trip-") + trip), j.why());
        QCOMPARE(j.focusedKey(), QStringLiteral("horizon-pick-trip-") + trip);
        j.key(Qt::Key_Return);
        QVERIFY2(j.waitGone(QStringLiteral("horizon-no-trip")), j.why());
        QCOMPARE(horizonJourneyBoard(j, token).sites.first().tripId.value_or(QString()), trip);
        QCOMPARE(j.text(QStringLiteral("horizon-trip-chip-") + trip + QStringLiteral("-0")),
                 t("nSitesPlain", {{QStringLiteral("count"), QStringLiteral("1")}}));
        QVERIFY2(j.press(QStringLiteral("horizon-trip-") + trip), j.why());
        QVERIFY2(j.waitShown(card), j.why());
        j.shoot(QStringLiteral("horizon-trip"));

        // Taken off the horizon, after the question.
        QVERIFY2(j.press(QStringLiteral("horizon-site-menu-") + entry), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("horizon-detach-") + entry), j.why());
        QVERIFY2(j.press(QStringLiteral("horizon-remove-") + entry), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("horizon-remove-confirm-body")), j.why());
        QCOMPARE(j.text(QStringLiteral("horizon-remove-confirm-body")),
                 t("siteLeavesHorizon", {{QStringLiteral("name"), QStringLiteral("Bonaire Hilma Hooker")}}));
        QCOMPARE(j.focusedKey(), QStringLiteral("horizon-remove-confirm-cancel"));
        QVERIFY2(j.press(QStringLiteral("horizon-remove-confirm-yes")), j.why());
        QVERIFY2(j.waitGone(card), j.why());
        QVERIFY(horizonJourneyBoard(j, token).sites.isEmpty());
        QCOMPARE(j.text(QStringLiteral("horizon-header-line")), t("sitesYouWant"));

        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("horizon-page")), j.why());
    }

};

PELARVINDE_TEST(HorizonJourney)
#include "tst_horizon.moc"
