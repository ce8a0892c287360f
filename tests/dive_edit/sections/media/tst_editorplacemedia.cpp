/*
 * Checks how the place of a new dive and its pending photos affect each other, on the section
 * objects themselves and without a window. PlaceMediaFixture prepares the server's replies, logs
 * in and builds one editor; the tests then act on its place section and read the result from its
 * media section. Listing a site's photos is asynchronous, so the tests poll for photos that should
 * come and wait a fixed time for those that should not.
 */
#include "features/dive_edit/editor/newdivepagestate.h"
#include "features/dive_edit/sections/media/editormediaquestion.h"
#include "features/dive_edit/sections/media/mediasection.h"
#include "features/dive_edit/sections/place/placesection.h"
#include "sheetfixture.h"
#include "testpictures.h"
#include "testregistry.h"

#include <QBuffer>
#include <QImage>
#include <QTest>
#include <nlohmann/json.hpp>

using testing::FakeReply;

namespace {

QByteArray placeMediaPng() {
    return testing::pngBytes(4, 4, Qt::blue);
}

// Lists where each pending item came from, in list order, so a comparison checks the order as well
// as the number.
QStringList pendingOrigins(const DiveMediaSection &media) {
    QStringList origins;
    for (const PendingMedia &item : media.pendingMedia())
        origins << item.origin;
    return origins;
}

// Holds the editor and its two sections on top of the plain fixture. The editor is destroyed
// before the base class, so the services it was given stay valid until it is gone.
struct PlaceMediaFixture : testing::SheetFixture {
    PlaceMediaFixture() {
        // The replies are in place before the login and before the editor is built, so a request
        // made by either finds its answer.
        fake.route("GET", "/me/logbook",
                   FakeReply::json(200, "{\"first_dive_number\":1,\"units\":\"metric\"}"));
        fake.route("GET", "/buddy-links", FakeReply::json(200, "[]"));
        fake.route("GET", "/dives/preview",
                   FakeReply::json(200, "{\"number\":7,\"day_index\":1,\"day_total\":1}"));
        fake.route("GET", "/me/profile", FakeReply::json(200, "{\"default_log_level\":\"basic\"}"));
        fake.route("GET", "/sites/s1", FakeReply::json(200, "{\"id\":\"s1\",\"name\":\"Reef\"}"));
        fake.route("GET", "/media",
                   FakeReply::json(200, "[{\"id\":\"site-a\",\"content_type\":\"image/jpeg\"},"
                                        "{\"id\":\"site-b\",\"content_type\":\"image/jpeg\"}]"));
        fake.route("POST", "/auth/login",
                   FakeReply::json(200, "{\"user\":{\"id\":\"u1\",\"email\":\"ana@example.org\"},"
                                        "\"access_token\":\"tok\",\"refresh_token\":\"r1\"}"));
        (void)testing::await(api->login(QStringLiteral("ana@example.org"), QStringLiteral("pw")));
        // The session is completed before the services are taken from it and the editor is built.
        session.emailVerified = true;
        editor = std::make_unique<NewDivePageState>(editorServices(), NewDivePageOptions{});
        place = qobject_cast<DivePlaceSection *>(editor->section(QStringLiteral("place")));
        media = qobject_cast<DiveMediaSection *>(editor->section(QStringLiteral("media")));
    }
    std::unique_ptr<NewDivePageState> editor;
    // Both sections belong to the editor and are just borrowed here. The cast leaves null when the
    // editor has no section of that name or it is of another type.
    DivePlaceSection *place = nullptr;
    DiveMediaSection *media = nullptr;
};

} // namespace

