// A diver adds a dive site from the shell's rail: types a pair into the latitude field,
// pastes a map link, places the pin on the full-screen map by mouse and by keyboard,
// adds a photo and saves; then opens the site's page from the logbook and changes it.
#include "journey.h"

#include "api/httppelarvindeapi.h"
#include "location/outsidelinks.h"
#include "taskwait.h"
#include "l10n/uicopy.h"
#include "testregistry.h"
#include "widgets/map/tileservices.h"

#include <QBuffer>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

using journeys::Journey;

namespace {

// Returns the first site whose name matches exactly, or a default-constructed UserSite if there is
// none. A caller needs no separate check for a missing site as long as it goes on to compare
// fields: on an empty result the water type, region and country comparisons fail.
UserSite siteNamed(const QList<UserSite> &sites, const QString &name) {
    for (const UserSite &s : sites)
        if (s.name == name) return s;
    return {};
}

} // namespace

// Each slot builds its own Journey with its own service and account, so no slot depends on what
// another has saved. Within a slot the steps do build on each other: the QtTest macros return from
// the slot at the first failure, so a later line may rely on the page, text and stored data that
// the lines before it established.
class SitesJourney : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void addASiteWithItsPlaceAndPhoto() {
        Journey j;
        // The service has to be started first, because its base URL is what the map services are
        // pointed at and the account is created on it before the app launches.
        QVERIFY2(j.startService(), j.why());
        // What scripts/run compiles in: the map services are the local service.
        tileservices::setServiceBases(j.service.baseUrl(), j.service.baseUrl());
        const QString email = QStringLiteral("sites@example.org");
        // The token lets the test ask the service directly what is stored, apart from what the
        // screens show.
        const QString token = j.createAccount(email);
        QVERIFY2(!token.isEmpty(), j.why());
        QVERIFY2(j.launch(), j.why());
        QVERIFY2(j.signIn(email), j.why());

        QVERIFY2(j.waitShown(QStringLiteral("nav-new-site")), j.why());
        QVERIFY2(j.click(QStringLiteral("nav-new-site")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("new-site-page")), j.why());
        QVERIFY2(j.type(QStringLiteral("site-editor-name"), QStringLiteral("Reef")), j.why());
        // The header carries the typed name; the row under it says what the editor does.
        QCOMPARE(j.text(QStringLiteral("record-hero-title")), QStringLiteral("Reef"));
        QCOMPARE(j.text(QStringLiteral("site-editor-title")), l10n::t("newDiveSite"));

        // A pair typed into the latitude field fills both fields once it is complete.
        QVERIFY2(j.type(QStringLiteral("site-editor-lat"), QStringLiteral("52.1, 4.3")), j.why());
        // The wait is for the five-decimal form, not merely for some text: what was typed is
        // "52.1, 4.3", so "52.10000" can only appear once the field has been split and rewritten.
        QVERIFY2(j.waitFor([&] { return j.text(QStringLiteral("site-editor-lat")) == QStringLiteral("52.10000"); }),
                 qPrintable(j.text(QStringLiteral("site-editor-lat"))));
        QCOMPARE(j.text(QStringLiteral("site-editor-lon")), QStringLiteral("4.30000"));
        QVERIFY2(j.waitShown(QStringLiteral("site-editor-map")), j.why());

        // A pasted map link fills both with five decimals and stays as pasted.
        const QString link = QStringLiteral("https://www.google.com/maps/@12.345678,-45.678901,15z");
        // The pair is rounded, not cut off: 12.345678 becomes 12.34568 and -45.678901 becomes
        // -45.67890. The "15z" at the end of the link must not end up in either field.
        QVERIFY2(j.type(QStringLiteral("site-editor-coord-paste"), link), j.why());
        QCOMPARE(j.text(QStringLiteral("site-editor-lat")), QStringLiteral("12.34568"));
        QCOMPARE(j.text(QStringLiteral("site-editor-lon")), QStringLiteral("-45.67890"));
        QCOMPARE(j.text(QStringLiteral("site-editor-coord-paste")), link);

