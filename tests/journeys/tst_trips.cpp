// A diver hears that a buddy commented on a dive of her trip, opens the moment from the
// notice, reacts, goes back to the dossier, walks the days with the keyboard, assigns two
// more dives, shares the journal by link, revokes and reactivates it, and adds a moment at
// the surface with a photo while the service cannot be reached; back online, it lands once.
#include "journey.h"

#include "api/catalogwrites.h"
#include "api/httppelarvindeapi.h"
#include "api/sitewrites.h"
#include "l10n/uicopy.h"
#include "platform/linux/saveassharesheet.h"
#include "taskwait.h"
#include "testregistry.h"
#include "widgets/map/tileservices.h"

#include <QBuffer>
#include <QImage>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

using journeys::Journey;

namespace {

// The window's size: PELARVINDE_SHOTS_SIZE ("900x700") for screenshots at another size.
QSize tripsWindowSize() {
    // Unset, the variable splits into one empty part and the default applies. toInt gives 0 for
    // text that is no number, so "900xwide" and "0x700" fall back too, while "900x700" gives 900
    // by 700.
    const QStringList parts = qEnvironmentVariable("PELARVINDE_SHOTS_SIZE").split(QLatin1Char('x'));
    if (parts.size() == 2 && parts[0].toInt() > 0 && parts[1].toInt() > 0)
        return QSize(parts[0].toInt(), parts[1].toInt());
    return QSize(1600, 1000);
}

} // namespace

// Each slot is a complete journey with its own Journey object, service and accounts, so neither
// depends on the other having run. Within a slot the order matters: a failed QVERIFY leaves the
// slot at once, and each step builds on the state the window was left in.
class TripsJourney : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fromANoticeThroughTheDossierToAMomentOffline() {
        // Data is first laid down through the API, then the window is driven by object keys.
        // Changes made in the window are checked twice where it matters: in what it shows, and in
        // what the service answers to the same token.
        Journey j;
        QVERIFY2(j.startService(), j.why());
        // Both tile bases point at the journey's own service, and are set before the window
        // launches and draws its first map.
        tileservices::setServiceBases(j.service.baseUrl(), j.service.baseUrl());
        const QString diver = QStringLiteral("trips@example.org");
        const QString buddy = QStringLiteral("trips-buddy@example.org");
        // The tokens let the test act for either person directly on the API; only the diver ever
        // signs in at the window.
        const QString token = j.createAccount(diver);
        const QString buddyToken = j.createAccount(buddy);
        QVERIFY2(!token.isEmpty() && !buddyToken.isEmpty(), j.why());
        const QString card = j.createBuddy(token, QStringLiteral("Lotte"));
        QVERIFY2(j.linkBuddy(token, card, buddyToken, buddy), j.why());
        NewSite reef;
        reef.name = QStringLiteral("Oosterschelde");
        // These coordinates come back in the key of the map pin, "51.5,3.6". Only the first dive
        // gets the site, so the other two add no pin when they join the trip.
        reef.latitude = 51.5;
        reef.longitude = 3.6;
        const QString site = testing::await(j.api().createSite(token, reef)).id;
        // The fifth argument puts the dives on three different days, 4, 3 and 2 days back. The
        // first is therefore the oldest and opens the day strip as day 0, with the second next to
        // it.
        const QString first = j.createDive(token, 18, 45, {}, 4, site);
        const QString second = j.createDive(token, 22, 50, {}, 3);
        const QString third = j.createDive(token, 12, 40, {}, 2);
        QVERIFY2(!first.isEmpty() && !second.isEmpty() && !third.isEmpty(), j.why());

        // Behind the window: a trip with the first dive, the buddy may view it and comments.
        NewCatalogGroup group;
        group.kind = QStringLiteral("trip");
        group.name = QStringLiteral("Zeeland week");
        const CatalogGroup trip = testing::await(j.api().createCatalogGroup(token, group));
        QVERIFY(!trip.id.isEmpty());
        const QStringList firstOnly{first};
        // Only the first dive is filed here, so the dossier starts at a count of 1 and the other
        // two are left for the assign dialog.
        testing::await(j.api().assignDivesToTrip(token, trip.id, firstOnly));
        // first() needs a list that is not empty, which the accepted link made above provides. The
        // viewer is named by the buddy's user id, not by the id of the diver's card for him.
        const QString buddyUser = testing::await(j.api().listBuddyLinks(token, QStringLiteral("accepted"))).first().peerUserId;
        testing::await(j.api().addTripViewer(token, trip.id, buddyUser));
        // A dive's moment is addressed by the kind "dive" and the dive's id. The returned
        // comment's id is kept because the comment's item in the window is keyed by it.
        const TripMomentComment said = testing::await(j.api().createTripMomentComment(
            buddyToken, trip.id, QStringLiteral("dive"), first, QStringLiteral("What a dive!")));

