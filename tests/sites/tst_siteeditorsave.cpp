// The site editor's save against a fake service: one create, then patches; a site
// created before a failed upload is patched on the next save, never created twice; what
// is typed out of range or without a name sends nothing; photos are titled by the name.
#include "api/httppelarvindeapi.h"
#include "api/records/session.h"
#include "fakeplatform.h"
#include "fakeservice.h"
#include "features/sites/editor/siteeditorpagestate.h"
#include "l10n/uicopy.h"
#include "offline/offlineengine.h"
#include "testregistry.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <memory>

using testing::FakeReply;
using testing::FakeRequest;

namespace {

// Matches the exact recorded path, so a request to "/sites/s1" does not count under "/sites", and
// a route pattern such as "/sites/{id}" would count nothing. The list runs from the fake's start
// in init(), so the number covers all saves of one test together.
int countOf(const testing::FakeService &fake, const QByteArray &method, const QString &path) {
    int n = 0;
    for (const FakeRequest &r : fake.requests())
        if (r.method == method && r.path == path) ++n;
    return n;
}

PickedImageFile photo(const QString &name) {
    PickedImageFile file;
    // The length is given by hand: four escaped bytes and twenty characters make 24. Change the
    // text and the number must follow, as a larger one would read past the literal. The space
    // after the last escape also ends it, since a hex escape takes in any hex digits that follow.
    file.bytes = QByteArray("\xFF\xD8\xFF\xE0 not much of a photo", 24);
    file.name = name;
    file.contentType = QStringLiteral("image/jpeg");
    return file;
}

} // namespace

