// A diver plans ahead on the horizon: from the more sheet over the globe, a catalogue site
// found by the search goes on the wish list, a trip is planned, the site moves into it and
// is taken off again after the question; all by keyboard. In a small window: the empty
// horizon and its search, then a board with what the diver keeps with its trips and sites.
#include "../mediaviews/viewrig.h"
#include "journey.h"
#include "api/httppelarvindeapi.h"
#include "l10n/uicopy.h"
#include "taskwait.h"
#include "testregistry.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <nlohmann/json.hpp>

using journeys::Journey;
using l10n::t;

namespace {

HorizonBoard horizonJourneyBoard(Journey &j, const QString &token) {
    return testing::await(j.api().getHorizon(token));
}

// A copy of the catalogue's Zeelandbrug in the account's logbook, with a dive there that
// saw the given species.
QString horizonJourneyZeelandDive(Journey &j, const QString &token, const QStringList &taxa) {
    const testing::RawAnswer copy = testing::rawRequest(
        "POST", QUrl(j.service.baseUrl() + QStringLiteral("/sites/cat-zeelandbrug/copy")), "{}", testing::bearer(token));
    const auto site = nlohmann::json::parse(copy.body.constBegin(), copy.body.constEnd(), nullptr, false);
    const QString siteId = QString::fromStdString(site.is_object() ? site.value("id", std::string()) : std::string());
    const QString dive = j.createDive(token, 14, 45, {}, 3, siteId);
    for (const QString &taxon : taxa)
        testing::rawRequest("POST", QUrl(j.service.baseUrl() + QStringLiteral("/dives/") + dive + QStringLiteral("/sightings")),
                            QStringLiteral(R"({"taxon_id":"%1"})").arg(taxon).toUtf8(), testing::bearer(token));
    return siteId;
}

// What the client never sends (a note, a mark, a season, a year), written as another of
// the diver's clients would.
bool horizonJourneyPatch(Journey &j, const QString &token, const QString &path, const QByteArray &body) {
    return testing::rawRequest("PATCH", QUrl(j.service.baseUrl() + path), body, testing::bearer(token)).status == 200;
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
        // The diver and another both dived at their copies of the catalogue's Zeelandbrug;
        // the other saw a cuttlefish there too.
        const QString zeeland = horizonJourneyZeelandDive(j, token, {QStringLiteral("t-chelonia-mydas")});
        QVERIFY(!zeeland.isEmpty());
        const QString other = j.createAccount(QStringLiteral("horizon.other@example.org"));
        QVERIFY(!horizonJourneyZeelandDive(j, other, {QStringLiteral("t-chelonia-mydas"), QStringLiteral("t-sepia-officinalis")})
                     .isEmpty());
        QVERIFY2(j.launch(QSize(1600, 1000)), j.why());
        QVERIFY2(j.signIn(email), j.why());
        j.acknowledgeMilestones();

        // The globe's species chip opens the species collection, whose site lists what was
        // seen there and is not in the diver's log yet. A compact window folds it behind a
        // chip of its own.
        QVERIFY(j.waitFor([&] {
            return j.isShown(QStringLiteral("layer-species")) ||
                   j.isShown(QStringLiteral("globe-layer-more"));
        }));
        if (!j.isShown(QStringLiteral("layer-species")))
            QVERIFY2(j.press(QStringLiteral("globe-layer-more")), j.why());
        QVERIFY2(j.press(QStringLiteral("layer-species")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("life-collection-page")), j.why());
        QVERIFY2(j.press(QStringLiteral("life-collection-tab-1")), j.why());
        QVERIFY2(j.press(QStringLiteral("life-collection-site-toggle-") + zeeland), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("life-collection-missing-toggle-") + zeeland), j.why());
        QVERIFY(j.text(QStringLiteral("life-collection-site-subtitle-") + zeeland).endsWith(QStringLiteral("1 of 2")));
        QCOMPARE(j.text(QStringLiteral("life-collection-missing-toggle-") + zeeland), QStringLiteral("Not seen yet (1)"));
        QVERIFY2(j.press(QStringLiteral("life-collection-missing-toggle-") + zeeland), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("life-collection-taxon-t-sepia-officinalis")), j.why());
        j.shoot(QStringLiteral("life-missing"));
        // The species' card opens over the collection on an opaque card, as the collection
        // itself does, and Escape goes back to the collection.
        QVERIFY2(j.press(QStringLiteral("life-collection-taxon-t-sepia-officinalis")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("taxon-card-page")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("taxon-card-name")), j.why());
        j.shoot(QStringLiteral("life-taxon-card"));
        for (const char *panel : {"taxon-card-bevel", "life-collection-bevel"}) {
            QQuickItem *glass = j.find(QString::fromLatin1(panel));
            QVERIFY2(glass, panel);
            QCOMPARE(glass->property("color").value<QColor>().alpha(), 255);
        }
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("taxon-card-page")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("life-collection-page")), j.why());
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("life-collection-page")), j.why());

        QVERIFY2(j.openMore(), j.why());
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
        // The trip's strip ends with its own add button, which searches for a site of this trip.
        QVERIFY2(j.waitShown(QStringLiteral("horizon-trip-add-") + trip), j.why());
        j.shoot(QStringLiteral("horizon-trip"));
        QVERIFY2(j.press(QStringLiteral("horizon-trip-add-") + trip), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("horizon-search-field")), j.why());
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("horizon-search-dialog")), j.why());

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

    // In a small window: the empty horizon and its search; then a board whose trip has a
    // season, a year and a site with a photo, and whose loose site has a note and a mark;
    // the cards view, a card's long press, and a trip's school chosen, made new and cleared.
    void theCardsViewLongPressAndSchoolsInASmallWindow() {
        Journey j;
        QVERIFY2(j.startService(), j.why());
        const QString email = QStringLiteral("horizon.small@example.org");
        const QString token = j.createAccount(email);
        QVERIFY2(!token.isEmpty(), j.why());
        QVERIFY2(j.launch(QSize(900, 700)), j.why());
        QVERIFY2(j.signIn(email), j.why());
        j.acknowledgeMilestones();
        const auto openHorizon = [&j] { return j.openMore() && j.press(QStringLiteral("more-horizon")); };

        // Nothing planned yet: the empty state, and its search cancelled sends nothing.
        QVERIFY2(openHorizon(), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("horizon-empty-add")), j.why());
        j.shoot(QStringLiteral("horizon-empty-small"));
        QVERIFY2(j.press(QStringLiteral("horizon-empty-add")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("horizon-search-field")), j.why());
        j.typeText(QStringLiteral("Hilma"));
        j.passTime(220);
        QVERIFY2(j.waitShown(QStringLiteral("horizon-search-hit-cat-037")), j.why());
        j.shoot(QStringLiteral("horizon-search-small"));
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("horizon-search-dialog")), j.why());
        QVERIFY(j.isShown(QStringLiteral("horizon-empty-add")));
        QVERIFY(horizonJourneyBoard(j, token).sites.isEmpty());
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("horizon-page")), j.why());

        // The board: a catalogue site and the diver's own site with its photo (uploaded as
        // the site editor does) in a trip, and a site without a trip.
        const QString trip = testing::await(j.api().createHorizonTrip(token, QStringLiteral("Belize 2028"))).trips.value(0).id;
        QVERIFY(!trip.isEmpty());
        QVERIFY(horizonJourneyPatch(j, token, QStringLiteral("/me/horizon/trips/") + trip,
                                    R"({"season_note":"April to June","target_year":2028})"));
        testing::await(j.api().addHorizonSite(token, QStringLiteral("cat-001"), trip));
        const QString reef = j.createSite(token, QStringLiteral("House reef"));
        QVERIFY2(!reef.isEmpty(), j.why());
        QVERIFY(!testing::await(j.api().uploadEntityMedia(token, testing::pngBytes(320, 200), QStringLiteral("image/png"), reef,
                                                          QStringLiteral("site"), QStringLiteral("reef.png"), {}))
                     .isEmpty());
        testing::await(j.api().addHorizonSite(token, reef, trip));
        const HorizonBoard seeded = testing::await(j.api().addHorizonSite(token, QStringLiteral("cat-004")));
        QCOMPARE(seeded.sites.size(), 3);
        QString planned, loose, own;
        for (const HorizonSiteView &site : seeded.sites)
            (site.siteId == reef ? own : site.tripId ? planned : loose) = site.id;
        QVERIFY(horizonJourneyPatch(j, token, QStringLiteral("/me/horizon/sites/") + loose,
                                    R"({"note":"Whale sharks in March","priority":true})"));
        DiveSchool school;
        school.id = QStringLiteral("new");
        school.name = QStringLiteral("Blue Bay Divers");
        const QString schoolId = testing::await(j.api().createDiveSchool(token, school)).id;

        QVERIFY2(openHorizon(), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("horizon-trip-title-") + trip), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("horizon-site-name-") + loose), j.why());
        // The trip's chips carry its count, year and season; its banner its site's photo.
        const QString chip = QStringLiteral("horizon-trip-chip-") + trip + QStringLiteral("-");
        QCOMPARE(j.text(chip + QStringLiteral("0")), t("nSitesPlain", {{QStringLiteral("count"), QStringLiteral("2")}}));
        QCOMPARE(j.text(chip + QStringLiteral("1")), QStringLiteral("2028"));
        QCOMPARE(j.text(chip + QStringLiteral("2")), QStringLiteral("April to June"));
        QVERIFY2(j.waitFor([&] {
            QQuickItem *banner = j.find(QStringLiteral("horizon-trip-photo-") + trip + QStringLiteral("-0"));
            return banner && banner->property("hasPhoto").toBool();
        }),
                 "the trip's banner shows no photo");
        QVERIFY(!j.find(QStringLiteral("horizon-trip-photo-") + trip + QStringLiteral("-1")));
        // The loose site: its note and its star.
        QCOMPARE(j.text(QStringLiteral("horizon-site-note-") + loose), QStringLiteral("Whale sharks in March"));
        QVERIFY(j.isShown(QStringLiteral("horizon-site-star-") + loose));
        j.shoot(QStringLiteral("horizon-trips-small"));

        // The cards view lists both sites, the planned one too.
        QVERIFY2(j.press(QStringLiteral("horizon-view-cards")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("horizon-cards")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("horizon-site-name-") + planned), j.why());
        QVERIFY(j.isShown(QStringLiteral("horizon-site-name-") + loose));
        QVERIFY(!j.isShown(QStringLiteral("horizon-trip-title-") + trip));
        // The own site's card shows its photo; the catalogue site's its placeholder.
        const auto showsPhoto = [&j](const QString &entry) {
            QQuickItem *photo = j.find(QStringLiteral("horizon-site-photo-") + entry);
            return photo && photo->property("hasPhoto").toBool();
        };
        QVERIFY2(j.waitFor([&] { return showsPhoto(own); }), "the own site's card shows no photo");
        QVERIFY(!showsPhoto(planned));
        QVERIFY(!j.isShown(QStringLiteral("horizon-site-star-") + planned));
        j.shoot(QStringLiteral("horizon-cards-small"));

        // A long press on a card opens its actions.
        QQuickItem *card = j.shown(QStringLiteral("horizon-site-") + loose);
        QVERIFY(card);
        const QPoint middle = card->mapToScene(QPointF(card->width() / 2, card->height() / 3)).toPoint();
        QTest::mousePress(j.window(), Qt::LeftButton, {}, middle);
        j.wait(1'200);
        QTest::mouseRelease(j.window(), Qt::LeftButton, {}, middle);
        QVERIFY2(j.waitShown(QStringLiteral("horizon-assign-") + loose), j.why());
        QVERIFY(j.isShown(QStringLiteral("horizon-remove-") + loose));
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("horizon-assign-") + loose), j.why());
        QVERIFY(j.isShown(QStringLiteral("horizon-cards")));

        // Back on the trips, the trip's school is chosen from the diver's schools.
        QVERIFY2(j.press(QStringLiteral("horizon-view-trips")), j.why());
        QVERIFY2(j.press(QStringLiteral("horizon-trip-") + trip), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("horizon-trip-school-") + trip), j.why());
        QCOMPARE(j.text(QStringLiteral("horizon-trip-school-") + trip), t("linkSchool"));
        QVERIFY2(j.press(QStringLiteral("horizon-trip-school-") + trip), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("horizon-pick-school-") + schoolId), j.why());
        QVERIFY2(j.click(QStringLiteral("horizon-pick-school-") + schoolId), j.why());
        QVERIFY2(j.waitFor([&] { return j.text(QStringLiteral("horizon-trip-school-") + trip) ==
                                        QStringLiteral("Blue Bay Divers"); }),
                 qPrintable(j.text(QStringLiteral("horizon-trip-school-") + trip)));
        QCOMPARE(horizonJourneyBoard(j, token).trips.value(0).operatorId.value_or(QString()), schoolId);
        j.shoot(QStringLiteral("horizon-school-small"));

        // A new school, named in its dialog, goes onto the trip.
        QVERIFY2(j.press(QStringLiteral("horizon-trip-school-") + trip), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("horizon-pick-school-new")), j.why());
        QVERIFY2(j.click(QStringLiteral("horizon-pick-school-new")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("horizon-name-field")), j.why());
        QCOMPARE(j.focusedKey(), QStringLiteral("horizon-name-field"));
        j.typeText(QStringLiteral("Reef School"));
        j.key(Qt::Key_Return);
        QVERIFY2(j.waitFor([&] { return j.text(QStringLiteral("horizon-trip-school-") + trip) ==
                                        QStringLiteral("Reef School"); }),
                 qPrintable(j.text(QStringLiteral("horizon-trip-school-") + trip)));
        QVERIFY(horizonJourneyBoard(j, token).trips.value(0).operatorId.value_or(schoolId) != schoolId);

        // Cleared again.
        QVERIFY2(j.press(QStringLiteral("horizon-trip-school-clear-") + trip), j.why());
        QVERIFY2(j.waitFor([&] { return j.text(QStringLiteral("horizon-trip-school-") + trip) == t("linkSchool"); }),
                 qPrintable(j.text(QStringLiteral("horizon-trip-school-") + trip)));
        QVERIFY(!horizonJourneyBoard(j, token).trips.value(0).operatorId);
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("horizon-page")), j.why());
    }
};

PELARVINDE_TEST(HorizonJourney)
#include "tst_horizon.moc"