        // The window launches only once the trip, the viewer and the comment exist, so the notice
        // has something to tell from the first sign-in.
        QVERIFY2(j.launch(tripsWindowSize()), j.why());
        QVERIFY2(j.signIn(diver), j.why());
        j.acknowledgeMilestones();

        // The notice opens the dossier and, in it, the moment the buddy commented on.
        QVERIFY2(j.waitShown(QStringLiteral("notice-banner")), j.why());
        // The key speaks of buddies, but for this notice the button leads straight to the page of
        // the moment.
        QVERIFY2(j.press(QStringLiteral("notice-open-buddies")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("trip-moment-page")), j.why());
        QVERIFY2(j.waitSteady(QStringLiteral("trip-moment-page")), j.why());
        QVERIFY2(j.accessible(QStringLiteral("trip-moment")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("trip-moment-comment-") + said.id), j.why());
        QVERIFY(j.shownText(QStringLiteral("trip-moment-comment-") + said.id).contains(QStringLiteral("What a dive!")));
        QVERIFY(j.isShown(QStringLiteral("trip-moment-open-dive")));
        // A dive's moment offers the way to the dive and no editing. The button may be absent or
        // merely hidden; isShown is asked only when find has returned an item.
        QVERIFY(!j.find(QStringLiteral("trip-moment-edit")) || !j.isShown(QStringLiteral("trip-moment-edit")));
        j.shoot(QStringLiteral("trips-moment"));