// Qt Test calls init() before and cleanup() after each test function and each data row, all on one
// object of this class. The fake, the outbox and the api are therefore new every time, while
// m_session and m_files are plain members that cleanup() leaves as they are. The tests build a
// SiteEditorPageState from services(), act on it as the page would, wait with QTRY macros for its
// coroutines, and then read both the state and the requests the fake recorded.
class SiteEditorSaveTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The order matters: the service is started before its address is read into the options, and
    // the outbox exists before the api is handed its raw pointer.
    void init() {
        m_platform = std::make_unique<testing::FakePlatform>();
        m_fake = std::make_unique<testing::FakeService>();
        QVERIFY(m_fake->start());
        HttpPelarvindeApi::Options options;
        options.baseUrl = m_fake->baseUrl().toString();
        m_outbox = std::make_unique<OfflineEngine>();
        m_api = std::make_unique<HttpPelarvindeApi>(QStringLiteral("macos"), m_outbox.get(), options);
        m_session.accessToken = QStringLiteral("tok");
        m_session.userId = QStringLiteral("u1");
        // Routes shared by all tests; a test adds its own on top. The replies are fixed and say
        // "Reef" whatever was sent, so what the editor really sent has to be read from the
        // recorded requests.
        m_fake->route("POST", "/sites", FakeReply::json(201, R"({"id":"s1","name":"Reef"})"));
        m_fake->route("PATCH", "/sites/{id}", FakeReply::json(200, R"({"id":"s1","name":"Reef"})"));
    }
    // Taken down against the order of init(): the api goes first because it holds a plain pointer
    // to the outbox and talks to the fake.
    void cleanup() {
        m_api.reset();
        m_outbox.reset();
        m_fake.reset();
        m_platform.reset();
    }

    // The decision: a new site saved once stays one site.
    void aFailedUploadAfterTheCreateIsFollowedByOnePatch() {
        // The answers are handed out in order, one per upload: the first save meets the 422, the
        // second gets id m1.
        m_fake->routeSequence("POST", "/media/upload",
                              {FakeReply::json(422, R"({"detail":"not a photo"})"),
                               FakeReply::json(201, R"({"id":"m1"})")});
        m_fake->route("POST", "/media/{id}/attach", FakeReply::json(200, "{}"));
        m_fake->route("PATCH", "/media/{id}", FakeReply::json(200, R"({"id":"m1","title":"Reef 1"})"));
        SiteEditorPageState state(services(), std::nullopt);
        // The trailing space has a purpose. Untrimmed, the title would have two spaces before its
        // number and the search for "Reef 1" below would miss it.
        state.setName(QStringLiteral(" Reef "));
        QList<PickedImageFile> files{photo(QStringLiteral("a.jpg"))};
        // Must be set before pickPhotos(), not before the state is built: the picker in services()
        // reads m_files through a pointer at the moment it is called.
        m_files = files;
        state.pickPhotos();
        QTRY_COMPARE(state.pendingFiles().size(), 1);
        // Made before the first save, so that one spy shows both halves: no close after the failed
        // save, one close after the second.
        QSignalSpy closed(&state, &SiteEditorPageState::closeRequested);

        state.save();
        // Relies on save() raising saving() before it returns. Were it raised later, this wait
        // would end at once and the checks below would run before the upload had failed.
        QTRY_VERIFY(!state.saving());
        QVERIFY(!state.message().isEmpty());
        QCOMPARE(closed.size(), 0);
        QCOMPARE(countOf(*m_fake, "POST", QStringLiteral("/sites")), 1);
        // The id kept from the create is what turns the next save into a patch, and the refused
        // file stays pending so that the same save can send it again.
        QCOMPARE(state.siteId().value_or(QString()), QStringLiteral("s1"));
        QCOMPARE(state.pendingFiles().size(), 1);

        state.save();
        // The wait ends on either outcome, a finished save or a request to close. The next check
        // then tells them apart and prints the state's message if the page stayed open.
        QTRY_VERIFY(!state.saving() || closed.size() == 1);
        QVERIFY2(closed.size() == 1, qPrintable(state.message()));
        QCOMPARE(countOf(*m_fake, "POST", QStringLiteral("/sites")), 1);
        // One patch over both saves: the first save only created the site, the second only patched
        // it.
        QCOMPARE(countOf(*m_fake, "PATCH", QStringLiteral("/sites/s1")), 1);
        // The upload is named after the site and its number among the site's photos.
        bool titled = false;
        for (const FakeRequest &r : m_fake->requests())
            if (r.path == QStringLiteral("/media/m1") && r.body.contains("Reef 1")) titled = true;
        QVERIFY(titled);
    }

    // A photo that went up is off the list: saving again sends only the ones that did not,
    // numbered on after the ones that did.
    void aRetriedSaveSendsOnlyThePhotosThatDidNotGoUp() {
        // Three answers for three uploads over two saves: a.jpg is taken, b.jpg is refused, and
        // b.jpg is taken on the second save as m2.
        m_fake->routeSequence("POST", "/media/upload",
                              {FakeReply::json(201, R"({"id":"m1"})"), FakeReply::json(422, R"({"detail":"not a photo"})"),
                               FakeReply::json(201, R"({"id":"m2"})")});
        m_fake->route("POST", "/media/{id}/attach", FakeReply::json(200, "{}"));
        m_fake->route("PATCH", "/media/{id}", FakeReply::json(200, R"({"id":"m1"})"));
        SiteEditorPageState state(services(), std::nullopt);
        state.setName(QStringLiteral("Reef"));
        m_files = {photo(QStringLiteral("a.jpg")), photo(QStringLiteral("b.jpg"))};
        state.pickPhotos();
        QTRY_COMPARE(state.pendingFiles().size(), 2);
        QSignalSpy closed(&state, &SiteEditorPageState::closeRequested);

        state.save();
        QTRY_VERIFY(!state.saving());
        QVERIFY(!state.message().isEmpty());
        QCOMPARE(state.pendingFiles().size(), 1);
        // The size alone would not show which photo was dropped, so the name is checked as well:
        // the refused one has to be the one that stays.
        QCOMPARE(state.pendingFiles().first().name, QStringLiteral("b.jpg"));

        state.save();
        QTRY_COMPARE(closed.size(), 1);
        // Looks for the file name with its quotes in the upload's multipart body, as the path is
        // the same for every photo. Refused uploads count too, because the fake records a request
        // whatever it answers.
        const auto uploadsOf = [&](const QByteArray &name) {
            int n = 0;
            for (const FakeRequest &r : m_fake->requests())
                if (r.path == QStringLiteral("/media/upload") && r.body.contains("filename=\"" + name + '"')) ++n;
            return n;
        };
        QCOMPARE(uploadsOf("a.jpg"), 1);
        // Two for b.jpg: the refused upload and the accepted one. A list that was not shortened
        // after the first save would show a.jpg twice as well.
        QCOMPARE(uploadsOf("b.jpg"), 2);
        QCOMPARE(countOf(*m_fake, "POST", QStringLiteral("/sites")), 1);
        // On the second save b.jpg is the sole pending file, yet a.jpg already took number 1, so
        // it must become "Reef 2". Numbering from the pending list alone would give "Reef 1"
        // again.
        bool titled = false;
        for (const FakeRequest &r : m_fake->requests())
            if (r.path == QStringLiteral("/media/m2") && r.body.contains("Reef 2")) titled = true;
        QVERIFY(titled);
    }

    // The message column holds a copy key, not the text; the test looks it up with UiCopy::t().
    // Each row has one reason to be refused: the first has no coordinates, and the other two pair
    // a bad value with a good one, 95 with 4.3 and -181 with 52.
    void nothingIsSentWithoutANameOrOutOfRange_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("lat");
        QTest::addColumn<QString>("lon");
        QTest::addColumn<QString>("message");
        QTest::newRow("no name") << "  " << "" << "" << "enterName";
        QTest::newRow("latitude 95") << "Reef" << "95" << "4.3" << "siteCoordsOutOfRange";
        QTest::newRow("longitude -181") << "Reef" << "52" << "-181" << "siteCoordsOutOfRange";
    }
    void nothingIsSentWithoutANameOrOutOfRange() {
        QFETCH(QString, name);
        QFETCH(QString, lat);
        QFETCH(QString, lon);
        QFETCH(QString, message);
        SiteEditorPageState state(services(), std::nullopt);
        state.setName(name);
        state.editCoordinate(true, lat);
        state.editCoordinate(false, lon);
        // Holds for all three rows: two empty fields are no position, and neither is a pair with
        // one half out of range.
        QVERIFY(!state.hasPosition());
        state.save();
        // There is no event to wait for when nothing should be sent. The fixed pause gives an
        // unwanted request time to reach the fake; a count taken straight after save() would be
        // zero either way.
        QTest::qWait(50);
        QCOMPARE(countOf(*m_fake, "POST", QStringLiteral("/sites")), 0);
        QCOMPARE(state.message(), UiCopy::t(message));
    }

    // The first argument of editCoordinate() and leaveCoordinate() picks the field: true is the
    // latitude, false the longitude. Typing leaves the text alone, even with a decimal comma,
    // while the number is already read as 52.1. Leaving the field rewrites a valid value with five
    // decimals, and nothing here is saved or sent.
    void typedCoordinatesAndPastedLinks() {
        SiteEditorPageState state(services(), std::nullopt);
        // Two numbers typed into their own fields stay as typed.
        state.editCoordinate(true, QStringLiteral("52,1"));
        state.editCoordinate(false, QStringLiteral("4.3"));
        QVERIFY(state.hasPosition());
        QCOMPARE(state.latText(), QStringLiteral("52,1"));
        QCOMPARE(state.latitude(), 52.1);
        state.leaveCoordinate(true);
        QCOMPARE(state.latText(), QStringLiteral("52.10000"));
        // Leaving a latitude of 95 keeps the text.
        state.editCoordinate(true, QStringLiteral("95"));
        state.leaveCoordinate(true);
        QCOMPARE(state.latText(), QStringLiteral("95"));
        QVERIFY(!state.coordError().isEmpty());
        // A map link fills both fields and leaves the paste field as typed.
        const QString link = QStringLiteral("https://maps.google.com/?q=52.1,4.3");
        state.editPaste(link);
        QCOMPARE(state.latText(), QStringLiteral("52.10000"));
        QCOMPARE(state.lonText(), QStringLiteral("4.30000"));
        QCOMPARE(state.pasteText(), link);
        // The message left by the 95 above has to go once the link has filled in a valid pair.
        QVERIFY(state.coordError().isEmpty());
        // The clipboard's link rewrites the paste field too.
        m_platform->clipboard.setText(link);
        // Unlike editPaste(), which must not change text under the user's cursor, this replaces
        // the paste field with the pair it found, in the five-decimal form.
        state.pasteFromClipboard();
        QCOMPARE(state.pasteText(), QStringLiteral("52.10000, 4.30000"));
        m_platform->clipboard.setText(QStringLiteral("no place"));
        state.pasteFromClipboard();
        QCOMPARE(state.message(), UiCopy::t(QStringLiteral("pasteGpsFailed")));
    }

    // Passing a site as the second argument makes this an edit, so even the first save has to be a
    // patch. The emptied region and the unknown country are opposite cases: one must be sent as
    // empty, the other must not be sent.
    void anExistingSiteIsPatchedWithAnEmptiedRegion() {
        UserSite site;
        site.id = QStringLiteral("s1");
        site.name = QStringLiteral("Reef");
        site.region = QStringLiteral("Zeeland");
        m_fake->route("GET", "/sites/s1", FakeReply::json(200, R"({"id":"s1","name":"Reef","region":"Zeeland"})"));
        m_fake->route("GET", "/media", FakeReply::json(200, "[]"));
        SiteEditorPageState state(services(), site);
        state.start();
        // The edits wait until loading is over, so the service's "Zeeland" cannot arrive after the
        // region has been emptied.
        QTRY_VERIFY(!state.loading());
        state.setRegion(QString());
        state.setCountry(QStringLiteral("Nowhereland"));
        QSignalSpy closed(&state, &SiteEditorPageState::closeRequested);
        state.save();
        QTRY_COMPARE(closed.size(), 1);
        QCOMPARE(countOf(*m_fake, "POST", QStringLiteral("/sites")), 0);
        for (const FakeRequest &r : m_fake->requests())
            if (r.method == "PATCH") {
                // The key has to be there with an empty value, because a patch without it would
                // say nothing about the region and the old one would stay.
                QVERIFY2(r.body.contains("\"region\":\"\""), r.body.constData());
                // "Nowhereland" yields no country code, so the key is left out and the rest of the
                // form is still saved.
                QVERIFY2(!r.body.contains("country_code"), r.body.constData());
            }
    }

    // A library pick already attached, or chosen twice, is attached once; a picked file's
    // title counts the site's photos: 2 attached and 1 new pick make the file "Reef 4".
    void libraryPicksAreAttachedOnceAndFilesCountOn() {
        UserSite site;
        site.id = QStringLiteral("s1");
        site.name = QStringLiteral("Reef");
        m_fake->route("GET", "/sites/s1", FakeReply::json(200, R"({"id":"s1","name":"Reef"})"));
        m_fake->route("GET", "/media",
                      FakeReply::json(200, R"([{"id":"a1","content_type":"text/plain"},{"id":"a2","content_type":"text/plain"}])"));
        // Of these three, a1 is already on the site, l1 is new and v1 is a video. That leaves two
        // to offer, a1 and l1.
        m_fake->route("GET", "/me/media",
                      FakeReply::json(200, R"({"items":[{"id":"a1","content_type":"image/jpeg"},)"
                                           R"({"id":"l1","content_type":"image/jpeg"},{"id":"v1","content_type":"video/mp4"}]})"));
        m_fake->route("POST", "/media/{id}/attach", FakeReply::json(200, "{}"));
        m_fake->route("POST", "/media/upload", FakeReply::json(201, R"({"id":"m9"})"));
        m_fake->route("PATCH", "/media/{id}", FakeReply::json(200, R"({"id":"m9"})"));
        QList<int> offeredCounts;
        SiteEditorServices s = services();
        auto *counts = &offeredCounts;
        // Stands in for the library dialog: notes how many items it was offered and picks them
        // all, so the already attached a1 comes back as a choice on both rounds.
        s.chooseLibrary = [counts](QList<LogbookMedia> offered) {
            counts->append(int(offered.size()));
            return chooseAll(offered);
        };
        m_files = {photo(QStringLiteral("b.jpg"))};
        SiteEditorPageState state(s, site);
        state.start();
        QTRY_VERIFY(!state.loading());
        QCOMPARE(state.attachedIds(), (QStringList{QStringLiteral("a1"), QStringLiteral("a2")}));
        state.pickLibraryPhotos();
        QTRY_COMPARE(offeredCounts.size(), 1);
        QCOMPARE(offeredCounts.first(), 2); // the video is not offered
        // The first pick has to be over before the second starts, so that the second meets a list
        // that already holds l1.
        QTRY_VERIFY(!state.pickingPhotos());
        state.pickLibraryPhotos();
        QTRY_COMPARE(offeredCounts.size(), 2);
        QTRY_VERIFY(!state.pickingPhotos());
        // Two rounds returned a1 and l1 twice. a1 is dropped because the site has it, and the
        // second l1 because it is already chosen.
        QCOMPARE(state.libraryIds(), QStringList{QStringLiteral("l1")});
        state.pickPhotos();
        QTRY_COMPARE(state.pendingFiles().size(), 1);
        // The chip counts all three kinds: two attached, one from the library and one pending
        // file.
        QCOMPARE(state.photoChipText(), QStringLiteral("4"));
        QSignalSpy closed(&state, &SiteEditorPageState::closeRequested);
        state.save();
        QTRY_COMPARE(closed.size(), 1);
        QCOMPARE(countOf(*m_fake, "POST", QStringLiteral("/media/l1/attach")), 1);
        QCOMPARE(countOf(*m_fake, "POST", QStringLiteral("/media/a1/attach")), 0);
        bool titled = false;
        for (const FakeRequest &r : m_fake->requests())
            if (r.path == QStringLiteral("/media/m9") && r.body.contains("Reef 4")) titled = true;
        QVERIFY(titled);
    }

    // The typed name and region find places; the newest typing wins, and a chosen place
    // becomes the position with its label.
    void placeSuggestionsForTheTypedName() {
        // The answer depends on the query, which shows whose request won: one sent for "Brug"
        // alone would leave the list empty.
        m_fake->route("GET", "/meteo/geocode", [](const FakeRequest &r) {
            if (r.rawQuery.contains("Zeeland"))
                return FakeReply::json(200, R"({"items":[{"label":"Zeelandbrug","latitude":51.62,"longitude":3.93}]})");
            return FakeReply::json(200, R"({"items":[]})");
        });
        SiteEditorPageState state(services(), std::nullopt);
        state.setName(QStringLiteral("Brug"));
        state.setRegion(QStringLiteral("Zeeland"));
        // True straight after typing. The wait below depends on that, or it would pass before
        // anything was asked.
        QVERIFY(state.geocoding());
        QTRY_VERIFY(!state.geocoding());
        int asked = 0;
        for (const FakeRequest &r : m_fake->requests()) asked += r.path == QStringLiteral("/meteo/geocode");
        // Two edits in a row lead to one request, so the search waits for the typing to settle
        // instead of asking on every change.
        QCOMPARE(asked, 1);
        QCOMPARE(state.geoHitRows()->count(), 1);
        const QVariantMap hit = state.geoHitRows()->rows().first();
        QCOMPARE(hit.value("label").toString(), QStringLiteral("Zeelandbrug"));
        QCOMPARE(hit.value("line").toString(), QStringLiteral("51.6200° , 3.9300°"));
        QCOMPARE(hit.value("chosen").toBool(), false);
        state.chooseGeoHit(0);
        QCOMPARE(state.latText(), QStringLiteral("51.62000"));
        // The rows are fetched again because hit is a copy taken before the choice and would still
        // say false.
        QCOMPARE(state.geoHitRows()->rows().first().value("chosen").toBool(), true);
        // The label is the last line of the text, while the source follows a " · " before it. The
        // check after the pasted pair uses that same separator to show that the source is gone.
        QVERIFY(state.coordsLine().endsWith(QStringLiteral("\nZeelandbrug")));
        QVERIFY(state.coordsLine().contains(QStringLiteral(" · ") + UiCopy::t(QStringLiteral("coordSourceGeocode"))));
        // A pasted pair tells no source.
        state.editPaste(QStringLiteral("51.5, 3.5"));
        QCOMPARE(state.latText(), QStringLiteral("51.50000"));
        QVERIFY(!state.coordsLine().contains(QStringLiteral(" · ")));
    }

    // The location button shows only when the device can tell a position; a refusal is
    // said under the fields and leaves the position alone.
    void theDevicePositionFillsTheFields() {
        // Set before the state is built, since the state itself asks whether a position can be
        // had. The answer comes later, hence the wait on gpsAvailable().
        m_platform->location.available = true;
        m_platform->location.answer.status = platform::Location::Status::Denied;
        SiteEditorPageState state(services(), std::nullopt);
        QTRY_VERIFY(state.gpsAvailable());
        state.useGps();
        QTRY_VERIFY(!state.gpsBusy());
        QCOMPARE(state.coordError(), UiCopy::t(QStringLiteral("gpsDenied")));
        QVERIFY(!state.hasPosition());
        // The same fake now answers differently: an earlier refusal must not keep a second try
        // from working, and its message has to be cleared.
        m_platform->location.answer.status = platform::Location::Status::Ok;
        m_platform->location.answer.latitude = 51.5;
        m_platform->location.answer.longitude = 3.75;
        state.useGps();
        QTRY_VERIFY(state.hasPosition());
        QCOMPARE(state.latText(), QStringLiteral("51.50000"));
        QCOMPARE(state.lonText(), QStringLiteral("3.75000"));
        QVERIFY(state.coordError().isEmpty());
        QVERIFY(state.coordsLine().endsWith(QStringLiteral(" · ") + UiCopy::t(QStringLiteral("gps")) + QLatin1Char('\n') +
                                            UiCopy::t(QStringLiteral("diveGps"))));
    }

    // Without a position the picker starts at the region; without region or country it
    // does not open.
    void thePinPickerStartsAtTheRegion() {
        m_fake->route("GET", "/meteo/geocode", [](const FakeRequest &r) {
            if (r.rawQuery.contains("Zeeland"))
                return FakeReply::json(200, R"({"items":[{"label":"Zeeland","latitude":51.5,"longitude":3.8}]})");
            return FakeReply::json(200, R"({"items":[]})");
        });
        QList<std::pair<double, double>> starts;
        SiteEditorServices s = services();
        auto *asked = &starts;
        // Notes where the picker was told to start and returns no pin, as if the user had backed
        // out. That is why hasPosition() must still be false at the end.
        s.pickPin = [asked](bool, QString, int, double lat, double lon) {
            asked->append({lat, lon});
            return noPin();
        };
        SiteEditorPageState state(s, std::nullopt);
        // The first try has nowhere to start and reports it in a snack bar, which warns here
        // because no navigator is hosted. This must come before the call, and Qt Test fails the
        // test if the warning does not appear, so it also proves that the user is told.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("snack bar without a navigator")));
        state.openPinPicker();
        QTest::qWait(100);
        QVERIFY(starts.isEmpty());
        state.setRegion(QStringLiteral("Zeeland"));
        state.openPinPicker();
        QTRY_COMPARE(starts.size(), 1);
        // The start is the region's own latitude from the geocode answer. It serves as a starting
        // point and does not become the site's position.
        QCOMPARE(starts.first().first, 51.5);
        QVERIFY(!state.hasPosition());
    }

