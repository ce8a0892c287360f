// A diver makes a slideshow from the more sheet: picks the dives, goes on to the shots,
// makes a public link that follows a change, leaves and finds the link again, withdraws it,
// and plays the slides with the keyboard. From a trip's dossier the slideshow goes straight
// to the shots of the trip's dives.
#include "journey.h"

#include "api/catalogwrites.h"
#include "api/httppelarvindeapi.h"
#include "l10n/uicopy.h"
#include "taskwait.h"
#include "testregistry.h"
#include "widgets/map/tileservices.h"

#include <QBuffer>
#include <QEventLoop>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQuickItem>
#include <QTest>
#include <QTimer>
#include <nlohmann/json.hpp>

using journeys::Journey;

namespace {

// Walks a diver through the slideshow pages of the running app and checks what is shown against
// what the service holds. Each test builds its own Journey in a fixed order: start the service,
// point the tile bases at it, seed accounts, dives and photos through the API, then launch the
// window and sign in. From there the tests act by item key, reading shown text and item
// properties, and ask the API or the public address when the page alone proves too little. The
// helpers in this namespace supply the window size, the photos and the signed-out view of a link.
QSize slideshowWindowSize() {
    // A value of 900x700 gives 900 by 700. An unset variable splits into one part, and toInt turns
    // a part that is no number into 0, so both end at the size below.
    const QStringList parts = qEnvironmentVariable("PELARVINDE_SHOTS_SIZE").split(QLatin1Char('x'));
    if (parts.size() == 2 && parts[0].toInt() > 0 && parts[1].toInt() > 0)
        return QSize(parts[0].toInt(), parts[1].toInt());
    return QSize(1600, 1000);
}

// Paints one flat colour and encodes it in memory, so the tests need no image file. The hue is
// what tells two photos apart, and QColor takes 0 to 359 for it.
QByteArray slideshowJourneyPhoto(int hue) {
    QImage image(320, 200, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(hue, 160, 210));
    QByteArray bytes;
    // The buffer writes straight into bytes, which is therefore complete as soon as save returns.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

// Blocks until the upload has been answered. A throw from the upload becomes false, so the
// caller's QVERIFY fails at its own line instead of the exception leaving the test slot.
bool slideshowAddPhoto(Journey &j, const QString &token, const QString &diveId, int hue) {
    try {
        testing::await(j.api().uploadDiveMedia(token, slideshowJourneyPhoto(hue), QStringLiteral("image/jpeg"), diveId,
                                               QStringLiteral("reef.jpg"), std::nullopt, WriteRoute::direct));
        return true;
    } catch (...) {
        return false;
    }
}

// What anyone holding the address reads, without signing in.
nlohmann::ordered_json slideshowPublicAnswer(const QString &url, int *status) {
    // A manager of its own, and a request without a token, keep the diver's session out of this
    // answer.
    QNetworkAccessManager network;
    QNetworkReply *reply = network.get(QNetworkRequest(QUrl(url)));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Ends the loop after ten seconds if no answer comes. The status attribute is then unset and
    // reads as 0, which no check can mistake for a 404. The loop is the timer's context, so a late
    // timer does nothing once the loop is gone.
    QTimer::singleShot(10'000, &loop, &QEventLoop::quit);
    loop.exec();
    *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->readAll();
    reply->deleteLater();
    // With exceptions turned off, a body that is not JSON gives a discarded value instead of a
    // throw. That lets the withdrawn link be asked for its status alone, but a caller that looks
    // up a key needs a JSON object here.
    return nlohmann::ordered_json::parse(body.toStdString(), nullptr, false);
}

} // namespace

// Holds no fields: each slot makes its own service and accounts, so no slot builds on what another
// has seeded.
class SlideshowJourney : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The seeded photos decide the numbers checked below: two on the first dive, one on the
    // second, none on the third. One shot for each of the two picked dives makes 2 slides, and
    // adding the first dive's other photo makes 3.
    void fromTheMoreSheetToThePlayer() {
        Journey j;
        QVERIFY2(j.startService(), j.why());
        // The base address exists only once the service has started, and the map needs it before
        // the window opens.
        tileservices::setServiceBases(j.service.baseUrl(), j.service.baseUrl());
        const QString email = QStringLiteral("slides.diver@example.org");
        const QString token = j.createAccount(email);
        QVERIFY2(!token.isEmpty(), j.why());
        const QString site = j.createSite(token, QStringLiteral("Blue Hole"));
        // The depth is not a whole number on purpose of the check in the player, where 18.04 has
        // to read as 18 m.
        const QString first = j.createDive(token, 18.04, 42, {}, 3, site);
        const QString second = j.createDive(token, 24.5, 38, {}, 2);
        const QString bare = j.createDive(token, 9, 30, {}, 1);
        QVERIFY2(!first.isEmpty() && !second.isEmpty() && !bare.isEmpty(), j.why());
        QVERIFY(slideshowAddPhoto(j, token, first, 190));
        QVERIFY(slideshowAddPhoto(j, token, first, 20));
        QVERIFY(slideshowAddPhoto(j, token, second, 120));
        QVERIFY2(j.launch(slideshowWindowSize()), j.why());
        QVERIFY2(j.signIn(email), j.why());
        j.acknowledgeMilestones();

        // The narrow shell's more sheet opens from the top bar.
        QVERIFY2(j.openMore(Journey::By::Mouse), j.why());
        QVERIFY2(j.press(QStringLiteral("more-slideshow")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("slideshow-wizard-page")), j.why());
        // The dive without photos is waited for, as the wizard lists such dives too.
        QVERIFY2(j.waitShown(QStringLiteral("slideshow-select-dive-") + bare), j.why());
        // Every facet chip names its entry.
        QStringList facets = j.shownKeys(QStringLiteral("slideshow-pick-"));
        // The prefix finds each chip and also its label, whose key ends in -label. Only the chips
        // stay, and each label is then looked up from its chip.
        facets.removeIf([](const QString &key) { return key.endsWith(QLatin1String("-label")); });
        // Without this check an empty list would let the loop pass without testing a chip.
        QVERIFY(!facets.isEmpty());
        for (const QString &facet : std::as_const(facets))
            QVERIFY2(!j.text(facet + QStringLiteral("-label")).isEmpty(), qPrintable(facet));
        // Coming from the more sheet, no dive is picked beforehand. The text is matched by
        // contains, so 10 dives would match as well; with three seeded dives that cannot happen.
        QVERIFY2(j.text(QStringLiteral("slideshow-summary")).contains(QStringLiteral("0 dives")),
                 qPrintable(j.text(QStringLiteral("slideshow-summary"))));
        // Nothing picked yet: the next button says so.
        QVERIFY2(j.press(QStringLiteral("slideshow-shots")), j.why());
        QVERIFY2(j.waitFor([&] { return j.text(QStringLiteral("snack-bar-text")) == l10n::t("slideshowEmpty"); }),
                 qPrintable(j.text(QStringLiteral("snack-bar-text"))));
        // These presses also show that the refused step left the diver on the wizard.
        QVERIFY2(j.press(QStringLiteral("slideshow-select-dive-") + first), j.why());
        QVERIFY2(j.press(QStringLiteral("slideshow-select-dive-") + second), j.why());
        QVERIFY2(j.waitFor([&] { return j.text(QStringLiteral("slideshow-summary")).contains(QStringLiteral("2 dives")); }),
                 qPrintable(j.text(QStringLiteral("slideshow-summary"))));
        j.shoot(QStringLiteral("slideshow-wizard"));

        QVERIFY2(j.press(QStringLiteral("slideshow-shots")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("slideshow-shots-page"), 30'000), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("slideshow-dive-block-") + first), j.why());
        // Two blocks for two picked dives: the third dive, left unpicked, has none.
        QCOMPARE(j.shownKeys(QStringLiteral("slideshow-dive-block-")).size(), 2);
        // The count is 2 although the picked dives have three photos, so one photo of the first
        // dive starts out unpicked.
        QCOMPARE(j.text(QStringLiteral("slideshow-cap")), l10n::t("slideshowCap", {{"count", "2"}, {"max", "40"}}));
        j.shoot(QStringLiteral("slideshow-shots"));

        // The public link: made once, following a change of the shots.
        QVERIFY2(j.press(QStringLiteral("slideshow-make-link")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("slideshow-link-ready")), j.why());
        const QString url = j.text(QStringLiteral("slideshow-link-url"));
        // The address must lie under this test's own service, since it is fetched from there next.
        QVERIFY2(url.startsWith(j.service.baseUrl() + QStringLiteral("/slideshows/")), qPrintable(url));
        int status = 0;
        // The answer can be changed in place, so a missing slides entry is added as null and
        // counts as 0 instead of throwing.
        QVERIFY(slideshowPublicAnswer(url, &status)["slides"].size() == 2u);
        // The dash after the dive's id closes the prefix, so only shots of this dive match.
        QStringList firstShots = j.shownKeys(QStringLiteral("slideshow-shot-") + first + QLatin1Char('-'));
        firstShots.removeIf([](const QString &key) { return key.endsWith(QLatin1String("-label")); });
        QCOMPARE(firstShots.size(), 2);
        QString unpicked;
        // Two shots are picked over two dives and the second dive has just one photo, so one of
        // these two is still free.
        for (const QString &key : firstShots)
            if (!j.find(key)->property("selected").toBool()) unpicked = key;
        QVERIFY(!unpicked.isEmpty());
        QVERIFY2(j.press(unpicked), j.why());
        // Each try fetches the same address again. The link button is not pressed a second time,
        // so the third slide can only come from the link following the pick.
        QVERIFY2(j.waitFor([&] { return slideshowPublicAnswer(url, &status)["slides"].size() == 3u; }), j.why());
        // Puts the shot's own part of the key behind another prefix: slideshow-shot-a-b becomes
        // slideshow-shot-down-a-b.
        QVERIFY2(j.waitShown(QStringLiteral("slideshow-shot-down-") + unpicked.mid(QStringLiteral("slideshow-shot-").size())), j.why());
        j.shoot(QStringLiteral("slideshow-shots-link"));

        // Back to the wizard and on again: the link is still there, and is withdrawn here.
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("slideshow-shots-page")), j.why());
        // No dive is picked again here, so this step relies on the wizard having kept its two
        // picks.
        QVERIFY2(j.press(QStringLiteral("slideshow-shots")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("slideshow-link-ready"), 30'000), j.why());
        QCOMPARE(j.text(QStringLiteral("slideshow-link-url")), url);
        // Asks the service as well, because an unchanged address on the page would not rule out a
        // second link made on the way back in.
        QCOMPARE(testing::await(j.api().listSlideshowLinks(token)).size(), 1);
        // The button that made the link withdraws it while one exists.
        QVERIFY2(j.press(QStringLiteral("slideshow-make-link")), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("slideshow-link-ready")), j.why());
        QVERIFY2(j.waitFor([&] { return j.text(QStringLiteral("snack-bar-text")) == l10n::t("slideshowLinkOff"); }), j.why());
        QVERIFY(testing::await(j.api().listSlideshowLinks(token)).isEmpty());
        (void)slideshowPublicAnswer(url, &status);
        // An empty list shows the link is no longer kept; the 404 shows that its address has
        // stopped answering too.
        QCOMPARE(status, 404);

        // The player, with the picker's picks of this visit: Space pauses, the arrows step
        // (never past either end), Escape closes.
        QVERIFY2(j.press(QStringLiteral("slideshow-play")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("slideshow-player"), 30'000), j.why());
        // Pausing comes first, as a running player could change the progress between a key press
        // and its check.
        j.key(Qt::Key_Space);
        QVERIFY2(j.waitFor([&] { return j.find(QStringLiteral("slideshow-pause"))->property("text") == QStringLiteral("\u25B6"); }), j.why());
        // The player may have moved on before Space reached it. Two steps back lead to the first
        // slide from any of the three, and from the first or second they also press against the
        // start.
        j.key(Qt::Key_Left);
        j.key(Qt::Key_Left);
        QVERIFY2(j.waitFor([&] { return j.text(QStringLiteral("slideshow-progress")) == QStringLiteral("1 / 3"); }),
                 qPrintable(j.text(QStringLiteral("slideshow-progress"))));
        QVERIFY(j.text(QStringLiteral("slideshow-counts")).contains(QStringLiteral("2 dives")));
        j.shoot(QStringLiteral("slideshow-player-title"));
        j.key(Qt::Key_Right);
        QVERIFY2(j.waitFor([&] { return j.text(QStringLiteral("slideshow-progress")) == QStringLiteral("2 / 3"); }), j.why());
        // Waits for the pager to come to rest, so that the text is read from the slide that was
        // stepped to.
        QVERIFY2(j.waitSteady(QStringLiteral("slideshow-pager")), j.why());
        QVERIFY2(j.shownText(QStringLiteral("slideshow-player")).contains(QStringLiteral("Blue Hole")),
                 qPrintable(j.shownText(QStringLiteral("slideshow-player"))));
        QVERIFY(j.shownText(QStringLiteral("slideshow-player")).contains(QStringLiteral("18 m")));
        j.shoot(QStringLiteral("slideshow-player"));
        // From the second slide the first press reaches the end and the other has nowhere to go.
        j.key(Qt::Key_Right);
        j.key(Qt::Key_Right);
        QVERIFY2(j.waitFor([&] { return j.text(QStringLiteral("slideshow-progress")) == QStringLiteral("3 / 3"); }),
                 qPrintable(j.text(QStringLiteral("slideshow-progress"))));
        // One step back must give 2. Had the extra press been counted past the end, this would
        // still show 3.
        j.key(Qt::Key_Left);
        QVERIFY2(j.waitFor([&] { return j.text(QStringLiteral("slideshow-progress")) == QStringLiteral("2 / 3"); }), j.why());
        // Paused, nothing moves on by itself.
        j.wait(4'500);
        // Checked on the second slide because a third is left to move on to; at the last one,
        // standing still would prove nothing.
        QCOMPARE(j.text(QStringLiteral("slideshow-progress")), QStringLiteral("2 / 3"));
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("slideshow-player")), j.why());
        // Escape closed the player alone, and the page it was opened from is still there.
        QVERIFY2(j.waitShown(QStringLiteral("slideshow-shots-page")), j.why());
    }

    // The logbook's toolbar opens the wizard on the whole logbook; a site's row on that
    // site's dives, titled with its name; a buddy's row on the dives with that buddy.
    void fromTheLogbook() {
        Journey j;
        QVERIFY2(j.startService(), j.why());
        tileservices::setServiceBases(j.service.baseUrl(), j.service.baseUrl());
        const QString email = QStringLiteral("slides.logbook@example.org");
        const QString token = j.createAccount(email);
        QVERIFY2(!token.isEmpty(), j.why());
        const QString site = j.createSite(token, QStringLiteral("Salt Pier"));
        const QString buddy = j.createBuddy(token, QStringLiteral("Bo"));
        const QString atSite = j.createDive(token, 14, 40, {}, 3, site);
        // One dive has the site and no buddy, the other the buddy and no site, so each row's
        // slideshow must hold one and leave out the other.
        const QString withBuddy = j.createDive(token, 20, 50, {buddy}, 2);
        QVERIFY2(!atSite.isEmpty() && !withBuddy.isEmpty(), j.why());
        QVERIFY(slideshowAddPhoto(j, token, atSite, 60));
        QVERIFY2(j.launch(slideshowWindowSize()), j.why());
        QVERIFY2(j.signIn(email), j.why());
        j.acknowledgeMilestones();
        QVERIFY2(j.openLogbook(), j.why());

        QVERIFY2(j.press(QStringLiteral("logbook-slideshow")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("slideshow-block-trip")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("slideshow-select-dive-") + withBuddy), j.why());
        // Each way in starts from the logbook, so the wizard is closed before the next one is
        // tried.
        QVERIFY2(j.press(QStringLiteral("slideshow-wizard-back")), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("slideshow-wizard-page")), j.why());

        QVERIFY2(j.click(QStringLiteral("logbook-tab-sites")), j.why());
        QVERIFY2(j.click(QStringLiteral("logbook-site-slideshow-") + site), j.why());
        // The expected dive is awaited first: the absence checks below would pass too easily on a
        // list that is not filled yet.
        QVERIFY2(j.waitShown(QStringLiteral("slideshow-dive-") + atSite), j.why());
        QVERIFY(!j.isShown(QStringLiteral("slideshow-block-trip")));
        // Stricter than not being shown: no item may exist for the other dive at all.
        QVERIFY(!j.find(QStringLiteral("slideshow-dive-") + withBuddy));
        // The site's dive goes along without being picked by hand.
        QVERIFY2(j.press(QStringLiteral("slideshow-shots")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("slideshow-shots-page"), 30'000), j.why());
        QVERIFY2(j.press(QStringLiteral("slideshow-play")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("slideshow-player"), 30'000), j.why());
        QCOMPARE(j.text(QStringLiteral("slideshow-title")), QStringLiteral("Salt Pier"));
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("slideshow-player")), j.why());
        QVERIFY2(j.press(QStringLiteral("slideshow-shots-back")), j.why());
        QVERIFY2(j.press(QStringLiteral("slideshow-wizard-back")), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("slideshow-wizard-page")), j.why());

        QVERIFY2(j.click(QStringLiteral("logbook-tab-buddies")), j.why());
        QVERIFY2(j.click(QStringLiteral("logbook-buddy-slideshow-") + buddy), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("slideshow-dive-") + withBuddy), j.why());
        QVERIFY(!j.find(QStringLiteral("slideshow-dive-") + atSite));
    }

    // From the dossier the wizard goes on by itself, with the trip's dives only.
    void fromATripDossierStraightToTheShots() {
        Journey j;
        QVERIFY2(j.startService(), j.why());
        tileservices::setServiceBases(j.service.baseUrl(), j.service.baseUrl());
        const QString diver = QStringLiteral("slides.trip@example.org");
        const QString buddy = QStringLiteral("slides.trip-buddy@example.org");
        const QString token = j.createAccount(diver);
        // The buddy needs a real account, because the comment further down is written with the
        // buddy's own token.
        const QString buddyToken = j.createAccount(buddy);
        QVERIFY2(!token.isEmpty() && !buddyToken.isEmpty(), j.why());
        const QString card = j.createBuddy(token, QStringLiteral("Lotte"));
        QVERIFY2(j.linkBuddy(token, card, buddyToken, buddy), j.why());
        const QString first = j.createDive(token, 18, 45, {}, 4);
        const QString second = j.createDive(token, 22, 50, {}, 3);
        const QString outside = j.createDive(token, 12, 40, {}, 2);
        QVERIFY2(!first.isEmpty() && !second.isEmpty() && !outside.isEmpty(), j.why());
        QVERIFY(slideshowAddPhoto(j, token, first, 30));
        QVERIFY(slideshowAddPhoto(j, token, second, 230));
        // The dive outside the trip gets a photo too, so that only the trip can be what keeps it
        // out of the shots.
        QVERIFY(slideshowAddPhoto(j, token, outside, 300));
        NewCatalogGroup group;
        group.kind = QStringLiteral("trip");
        group.name = QStringLiteral("Zeeland week");
        const CatalogGroup trip = testing::await(j.api().createCatalogGroup(token, group));
        const QStringList tripDives{first, second};
        testing::await(j.api().assignDivesToTrip(token, trip.id, tripDives));
        // The viewer is named by the account's user id, not by the id of the buddy card. Taking
        // the first link relies on linkBuddy having left an accepted one.
        const QString buddyUser =
            testing::await(j.api().listBuddyLinks(token, QStringLiteral("accepted"))).first().peerUserId;
        testing::await(j.api().addTripViewer(token, trip.id, buddyUser));
        (void)testing::await(j.api().createTripMomentComment(buddyToken, trip.id, QStringLiteral("dive"), first,
                                                             QStringLiteral("Lovely!")));

        QVERIFY2(j.launch(slideshowWindowSize()), j.why());
        QVERIFY2(j.signIn(diver), j.why());
        j.acknowledgeMilestones();
        // The buddy's comment opens the trip; back from its moment to the dossier.
        QVERIFY2(j.waitShown(QStringLiteral("notice-banner")), j.why());
        QVERIFY2(j.press(QStringLiteral("notice-open-buddies")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("trip-moment-page")), j.why());
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitShown(QStringLiteral("trip-dossier-page")), j.why());
        // The button can be on the page before it can be used, so the press waits until it is
        // enabled.
        QVERIFY2(j.waitFor([&] { return j.find(QStringLiteral("trip-dossier-slideshow"))->isEnabled(); }), j.why());

        QVERIFY2(j.press(QStringLiteral("trip-dossier-slideshow")), j.why());
        // Nothing is pressed in the wizard between the dossier and the shots.
        QVERIFY2(j.waitShown(QStringLiteral("slideshow-shots-page"), 30'000), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("slideshow-dive-block-") + first), j.why());
        QCOMPARE(j.shownKeys(QStringLiteral("slideshow-dive-block-")).size(), 2);
        QVERIFY(!j.isShown(QStringLiteral("slideshow-dive-block-") + outside));
        j.shoot(QStringLiteral("slideshow-trip-shots"));
        QVERIFY2(j.press(QStringLiteral("slideshow-play")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("slideshow-player"), 30'000), j.why());
        QCOMPARE(j.text(QStringLiteral("slideshow-title")), QStringLiteral("Zeeland week"));
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("slideshow-player")), j.why());
        // Back from the shots: the wizard, locked to the trip.
        QVERIFY2(j.press(QStringLiteral("slideshow-shots-back")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("slideshow-trip-card")), j.why());
        QVERIFY(!j.isShown(QStringLiteral("slideshow-block-trip")));
        j.shoot(QStringLiteral("slideshow-trip-wizard"));
    }
};

// A Q_OBJECT class defined in a source file needs its moc output included there, after the class.
PELARVINDE_TEST(SlideshowJourney)
#include "tst_slideshow.moc"