        // Out of range: the coordinate error, and a save sends nothing.
        QVERIFY2(j.retype(QStringLiteral("site-editor-lat"), QStringLiteral("95")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("site-editor-coord-error")), j.why());
        QVERIFY2(j.click(QStringLiteral("site-editor-save")), j.why());
        // Nothing visible marks a save that was not sent, so there is no condition to wait for.
        // The fixed pause gives a wrongly sent save time to arrive before the service is asked for
        // its list.
        j.wait(300);
        QVERIFY(j.isShown(QStringLiteral("new-site-page")));
        QVERIFY(testing::await(j.api().listMySites(token)).isEmpty());
        QVERIFY2(j.retype(QStringLiteral("site-editor-lat"), QStringLiteral("12.5")), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("site-editor-coord-error")), j.why());

        // The pin picker: back returns nothing.
        QVERIFY2(j.click(QStringLiteral("site-editor-pick-map")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("site-pin-picker")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("site-pin-picker-map")), j.why());
        QCOMPARE(j.text(QStringLiteral("site-pin-picker-title")), QStringLiteral("Reef"));
        QVERIFY(j.text(QStringLiteral("site-pin-picker-hint")).contains(QStringLiteral("12.50000, -45.67890")));
        j.shoot(QStringLiteral("sites-pin-picker"));
        QVERIFY2(j.click(QStringLiteral("site-pin-picker-back")), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("site-pin-picker")), j.why());
        // The picker was left without confirming, so the latitude entered before it opened has to
        // be there still.
        QCOMPARE(j.text(QStringLiteral("site-editor-lat")), QStringLiteral("12.50000"));

        // A tap sets the pin where it lands; the button confirms it.
        QVERIFY2(j.click(QStringLiteral("site-editor-pick-map")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("site-pin-picker-map")), j.why());
        QQuickItem *gestures = j.shown(QStringLiteral("site-map-gestures"));
        QVERIFY(gestures);
        // The mouse event needs window coordinates, so the middle of the gesture area is mapped
        // from the item's own coordinates to the scene.
        const QPointF middle = gestures->mapToScene(QPointF(gestures->width() / 2, gestures->height() / 2));
        // The click lands off the centre on purpose, as the hint would not change if the pin were
        // set where it already is. Only x is shifted, so the latitude stays at about 12.5, which
        // the keyboard part below counts on.
        QTest::mouseClick(j.window(), Qt::LeftButton, Qt::NoModifier, (middle + QPointF(120, 0)).toPoint());
        // The old pair leaving the hint shows that the tap has been handled. Confirming before
        // that could hand back the old position.
        QVERIFY2(j.waitFor([&] {
                     return !j.text(QStringLiteral("site-pin-picker-hint")).contains(QStringLiteral("12.50000, -45.67890"));
                 }),
                 qPrintable(j.text(QStringLiteral("site-pin-picker-hint"))));
        QVERIFY(j.find(QStringLiteral("site-pin-picker-use"))->isEnabled());
        QVERIFY2(j.click(QStringLiteral("site-pin-picker-use")), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("site-pin-picker")), j.why());
        // 120 pixels east at zoom 15 is 120 / 2^23 of the world: 0.00515° of longitude.
        const double tapped = j.text(QStringLiteral("site-editor-lon")).toDouble();
        // Starting from -45.67890, 0.00515 further east is -45.67375, the middle of the two
        // bounds. At this zoom a pixel is about 0.00004°, so the bounds leave roughly one pixel on
        // either side for the rounding to whole pixels in toPoint().
        QVERIFY2(tapped > -45.6738 && tapped < -45.6737, qPrintable(j.text(QStringLiteral("site-editor-lon"))));

        // By keyboard: + zooms, an arrow pans, Enter confirms the centre.
        QVERIFY2(j.click(QStringLiteral("site-editor-pick-map")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("site-pin-picker-map")), j.why());
        // Keys go to the item that has the focus, and the map can be shown before it has it.
        // Without this wait the first key could be lost to another item.
        QVERIFY2(j.waitFor([&] { return j.focusedKey() == QStringLiteral("site-pin-picker-map"); }),
                 qPrintable(j.focusedKey()));
        // Looked up inside the picker, so that a zoom button with the same key on another map is
        // not taken instead.
        QQuickItem *zoomIn = j.findIn(QStringLiteral("site-pin-picker"), QStringLiteral("map-zoom-in"));
        QVERIFY(zoomIn && zoomIn->isEnabled());
        j.key(Qt::Key_Plus);
        // The button's state stands in for the zoom level: one step up from 15 reaches 16, where
        // zooming in is no longer offered.
        QVERIFY2(j.waitFor([&] { return !zoomIn->isEnabled(); }), "zoom 16");
        j.key(Qt::Key_Minus);
        // The button being enabled again shows that the map is off its closest zoom before the
        // pan. The distance an arrow covers in degrees depends on the zoom, and the bounds below
        // are meant for level 15.
        QVERIFY2(j.waitFor([&] { return zoomIn->isEnabled(); }), qPrintable(j.focusedKey()));
        j.key(Qt::Key_Up);
        j.key(Qt::Key_Return);
        QVERIFY2(j.waitGone(QStringLiteral("site-pin-picker")), j.why());
        // Up has to move the centre north, so the latitude must rise above 12.5. The upper bound
        // of 0.01° is about 240 pixels at zoom 15, which catches a pan that goes much too far. The
        // value is kept to compare with the saved site.
        const double north = j.text(QStringLiteral("site-editor-lat")).toDouble();
        QVERIFY2(north > 12.5 && north < 12.51, qPrintable(j.text(QStringLiteral("site-editor-lat"))));

        // The street map comes from the local service.
        QVERIFY2(j.click(QStringLiteral("map-mode-osm")), j.why());
        auto *tiles = j.find(QStringLiteral("site-map-tiles"));
        QVERIFY(tiles);
        // Tiles arrive one by one, so the count is polled until at least one is drawn. The counts
        // are read by property name, and an unknown name reads as 0.
        QTRY_VERIFY_WITH_TIMEOUT(tiles->property("shownTiles").toInt() > 0, 20000);
        QCOMPARE(tiles->property("failedTiles").toInt(), 0);

        // A photo from disk, uploaded with the site's name and its number.
        QTemporaryDir folder;
        const QString photo = folder.filePath(QStringLiteral("reef.jpg"));
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QVERIFY(picture.save(photo, "JPEG"));
        // The dialog's answer has to be in place before the button is pressed, since the press is
        // what asks for it.
        j.platform.fileDialogs.nextOpen << QStringList{photo};
        QVERIFY2(j.press(QStringLiteral("site-editor-photo-pick")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("site-editor-photo-pending-0")), j.why());
        // The button carries the number of photos waiting to be saved.
        QCOMPARE(j.text(QStringLiteral("site-editor-photo-pick")), QStringLiteral("1"));
        // The water types read in the language of the screen; the Dutch name older sites
        // stored still picks its chip.
        QCOMPARE(j.shownText(QStringLiteral("site-editor-water-cave")), QStringLiteral("Cave"));
        QCOMPARE(j.shownText(QStringLiteral("site-editor-water-salt")), QStringLiteral("Salt water"));
        QVERIFY2(j.type(QStringLiteral("site-editor-water"), QStringLiteral("Groeve")), j.why());
        QVERIFY(j.find(QStringLiteral("site-editor-water-cave"))->property("selected").toBool());
        // Pressing the chip replaces the typed "Groeve" with the value "cave", which is also what
        // the saved site is checked for.
        QVERIFY2(j.press(QStringLiteral("site-editor-water-cave")), j.why());
        QCOMPARE(j.text(QStringLiteral("site-editor-water")), QStringLiteral("cave"));
        QVERIFY2(j.type(QStringLiteral("site-editor-region"), QStringLiteral("Zeeland")), j.why());
        // One letter offers no country; two or more offer the matching ones.
        QVERIFY2(j.type(QStringLiteral("site-editor-country"), QStringLiteral("N")), j.why());
        QVERIFY(j.shownKeys(QStringLiteral("site-editor-country-")).isEmpty());
        // Typing adds to what the field holds: "N" and "eth" make "Neth", and "er" below makes
        // "Nether". Both match the Netherlands.
        QVERIFY2(j.type(QStringLiteral("site-editor-country"), QStringLiteral("eth")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("site-editor-country-NL")), j.why());
        // A further letter that keeps the country keeps its row.
        QQuickItem *netherlands = j.find(QStringLiteral("site-editor-country-NL"));
        QVERIFY2(j.type(QStringLiteral("site-editor-country"), QStringLiteral("er")), j.why());
        // Comparing the pointers checks that the row is still the same item and was not torn down
        // and built again, which a comparison of keys would not show.
        QCOMPARE(j.find(QStringLiteral("site-editor-country-NL")), netherlands);
        QVERIFY(j.shownKeys(QStringLiteral("site-editor-country-")).size() <= 8);
        QVERIFY2(j.press(QStringLiteral("site-editor-country-NL")), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("site-editor-country-NL")), j.why());
        // The field shows a country name whose wording is not checked here. The country code
        // behind it is compared after the save.
        QVERIFY(!j.text(QStringLiteral("site-editor-country")).isEmpty());
        j.shoot(QStringLiteral("sites-editor"));

        // The photo opens in the viewer by keyboard and by mouse; Escape closes it.
        QVERIFY2(j.press(QStringLiteral("site-editor-photo-pending-0")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("site-photo-viewer")), j.why());
        QCOMPARE(j.text(QStringLiteral("site-photo-viewer-counter")), QStringLiteral("1 / 1"));
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("site-photo-viewer")), j.why());
        // Escape may close only the viewer. If it also reached the page beneath, the unsaved form
        // would be gone.
        QVERIFY(j.isShown(QStringLiteral("new-site-page")));
        QVERIFY2(j.click(QStringLiteral("site-editor-photo-pending-0")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("site-photo-viewer")), j.why());
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("site-photo-viewer")), j.why());

        // The review search names the site and the chosen country.
        QVERIFY2(j.press(QStringLiteral("site-editor-tripadvisor")), j.why());
        QTRY_COMPARE_WITH_TIMEOUT(j.platform.urlOpener.opened.size(), 1, 5000);
        QCOMPARE(j.platform.urlOpener.opened.first(),
                 tripadvisorSearchUri(QString(), j.text(QStringLiteral("site-editor-country")), QStringLiteral("Reef")));

        // The site on the full-screen map: title, place line and the photo strip.
        QVERIFY2(j.click(QStringLiteral("site-hero-map")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("record-site-map-page")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("record-site-map")), j.why());
        QCOMPARE(j.text(QStringLiteral("record-site-map-title")), QStringLiteral("Reef"));
        // The region comes first in the place line, followed by a comma and the rest. Only the
        // region part is compared.
        QVERIFY(j.text(QStringLiteral("record-site-map-place")).startsWith(QStringLiteral("Zeeland, ")));
        QVERIFY(j.isShown(QStringLiteral("record-site-map-photos")));
        QVERIFY2(j.click(QStringLiteral("record-site-map-back")), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("record-site-map-page")), j.why());

        QVERIFY2(j.click(QStringLiteral("site-editor-save")), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("new-site-page")), j.why());
        const QList<UserSite> sites = testing::await(j.api().listMySites(token));
        QCOMPARE(sites.size(), 1);
        // Everything below is read back from the service, so it checks what was stored and not
        // what the form displayed.
        const UserSite reef = siteNamed(sites, QStringLiteral("Reef"));
        QCOMPARE(reef.waterType.value_or(QString()), QStringLiteral("cave"));
        QCOMPARE(reef.region.value_or(QString()), QStringLiteral("Zeeland"));
        QCOMPARE(reef.countryCode.value_or(QString()), QStringLiteral("NL"));
        // The latitude is optional, so it is tested before it is read. The allowance of 0.0001 is
        // ten times the last decimal of the field that north was read from.
        QVERIFY(reef.latitude && std::abs(*reef.latitude - north) < 1e-4);
        // The page can close before the photo is attached, so the count is polled. The macro
        // evaluates its expression again on every try, which makes each try a new request.
        QTRY_COMPARE_WITH_TIMEOUT(
            testing::await(j.api().listEntityMedia(token, reef.id, QStringLiteral("site"))).size(), 1, 10000);
        bool titled = false;
        // The title is looked for among the library's items, as the upload is expected to be named
        // after the site with a number behind it: "Reef 1" for the first photo.
        for (const LogbookMedia &m : testing::await(j.api().listLibraryMedia(token, 80)).items)
            titled = titled || m.title == QStringLiteral("Reef 1");
        QVERIFY(titled);

        // The logbook's site row opens the editor on it; a change is patched onto it.
        QVERIFY2(j.openLogbook(), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("logbook-tab-sites")), j.why());
        QVERIFY2(j.click(QStringLiteral("logbook-tab-sites")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("logbook-site-") + reef.id), j.why());
        QVERIFY2(j.click(QStringLiteral("logbook-site-") + reef.id), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("site-detail-page")), j.why());
        QVERIFY2(j.click(QStringLiteral("site-detail-edit")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("edit-site-page")), j.why());
        // The id comes from the service, and first() is valid because the count above has already
        // reached 1. The wait also makes sure the stored photo is in the form before anything is
        // changed.
        QVERIFY2(j.waitShown(QStringLiteral("site-editor-media-") +
                             testing::await(j.api().listEntityMedia(token, reef.id, QStringLiteral("site"))).first().id),
                 j.why());
        QCOMPARE(j.text(QStringLiteral("site-editor-name")), QStringLiteral("Reef"));
        QVERIFY2(j.retype(QStringLiteral("site-editor-name"), QStringLiteral("Reef North")), j.why());
        // A photo of the library is ticked, added to the form and attached with the save.
        QByteArray wreckJpeg;
        QBuffer wreckBuffer(&wreckJpeg);
        wreckBuffer.open(QIODevice::WriteOnly);
        // The same picture is encoded in memory this time, as this upload goes straight to the
        // service and needs no file.
        QVERIFY(picture.save(&wreckBuffer, "JPEG"));
        // Uploaded before the library is opened, so that the list can contain it. At this point it
        // belongs to the library only and not to the site.
        const LogbookMedia wreck = testing::await(
            j.api().uploadLibraryMedia(token, wreckJpeg, QStringLiteral("image/jpeg"), QStringLiteral("wreck.jpg")));
        QVERIFY2(j.press(QStringLiteral("site-editor-library-media")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("site-library-media-") + wreck.id), j.why());
        // With nothing ticked there is nothing to add, so the button has to be disabled until the
        // press below.
        QVERIFY(!j.find(QStringLiteral("site-library-media-add"))->isEnabled());
        QVERIFY2(j.press(QStringLiteral("site-library-media-") + wreck.id), j.why());
        j.shoot(QStringLiteral("sites-editor-library"));
        QVERIFY2(j.press(QStringLiteral("site-library-media-add")), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("library-media")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("site-editor-library-pending-") + wreck.id), j.why());
        QVERIFY2(j.click(QStringLiteral("site-editor-save")), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("edit-site-page")), j.why());
        const QList<UserSite> after = testing::await(j.api().listMySites(token));
        // Still one site: the save changed the existing record and did not create a second one.
        QCOMPARE(after.size(), 1);
        QCOMPARE(after.first().name, QStringLiteral("Reef North"));
        // Two photos now, the one uploaded with the new site and the one picked from the library.
        // The first must survive the edit.
        QTRY_COMPARE_WITH_TIMEOUT(
            testing::await(j.api().listEntityMedia(token, reef.id, QStringLiteral("site"))).size(), 2, 10000);
        // The page shows the changed site; closed, the logbook reloads behind it.
        QVERIFY2(j.waitFor([&] { return j.text(QStringLiteral("site-detail-title")) == QStringLiteral("Reef North"); }),
                 qPrintable(j.text(QStringLiteral("site-detail-title"))));
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("site-detail-page")), j.why());
        // The next click goes to a button keyed to this same site, so the reloaded row has to be
        // in place first.
        QVERIFY2(j.waitSteady(QStringLiteral("logbook-site-") + reef.id), j.why());

        // Complete, the site is offered to the catalogue once.
        const QString suggest = QStringLiteral("logbook-site-suggest-") + reef.id;
        QVERIFY2(j.click(suggest), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("logbook-site-suggest-confirm")), j.why());
        QVERIFY2(j.click(QStringLiteral("logbook-site-suggest-yes")), j.why());
        QVERIFY2(j.waitFor([&] { return j.text(QStringLiteral("snack-bar-text")) == l10n::t("suggestSent"); }),
                 qPrintable(j.text(QStringLiteral("snack-bar-text"))));
        // The button is looked up anew on each try and checked for null, since the list may be
        // rebuilt meanwhile and a kept pointer could dangle. It has to stay present but disabled,
        // so the site cannot be offered twice.
        QVERIFY2(j.waitFor([&] { return j.find(suggest) && !j.find(suggest)->isEnabled(); }), j.why());
        // QCOMPARE wants the same type on both sides, hence the wrapped string. A site without a
        // status fails here as well.
        QCOMPARE(testing::await(j.api().listMySites(token)).first().catalogSuggestStatus,
                 std::optional<QString>(QStringLiteral("pending")));
    }

    // Stepping through the logbook's sites asks first about unsaved edits.
    void stepThroughTheSitesOfTheLogbook() {
        Journey j;
        QVERIFY2(j.startService(), j.why());
        tileservices::setServiceBases(j.service.baseUrl(), j.service.baseUrl());
        const QString email = QStringLiteral("steps@example.org");
        const QString token = j.createAccount(email);
        // The sites are created through the service before the app starts, so the logbook has both
        // from its first load. Alpha is expected above Bravo, which decides which step buttons are
        // enabled.
        const QString alpha = j.createSite(token, QStringLiteral("Alpha"));
        const QString bravo = j.createSite(token, QStringLiteral("Bravo"));
        QVERIFY2(!alpha.isEmpty() && !bravo.isEmpty(), j.why());
        QVERIFY2(j.launch(), j.why());
        QVERIFY2(j.signIn(email), j.why());
        QVERIFY2(j.openLogbook(), j.why());
        QVERIFY2(j.click(QStringLiteral("logbook-tab-sites")), j.why());
        QVERIFY2(j.click(QStringLiteral("logbook-site-") + alpha), j.why());
        QVERIFY2(j.click(QStringLiteral("site-detail-edit")), j.why());
        // The key holds the site's id, so waiting for it tells which site the editor is on. The
        // later steps are followed in the same way.
        QVERIFY2(j.waitShown(QStringLiteral("site-editor-") + alpha), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("site-step-row")), j.why());
        // Alpha is the first site, so there is nothing to step up to.
        QVERIFY(!j.find(QStringLiteral("site-step-up"))->isEnabled());

        // Unsaved: cancel stays, discard steps without saving.
        QVERIFY2(j.waitGone(QStringLiteral("site-loading-bar")), j.why());
        QVERIFY2(j.retype(QStringLiteral("site-editor-name"), QStringLiteral("Alpha changed")), j.why());
        QVERIFY2(j.click(QStringLiteral("site-step-down")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("site-step-unsaved")), j.why());
        QVERIFY2(j.click(QStringLiteral("site-step-cancel")), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("site-step-unsaved")), j.why());
        QCOMPARE(j.text(QStringLiteral("site-editor-name")), QStringLiteral("Alpha changed"));
        // The cancelled question left the edit unsaved, so the same step asks again, and this time
        // the edit is dropped.
        QVERIFY2(j.click(QStringLiteral("site-step-down")), j.why());
        QVERIFY2(j.click(QStringLiteral("site-step-discard")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("site-editor-") + bravo), j.why());
        QCOMPARE(j.text(QStringLiteral("site-editor-name")), QStringLiteral("Bravo"));

        // Save: the edit is patched, then the step happens.
        QVERIFY2(j.waitGone(QStringLiteral("site-loading-bar")), j.why());
        QVERIFY2(j.retype(QStringLiteral("site-editor-name"), QStringLiteral("Bravo North")), j.why());
        QCOMPARE(j.text(QStringLiteral("site-editor-name")), QStringLiteral("Bravo North"));
        // From Bravo the way back is up. Alpha's editor appearing below shows that the step went
        // ahead after the save.
        QVERIFY2(j.click(QStringLiteral("site-step-up")), j.why());
        QVERIFY2(j.click(QStringLiteral("site-step-save")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("site-editor-") + alpha), j.why());
        QStringList names;
        for (const UserSite &site : testing::await(j.api().listMySites(token))) names << site.name;
        // Sorted because only the names matter here, not the order in which the service lists
        // them.
        names.sort();
        // One list settles both choices: "Alpha" shows that the discarded "Alpha changed" was
        // never stored, and "Bravo North" that the saved edit was.
        QCOMPARE(names, (QStringList{QStringLiteral("Alpha"), QStringLiteral("Bravo North")}));
    }

    // With PELARVINDE_SHOTS=DIR: the editor and the pin picker at both window sizes.
    void screenshotsAtBothSizes() {
        // A skipped slot does not count as a failure, so an ordinary run without the folder still
        // passes.
        if (qEnvironmentVariableIsEmpty("PELARVINDE_SHOTS")) QSKIP("no PELARVINDE_SHOTS folder");
        for (const QSize size : {QSize(1600, 1000), QSize(900, 700)}) {
            // A new Journey for each size, because the window size is given at launch. Each pass
            // also starts its own service, which lets both register the same address.
            Journey j;
            QVERIFY2(j.startService(), j.why());
            tileservices::setServiceBases(j.service.baseUrl(), j.service.baseUrl());
            const QString email = QStringLiteral("shots@example.org");
            QVERIFY2(!j.createAccount(email).isEmpty(), j.why());
            QVERIFY2(j.launch(size), j.why());
            QVERIFY2(j.signIn(email), j.why());
            // Gives "-1600x1000" and "-900x700", so the second pass does not overwrite the
            // pictures of the first.
            const QString suffix = QStringLiteral("-%1x%2").arg(size.width()).arg(size.height());
            QVERIFY2(j.click(QStringLiteral("nav-new-site")), j.why());
            QVERIFY2(j.waitShown(QStringLiteral("new-site-page")), j.why());
            QVERIFY2(j.type(QStringLiteral("site-editor-name"), QStringLiteral("Oosterschelde, Zeelandbrug")), j.why());
            // The paste field takes a plain pair as well as a map link.
            QVERIFY2(j.type(QStringLiteral("site-editor-coord-paste"), QStringLiteral("51.6266, 3.9280")), j.why());
            QVERIFY2(j.press(QStringLiteral("map-mode-osm")), j.why());
            auto *tiles = j.find(QStringLiteral("site-map-tiles"));
            QVERIFY(tiles);
            QTRY_VERIFY_WITH_TIMEOUT(tiles->property("shownTiles").toInt() > 0, 20000);
            // One drawn tile is enough to pass the check above, so the pause gives the rest of the
            // map time to fill in before the picture is taken.
            j.wait(500);
            j.shoot(QStringLiteral("sites-editor") + suffix);
            QVERIFY2(j.press(QStringLiteral("site-editor-pick-map")), j.why());
            QVERIFY2(j.waitShown(QStringLiteral("site-pin-picker-map")), j.why());
            auto *picker = j.find(QStringLiteral("site-map-gestures"));
            QVERIFY(picker);
            // The picker is a full-screen map, so it waits for more than ten tiles where the
            // editor's map needs just one.
            QTRY_VERIFY_WITH_TIMEOUT(picker->property("shownTiles").toInt() > 10, 10000);
            j.wait(800);
            j.shoot(QStringLiteral("sites-pin-picker") + suffix);
        }
    }
};

// The class is declared in a .cpp file, so the moc output for its Q_OBJECT has to be included
// here, below the full declaration.
PELARVINDE_TEST(SitesJourney)
#include "tst_sites.moc"