private:
    static QCoro::Task<std::optional<std::pair<double, double>>> noPin() { co_return std::nullopt; }
    // A static coroutine that takes its list by value: the copy lives in the coroutine's frame, so
    // it stays valid after the lambda that called it has returned.
    static QCoro::Task<std::optional<QList<LogbookMedia>>> chooseAll(QList<LogbookMedia> offered) {
        co_return offered;
    }
    // The services carry plain pointers to this object's members, so a state built from them must
    // be gone before cleanup(). The tests see to that by keeping it as a local. A test that needs
    // another dialog changes its own copy of the struct.
    SiteEditorServices services() {
        SiteEditorServices s;
        s.api = m_api.get();
        Session *signedIn = &m_session;
        s.session = [signedIn] { return *signedIn; };
        QList<PickedImageFile> *files = &m_files;
        // An ordinary lambda that hands the list on to pickedNow(). The list is copied at the
        // call, so a test may fill m_files after building its state.
        s.pickFiles = [files]() -> QCoro::Task<QList<PickedImageFile>> { return pickedNow(*files); };
        return s;
    }
    static QCoro::Task<QList<PickedImageFile>> pickedNow(QList<PickedImageFile> files) { co_return files; }

    // Members are destroyed in reverse order of declaration, so this order gives the same teardown
    // as cleanup(): api, outbox, fake, platform.
    std::unique_ptr<testing::FakePlatform> m_platform;
    std::unique_ptr<testing::FakeService> m_fake;
    std::unique_ptr<OfflineEngine> m_outbox;
    std::unique_ptr<HttpPelarvindeApi> m_api;
    Session m_session;
    // What the next file pick returns. It keeps its value from one test to the next, so a test
    // that picks files assigns it first.
    QList<PickedImageFile> m_files;
};

PELARVINDE_TEST(SiteEditorSaveTest)
#include "tst_siteeditorsave.moc"