// The place and the photos of a new dive move together.
class EditorPlaceMediaTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Choosing a site brings its photos; typing its name again keeps them, another name
    // drops the site, its position and its photos, and leaves the diver's own pick.
    void typedSiteNameKeepsOrDropsTheSitePhotos_data() {
        // "reef " differs from "Reef" in its capital and in the space at the end and still counts
        // as the same name; "Reef2" does not.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("kept");
        QTest::newRow("same name") << "reef " << true;
        QTest::newRow("other name") << "Reef2" << false;
    }
    void typedSiteNameKeepsOrDropsTheSitePhotos() {
        QFETCH(QString, typed);
        QFETCH(bool, kept);
        PlaceMediaFixture f;
        QVERIFY(f.place && f.media);
        // The diver's own photo goes in first, so it stands before the two photos of the site in
        // the lists below.
        f.media->appendPickedMedia(
            {{placeMediaPng(), QStringLiteral("mine.png"), QStringLiteral("image/png")}});
        NamedEntity reef =
            testing::namedEntity(QStringLiteral("s1"), QStringLiteral("Reef"), QStringLiteral("own"));
        reef.latitude = 12.5;
        reef.longitude = -70.0;
        f.place->chooseSite(reef);
        // The two site photos come from the media reply some time after the choice, so this waits
        // for them; the renaming below then has something to drop.
        QTRY_COMPARE(pendingOrigins(*f.media), (QStringList{"pick", "site", "site"}));

        f.place->onSiteText(typed);
        // No waiting here: the site, its position and its photos have to be right as soon as
        // onSiteText returns.
        QCOMPARE(f.place->siteChosen(), kept);
        QCOMPARE(f.place->siteLat().has_value(), kept);
        const QStringList expected = kept ? QStringList{"pick", "site", "site"} : QStringList{"pick"};
        QCOMPARE(pendingOrigins(*f.media), expected);
    }

    // A site typed away while its photos are still being listed never brings them back.
    void lateSitePhotosOfADroppedSiteStayOut() {
        PlaceMediaFixture f;
        f.place->chooseSite(
            testing::namedEntity(QStringLiteral("s1"), QStringLiteral("Reef"), QStringLiteral("own")));
        // Follows the choice with no event loop in between, so the photo list cannot have been
        // received yet.
        f.place->onSiteText(QStringLiteral("Reef2"));
        // The list is empty from the start, so waiting for it to be empty would prove nothing; the
        // pause gives the late reply time to arrive.
        QTest::qWait(300);
        QVERIFY(f.media->pendingMedia().isEmpty());
    }

    // The photos of a save that created the typed site are offered to that site.
    void photosAreOfferedToTheSiteTheSaveCreated() {
        PlaceMediaFixture f;
        f.fake.route("POST", "/sites", FakeReply::json(201, "{\"id\":\"s9\",\"name\":\"New Reef\"}"));
        // The reply repeats the id the client sent, or n1 when there was none, and names s9, the
        // site created by the route above.
        f.fake.route("POST", "/dives", [](const testing::FakeRequest &r) {
            const auto body = nlohmann::ordered_json::parse(r.body.toStdString());
            const QString id = QString::fromStdString(body.value("id", std::string("n1")));
            return FakeReply::json(201,
                                   QStringLiteral("{\"id\":\"%1\",\"started_at\":\"2025-12-31T09:00:00Z\","
                                                  "\"log_level\":\"basic\",\"site_id\":\"s9\"}")
                                       .arg(id)
                                       .toUtf8());
        });
        f.fake.route("POST", "/media/{id}/attach", FakeReply::json(200, "{}"));
        // The name is typed and no site is chosen, so the save has to create the site first.
        f.place->onSiteText(QStringLiteral("New Reef"));
        f.editor->setDepth(QStringLiteral("12"));
        f.editor->setMinutes(QStringLiteral("40"));
        // A photo of the diver's library, so that it has an id to offer once attached.
        f.fake.route(
            "GET", "/me/media",
            FakeReply::json(
                200, "{\"items\":[{\"id\":\"lib-a\",\"content_type\":\"image/png\",\"title\":\"A\"}]}"));
        f.fake.route("GET", "/media/lib-a/content", FakeReply::text(200, placeMediaPng(), "image/png"));
        // The task stays open while the library is shown and ends after add, so it is awaited
        // after the photo has been chosen.
        auto picking = f.media->pickLibraryMediaTask();
        QTRY_VERIFY(f.media->library()->isOpen());
        f.media->library()->toggle(QStringLiteral("lib-a"));
        f.media->library()->add();
        testing::await(std::move(picking));
        QCOMPARE(f.media->pendingMedia().size(), 1);
        // The save stops at the question, so it is kept as a task and awaited after the answer;
        // awaiting it here would block the test before it could reply.
        auto save = f.editor->save(true);
        QTRY_VERIFY(f.media->question()->isOpen());
        QCOMPARE(f.media->question()->key(), QStringLiteral("adopt-site-photos"));
        f.media->question()->answer(true);
        QVERIFY(testing::await(std::move(save)).has_value());
        QCOMPARE(f.fake.count("POST", "/sites"), 1);
        bool offered = false;
        // The photo may be attached to other things as well, so one request that names a site and
        // s9 is enough.
        for (const auto &request : f.fake.requests("POST", "/media/lib-a/attach"))
            offered =
                offered || (request.body.contains("\"entity_type\":\"site\"") && request.body.contains("s9"));
        QVERIFY(offered);
    }
};

PELARVINDE_TEST(EditorPlaceMediaTest)
#include "tst_editorplacemedia.moc"