        // A heart, then taken back; a comment of the diver's own.
        QVERIFY2(j.press(QStringLiteral("trip-moment-react-heart")), j.why());
        // The buddy left a comment but no reaction, so the count goes from 0 to 1 with the first
        // press, and the same button takes it back to 0 with the second.
        QVERIFY2(j.waitFor([&] { return j.text(QStringLiteral("trip-moment-react-heart-label")) == QStringLiteral("♥ 1"); }),
                 qPrintable(j.text(QStringLiteral("trip-moment-react-heart-label"))));
        QVERIFY2(j.press(QStringLiteral("trip-moment-react-heart")), j.why());
        QVERIFY2(j.waitFor([&] { return j.text(QStringLiteral("trip-moment-react-heart-label")) == QStringLiteral("♥ 0"); }),
                 j.why());
        QVERIFY2(j.type(QStringLiteral("trip-moment-comment-field"), QStringLiteral("Thanks!")), j.why());
        QVERIFY2(j.press(QStringLiteral("trip-moment-comment-send")), j.why());
        // Two delete buttons, for the buddy's comment and the diver's own: on her own trip she may
        // delete both.
        QVERIFY2(j.waitFor([&] { return j.shownKeys(QStringLiteral("trip-moment-comment-delete-")).size() == 2; }),
                 j.why());
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("trip-moment-page")), j.why());

        // The dossier: its figures, one day, the first dive's row.
        QVERIFY2(j.waitShown(QStringLiteral("trip-dossier-page")), j.why());
        QVERIFY2(j.waitSteady(QStringLiteral("trip-dossier-page")), j.why());
        QVERIFY2(j.accessible(QStringLiteral("trip-dossier")), j.why());
        // In the journal a dive's moment is keyed by the dive's id; a moment at the surface is
        // keyed by its own id.
        QVERIFY2(j.waitShown(QStringLiteral("trip-journal-moment-") + first), j.why());
        QCOMPARE(j.text(QStringLiteral("trip-dossier-name")), QStringLiteral("Zeeland week"));
        // The expected text goes through the same copy lookup with the count filled in, so a
        // change of wording does not break the check, while a wrong number does.
        QCOMPARE(j.text(QStringLiteral("trip-dossier-dives")),
                 l10n::t("slideshowTripDives", {{QStringLiteral("count"), QStringLiteral("1")}}));
        QVERIFY(j.isShown(QStringLiteral("trip-journal-empty-surface")));
        // The dive's place on the trip map, a pin without a photo.
        const auto drawnPins = [&] {
            QQuickItem *pins = j.find(QStringLiteral("trip-map-pins"));
            return pins && j.isShown(QStringLiteral("trip-map-pins")) ? pins->property("pinKeys").toStringList()
                                                                       : QStringList();
        };
        // The whole list is compared, not just searched, so an extra pin fails as well as a
        // missing one.
        QVERIFY2(j.waitFor([&] { return drawnPins() == QStringList{QStringLiteral("trip-map-pin-fallback:51.5,3.6")}; }),
                 qPrintable(drawnPins().join(QStringLiteral(", "))));

        // Two more dives, ticked third first.
        QVERIFY2(j.press(QStringLiteral("trip-dossier-assign")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("trip-assign-dialog")), j.why());
        // Nothing is ticked yet, so confirming must be impossible. find is used without a check
        // because the dialog has just been waited for.
        QVERIFY(!j.find(QStringLiteral("trip-assign-confirm"))->isEnabled());
        QVERIFY2(j.click(QStringLiteral("trip-assign-dive-") + third), j.why());
        QVERIFY2(j.click(QStringLiteral("trip-assign-dive-") + second), j.why());
        QVERIFY2(j.press(QStringLiteral("trip-assign-confirm")), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("trip-assign-dialog")), j.why());
        // The dialog closing does not prove that the dives were filed, so the service is asked
        // until it counts 3: the first dive and the two just ticked.
        QVERIFY2(j.waitFor([&] {
                     int filed = 0;
                     for (const DiveListItem &d : j.dives(token))
                         if (d.tripId == trip.id) ++filed;
                     return filed == 3;
                 }),
                 j.why());
        // The service is right by now; this waits for the open dossier to catch up with it.
        QVERIFY2(j.waitFor([&] {
                     return j.text(QStringLiteral("trip-dossier-dives")) ==
                            l10n::t("slideshowTripDives", {{QStringLiteral("count"), QStringLiteral("3")}});
                 }),
                 qPrintable(j.text(QStringLiteral("trip-dossier-dives"))));

        // Three days: the arrow keys move along the day strip.
        QVERIFY2(j.waitShown(QStringLiteral("trip-journal-day-2")), j.why());
        QVERIFY2(j.click(QStringLiteral("trip-journal-day-0")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("trip-journal-moment-") + first), j.why());
        // Keys go to whatever has the focus, so the strip is given it explicitly. The click on day
        // 0 before that fixes where the arrow starts from.
        j.find(QStringLiteral("trip-journal-scrubber"))->forceActiveFocus();
        j.key(Qt::Key_Right);
        // One step right of day 0 is the second dive's day, although the third dive was ticked
        // first: the strip follows the dates, not the order of assigning.
        QVERIFY2(j.waitShown(QStringLiteral("trip-journal-moment-") + second), j.why());
        QVERIFY(!j.isShown(QStringLiteral("trip-journal-moment-") + first));
        j.shoot(QStringLiteral("trips-dossier"));

        // Detaching the second dive; the day goes, the journal shows the others.
        QVERIFY2(j.press(QStringLiteral("trip-dossier-detach-") + second), j.why());
        // The dive must still be in the logbook, only without a trip. If it is missing from the
        // list the lambda returns false, so a deleted dive does not pass for a detached one.
        QVERIFY2(j.waitFor([&] {
                     for (const DiveListItem &d : j.dives(token))
                         if (d.id == second) return !d.tripId;
                     return false;
                 }),
                 j.why());
        // The middle day went, but the two that remain are numbered 0 and 1, so it is the key of
        // day 2 that disappears.
        QVERIFY2(j.waitGone(QStringLiteral("trip-journal-day-2")), j.why());

        // The journal by link: minted, revoked, reactivated.
        QVERIFY2(j.press(QStringLiteral("trip-share-fold")), j.why());
        // The fold's header toggles. If it was open already, the press above closed it, and a
        // second one opens it again.
        if (!j.isShown(QStringLiteral("trip-dossier-share"))) QVERIFY2(j.press(QStringLiteral("trip-share-fold")), j.why());
        QCOMPARE(j.text(QStringLiteral("trip-dossier-share")), l10n::t("tripShare"));
        QVERIFY2(j.press(QStringLiteral("trip-dossier-share")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("trip-share-card")), j.why());
        // Kept for two comparisons: with the clipboard after copying, and with the address handed
        // out after reactivation.
        const QString url = j.text(QStringLiteral("trip-share-url"));
        QVERIFY2(url.contains(QStringLiteral("/journal/")), qPrintable(url));
        QVERIFY2(j.press(QStringLiteral("trip-share-copy")), j.why());
        QCOMPARE(j.platform.clipboard.text(), url);
        // The dossier's snack bar is the window's.
        QVERIFY2(j.waitFor([&] { return j.text(QStringLiteral("snack-bar-text")) == l10n::t("copied"); }),
                 qPrintable(j.text(QStringLiteral("snack-bar-text"))));
        QVERIFY2(j.press(QStringLiteral("trip-share-revoke")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("trip-share-prev-dead")), j.why());
        // The same button carries on after the link is revoked; only its label changes from
        // sharing to reactivating.
        QCOMPARE(j.text(QStringLiteral("trip-dossier-share")), l10n::t("tripShareReactivate"));
        QVERIFY2(j.press(QStringLiteral("trip-dossier-share")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("trip-share-card")), j.why());
        QVERIFY(!j.isShown(QStringLiteral("trip-share-prev-dead")));
        // Reactivating hands out a different address, so the link that was revoked is not the one
        // that comes back.
        QVERIFY(j.text(QStringLiteral("trip-share-url")) != url);

        // A moment at the surface with a photo, saved while the service is away.
        QVERIFY2(j.press(QStringLiteral("trip-journal-add-surface")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("trip-surface-editor")), j.why());
        QVERIFY2(j.type(QStringLiteral("trip-surface-title"), QStringLiteral("Fries on the dyke")), j.why());
        // The day before, an hour later, by keyboard alone.
        const QString before = j.text(QStringLiteral("trip-surface-when"));
        QVERIFY2(j.press(QStringLiteral("trip-surface-when")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("trip-surface-when-days")), j.why());
        j.shoot(QStringLiteral("trips-when"));
        // No focus is set by hand here: the picker has to take the keyboard itself, first for the
        // days and, once Return has chosen one, for the hour.
        j.key(Qt::Key_Left);
        j.key(Qt::Key_Return);
        QVERIFY2(j.waitShown(QStringLiteral("trip-surface-when-hour")), j.why());
        j.key(Qt::Key_Up);
        j.key(Qt::Key_Return);
        QVERIFY2(j.waitGone(QStringLiteral("trip-surface-when-hour")), j.why());
        QVERIFY2(j.text(QStringLiteral("trip-surface-when")) != before, qPrintable(before));
        QVERIFY2(j.press(QStringLiteral("trip-surface-enter-coords")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("trip-surface-coords-field")), j.why());
        // Decimal commas, with a semicolon between the two numbers: "51,6237; 3,9027" must be read
        // as 51.6237 and 3.9027, which the editor then shows with points and five decimals.
        QVERIFY2(j.type(QStringLiteral("trip-surface-coords-field"), QStringLiteral("51,6237; 3,9027")), j.why());
        j.key(Qt::Key_Return);
        QVERIFY2(j.waitGone(QStringLiteral("trip-surface-coords-field")), j.why());
        QCOMPARE(j.text(QStringLiteral("trip-surface-position-value")), QStringLiteral("51.62370, 3.90270"));
        // The folder is deleted together with this variable, at the end of the slot. The photo
        // file therefore still exists when the editor saves it after the service returns.
        QTemporaryDir folder;
        const QString photo = folder.filePath(QStringLiteral("dyke.jpg"));
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(Qt::darkYellow);
        QVERIFY(picture.save(photo, "JPEG"));
        // A photo dialog that cannot open says so; the photos can be picked again.
        j.platform.fileDialogs.failOpen = true;
        QVERIFY2(j.press(QStringLiteral("trip-surface-add-photo")), j.why());
        // The key's name speaks of a login, but its text is the one the editor shows for a dialog
        // that failed to open.
        QVERIFY2(j.waitFor([&] { return j.text(QStringLiteral("trip-surface-error")) == l10n::t("errorLoginFailed"); }),
                 qPrintable(j.text(QStringLiteral("trip-surface-error"))));
        j.shoot(QStringLiteral("trips-surface-dialog-failed"));
        // Each entry is the whole selection answered to one opening of the dialog, hence a list
        // inside the list.
        j.platform.fileDialogs.nextOpen << QStringList{photo};
        QVERIFY2(j.press(QStringLiteral("trip-surface-add-photo")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("trip-surface-thumb-0")), j.why());
        QCOMPARE(j.text(QStringLiteral("trip-surface-add-photo-label")), QStringLiteral("1/6"));
        j.shoot(QStringLiteral("trips-surface"));
        // Both are needed: the stopped service makes the save really fail, and the connectivity
        // change is what can later be reversed to tell the window that it is back online.
        j.stopService();
        j.platform.connectivity.setUp(false);
        QVERIFY2(j.press(QStringLiteral("trip-surface-save")), j.why());
        // The failed save must leave the editor open with its error, since the title, time,
        // position and photo have nowhere else to be seen yet.
        QVERIFY2(j.waitShown(QStringLiteral("trip-surface-error")), j.why());
        QVERIFY(j.isShown(QStringLiteral("trip-surface-editor")));

        // Back online, the editor saves by itself and closes; the photo is there once.
        QVERIFY2(j.restartService(), j.why());
        j.platform.connectivity.setUp(true);
        // The wait is set to 30 seconds, as it covers the whole save: noticing the connection,
        // creating the moment and sending its photo.
        QVERIFY2(j.waitGone(QStringLiteral("trip-surface-editor"), 30'000), j.why());
        QVERIFY2(j.waitFor([&] { return !j.isShown(QStringLiteral("trip-journal-empty-surface")); }), j.why());
        const TripMomentList moments = testing::await(j.api().listTripMoments(token, trip.id));
        // The service's own list is counted, because a save repeated after a failure could leave
        // two moments that look like one success in the window. With the count proved to be 1,
        // surfaceId names that moment.
        int surfaces = 0;
        QString surfaceId;
        for (const TripMoment &m : moments.items)
            if (m.isSurface()) {
                ++surfaces;
                surfaceId = m.id;
            }
        QCOMPARE(surfaces, 1);
        // Media belongs to an entity by id and type. Exactly one item shows that the photo was
        // neither lost with the first attempt nor sent twice.
        const QList<DiveMediaItem> media =
            testing::await(j.api().listEntityMedia(token, surfaceId, QStringLiteral("trip_moment")));
        QCOMPARE(media.size(), 1);
        // On the map the new moment shows its photo; the dive's pin stays as it was.
        QVERIFY2(j.waitShown(QStringLiteral("trip-map-pin-photo:51.6237,3.9027")), j.why());
        // The pin can exist before its picture does, so the wait goes on until the pin itself
        // reports the photo as shown.
        QVERIFY2(j.waitFor([&] {
            QQuickItem *pin = j.find(QStringLiteral("trip-map-pin-photo:51.6237,3.9027"));
            return pin && pin->property("photoShown").toBool();
        }),
                 "the photo's thumbnail did not show in its pin");
        // pinKeys lists the pins without a photo, so the new moment's pin is not in it. The third
        // dive, still on the trip, has no site and adds none.
        QCOMPARE(drawnPins(), QStringList{QStringLiteral("trip-map-pin-fallback:51.5,3.6")});
        j.shoot(QStringLiteral("trips-journal"));
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("trip-dossier-page")), j.why());
    }

    // From the logbook's trips tab, a diver talks with the buddy who may view the trip,
    // invites another diver by e-mail, shows the buddy code, shares the journal's link on
    // this desktop, opens a moment at the surface, looks at its photo and deletes it, and
    // takes the buddy off the viewers.
    void theDossiersSharingAndAMomentAtTheSurface() {
        Journey j;
        QVERIFY2(j.startService(), j.why());
        tileservices::setServiceBases(j.service.baseUrl(), j.service.baseUrl());
        // This desktop's share sheet, as the host registers it.
        platform::SaveAsShareSheet desktopShare(j.platform.fileDialogs, j.platform.clipboard);
        platform::Services services = j.platform.registry();
        // Only the share sheet is replaced; the other services stay the journey's own. The
        // registry keeps the address of a local object, so the slot puts the plain registry back
        // before it ends.
        services.shareSheet = &desktopShare;
        j.platform.install(services);
        const QString diver = QStringLiteral("trip-share@example.org");
        const QString buddy = QStringLiteral("trip-share-buddy@example.org");
        const QString token = j.createAccount(diver);
        const QString buddyToken = j.createAccount(buddy);
        QVERIFY2(!token.isEmpty() && !buddyToken.isEmpty(), j.why());
        const QString card = j.createBuddy(token, QStringLiteral("Lotte"));
        QVERIFY2(j.linkBuddy(token, card, buddyToken, buddy), j.why());
        const QString dive = j.createDive(token, 16, 42, {}, 3);
        QVERIFY2(!dive.isEmpty(), j.why());
        NewCatalogGroup group;
        group.kind = QStringLiteral("trip");
        group.name = QStringLiteral("Texel weekend");
        const CatalogGroup trip = testing::await(j.api().createCatalogGroup(token, group));
        const QStringList dives{dive};
        testing::await(j.api().assignDivesToTrip(token, trip.id, dives));
        const QString buddyUser =
            testing::await(j.api().listBuddyLinks(token, QStringLiteral("accepted"))).first().peerUserId;
        testing::await(j.api().addTripViewer(token, trip.id, buddyUser));
        SurfaceMomentFields lunch;
        lunch.title = QStringLiteral("Lunch on the dyke");
        // On the dive's own day: an hour after it, or an hour before it late in the evening.
        const QDateTime diveAt =
            QDateTime::fromMSecsSinceEpoch(QDateTime::currentMSecsSinceEpoch() - qint64(3) * 24 * 3600 * 1000);
        const QDateTime hourLater = diveAt.addSecs(3600);
        // A dive at 14:00 gives lunch at 15:00. At 23:30 an hour later would be 00:30 on the next
        // day, so lunch goes to 22:30. Sharing the day matters because the moment is awaited below
        // without choosing a day first.
        lunch.occurredAt = Instant::fromMsecs(
            (hourLater.date() == diveAt.date() ? hourLater : diveAt.addSecs(-3600)).toMSecsSinceEpoch());
        const TripMoment moment = testing::await(j.api().createSurfaceMoment(token, trip.id, lunch));
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QByteArray jpeg;
        // The picture is encoded straight into the byte array, so this upload needs no file. The
        // buffer must be open for writing before save is called.
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "JPEG");
        MediaUploadOptions titled;
        titled.title = QStringLiteral("Lunch");
        testing::await(j.api().uploadEntityMedia(token, jpeg, QStringLiteral("image/jpeg"), moment.id,
                                                 QStringLiteral("trip_moment"), QStringLiteral("lunch.jpg"), titled));

        QVERIFY2(j.launch(tripsWindowSize()), j.why());
        QVERIFY2(j.signIn(diver), j.why());
        j.acknowledgeMilestones();
        QVERIFY2(j.openLogbook(), j.why());
        QVERIFY2(j.press(QStringLiteral("logbook-tab-trips")), j.why());
        QVERIFY2(j.press(QStringLiteral("logbook-trip-") + trip.id), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("trip-dossier-page")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("trip-journal-moment-") + moment.id), j.why());
        // One dive, one day: the counts say so in the singular.
        QCOMPARE(j.text(QStringLiteral("trip-dossier-dives")),
                 l10n::t("slideshowTripDives", {{QStringLiteral("count"), QStringLiteral("1")}}));
        // The comparison above uses the copy lookup on both sides and would accept "1 dives" twice
        // over; the literal text is what pins down the singular.
        QVERIFY2(j.text(QStringLiteral("trip-dossier-dives")) == QStringLiteral("1 dive"),
                 qPrintable(j.text(QStringLiteral("trip-dossier-dives"))));

        // Talking opens the chat with the one buddy who views the trip.
        QVERIFY2(j.press(QStringLiteral("trip-talk")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("chat-sheet")), j.why());
        // The chat is named after the buddy card the diver keeps.
        const QString peer = QStringLiteral("Lotte");
        QVERIFY2(j.waitFor([&] { return j.text(QStringLiteral("chat-peer-name")) == peer; }),
                 qPrintable(j.text(QStringLiteral("chat-peer-name")) + QStringLiteral(" / ") + peer));
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("chat-sheet")), j.why());

        // The sharing fold: the viewer's own chat button, an invitation, the buddy code.
        QVERIFY2(j.press(QStringLiteral("trip-share-fold")), j.why());
        // As in the other journey, a second press is needed if the first one closed a fold that
        // was already open.
        if (!j.isShown(QStringLiteral("trip-share-invite"))) QVERIFY2(j.press(QStringLiteral("trip-share-fold")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("trip-viewer-") + buddyUser), j.why());
        // The viewer's row and its buttons are keyed by the user id, as the viewer was added, not
        // by the buddy card.
        QVERIFY2(j.press(QStringLiteral("trip-viewer-chat-") + buddyUser), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("chat-sheet")), j.why());
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("chat-sheet")), j.why());
        QVERIFY2(j.press(QStringLiteral("trip-share-invite")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("trip-invite-dialog")), j.why());
        // No account is made for this address, yet the dialog must close and the notice appear as
        // for an invitation that was sent.
        QVERIFY2(j.type(QStringLiteral("trip-invite-email"), QStringLiteral("newdiver@example.org")), j.why());
        QVERIFY2(j.press(QStringLiteral("trip-invite-send")), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("trip-invite-dialog")), j.why());
        QVERIFY2(j.waitFor([&] { return j.text(QStringLiteral("snack-bar-text")) == l10n::t("inviteSentIfKnown"); }),
                 qPrintable(j.text(QStringLiteral("snack-bar-text"))));
        QVERIFY2(j.press(QStringLiteral("trip-share-qr")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("join-qr-sheet")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("join-qr-image")), j.why());
        QVERIFY2(j.press(QStringLiteral("join-qr-close")), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("join-qr-sheet")), j.why());

        // The link shared on this desktop lands on the clipboard, and the dossier says so.
        QVERIFY2(j.press(QStringLiteral("trip-dossier-share")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("trip-share-card")), j.why());
        const QString url = j.text(QStringLiteral("trip-share-url"));
        QVERIFY2(j.press(QStringLiteral("trip-share-native")), j.why());
        QVERIFY2(j.waitFor([&] { return j.text(QStringLiteral("snack-bar-text")) == l10n::t("tripShareOnClipboard"); }),
                 qPrintable(j.text(QStringLiteral("snack-bar-text"))));
        // Exact equality: the share sheet must put the bare address on the clipboard, with no
        // title or text around it.
        QCOMPARE(j.platform.clipboard.text(), url);
        j.shoot(QStringLiteral("trips-share"));

        // The moment at the surface: its photo, seen large, then the moment deleted.
        QVERIFY2(j.press(QStringLiteral("trip-journal-moment-") + moment.id), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("trip-moment-page")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("trip-moment-thumb-0")), j.why());
        j.shoot(QStringLiteral("trips-surface-moment"));
        QVERIFY2(j.press(QStringLiteral("trip-moment-thumb-0")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("site-photo-viewer")), j.why());
        // Escape must close only the photo viewer; the next press needs the moment's page still
        // open beneath it.
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("site-photo-viewer")), j.why());
        QVERIFY2(j.press(QStringLiteral("trip-moment-delete")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("trip-moment-delete-dialog")), j.why());
        QVERIFY2(j.press(QStringLiteral("trip-moment-delete-yes")), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("trip-moment-page")), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("trip-journal-moment-") + moment.id), j.why());
        // Asks the service as well, since the journal could drop the row by itself. An empty list
        // passes.
        for (const TripMoment &m : testing::await(j.api().listTripMoments(token, trip.id)).items)
            QVERIFY(m.id != moment.id);

        // The buddy taken off the viewers, on the service too.
        if (!j.isShown(QStringLiteral("trip-viewer-remove-") + buddyUser))
            QVERIFY2(j.press(QStringLiteral("trip-share-fold")), j.why());
        // The fold may have stayed open since the sharing steps, so it was pressed only if the
        // button was out of sight.
        QVERIFY2(j.press(QStringLiteral("trip-viewer-remove-") + buddyUser), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("trip-viewer-") + buddyUser), j.why());
        // The buddy was the only viewer, so the list must now be empty.
        QVERIFY(testing::await(j.api().listTripViewers(token, trip.id)).isEmpty());
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("trip-dossier-page")), j.why());
        // desktopShare is declared after the journey and so destroyed before it. The plain
        // registry goes back in while both still exist, so nothing keeps a pointer to the dead
        // share sheet.
        j.platform.install(j.platform.registry());
    }
};

// The class is declared in a .cpp with Q_OBJECT, so the moc output has to be included below it.
PELARVINDE_TEST(TripsJourney)
#include "tst_trips.moc"
