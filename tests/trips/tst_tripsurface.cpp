// The surface editor against a fake service: a create whose uploads all fail stays open
// and the next save patches the same moment; a photo in doubt goes again under the same
// upload key, so it lands once; six photos at most; typed coordinates; leaving while a
// photo is removed; what cannot be had says so on the page.
#include "api/httppelarvindeapi.h"
#include "api/records/session.h"
#include "fakeplatform.h"
#include "fakeservice.h"
#include "features/trips/tripsurfaceeditorstate.h"
#include "widgets/navigator/navigatorroute.h"
#include "l10n/uicopy.h"
#include "offline/offlineengine.h"
#include "qmlharness.h"
#include "testregistry.h"
#include "widgets/navigator/appnavigator.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <nlohmann/json.hpp>

using testing::FakeReply;

namespace {

// The one body answers the create and the patch in init() and is also the moment that
// tripOpening(true) edits, so its id m1 has to match the paths and the createdId() the tests
// compare. It carries no position.
const QByteArray tripSurfaceMoment =
    R"({"id":"m1","trip_id":"t1","kind":"surface","title":"Beach","occurred_at":"2024-06-10T12:00:00Z"})";

// The number goes into both bytes and name: tripPhoto(5) holds photo-5 and is called p5.jpg, which
// lets a test tell by name which photos were kept. The bytes are plain text, not a picture that
// could be decoded.
PickedImageFile tripPhoto(int n) {
    PickedImageFile f;
    f.bytes = QByteArray("photo-") + QByteArray::number(n);
    f.name = QStringLiteral("p%1.jpg").arg(n);
    f.contentType = QStringLiteral("image/jpeg");
    return f;
}

// A new moment of trip t1, or its moment m1 to edit.
TripSurfaceOpening tripOpening(bool existing) {
    TripSurfaceOpening opening;
    opening.trip.id = QStringLiteral("t1");
    opening.trip.kind = QStringLiteral("trip");
    if (existing) opening.existing = TripMoment::fromJson(Json::parse(tripSurfaceMoment.toStdString()));
    return opening;
}

} // namespace

// Some slots drive TripSurfaceEditorState alone through open() and saveAndWait(); the ones with a
// QmlHarness show the page itself and press its controls by key. Both kinds talk HTTP through
// m_api to m_fake, and the request counts are read from its log. Qt Test runs init() and cleanup()
// around each slot and each data row, so routes, counts and editor start afresh.
class TripSurfaceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        m_platform = std::make_unique<testing::FakePlatform>();
        m_fake = std::make_unique<testing::FakeService>();
        // The service has to be listening before baseUrl() is read for the options. When this
        // fails, init() returns here and Qt Test does not run the slot.
        QVERIFY(m_fake->start());
        HttpPelarvindeApi::Options options;
        options.baseUrl = m_fake->baseUrl().toString();
        // Made before the api, which is handed a plain pointer to it.
        m_outbox = std::make_unique<OfflineEngine>();
        m_api = std::make_unique<HttpPelarvindeApi>(QStringLiteral("macos"), m_outbox.get(), options);
        // These defaults let a save and an opening go through. A slot that needs another answer
        // routes the same path again, and one that saves photos has to bring its own
        // /media/upload, as none is set here.
        m_fake->route("POST", "/trips/{t}/moments", FakeReply::json(201, tripSurfaceMoment));
        m_fake->route("PATCH", "/trips/{t}/moments/{m}", FakeReply::json(200, tripSurfaceMoment));
        m_fake->route("GET", "/media", FakeReply::json(200, "[]"));
        m_fake->route("POST", "/media/{id}/attach", FakeReply::json(200, R"({"ok":true})"));
    }
    // Users go before what they point to: the editor was given the plain address of m_api, and
    // m_api that of m_outbox. In slots that never call open(), m_editor is null and its reset does
    // nothing.
    void cleanup() {
        m_editor.reset();
        m_api.reset();
        m_outbox.reset();
        m_fake.reset();
        m_platform.reset();
    }

    void aCreateWhoseUploadsFailStaysOpenAndTheNextSavePatches() {
        // The answers are used up in order. The first save takes the two 500s, one for each photo,
        // and the second save takes x1 and x2. Were an upload repeated within the first save, it
        // would already reach a 201 and the counts below would not hold.
        m_fake->routeSequence("POST", "/media/upload",
                              {FakeReply::json(500, R"({"detail":"disk full"})"),
                               FakeReply::json(500, R"({"detail":"disk full"})"),
                               FakeReply::json(201, R"({"id":"x1"})"), FakeReply::json(201, R"({"id":"x2"})")});
        open();
        m_editor->addPicked({tripPhoto(1), tripPhoto(2)});
        saveAndWait();
        // The moment is created before its photos are uploaded, so it exists although both uploads
        // failed. The two photos stay in freshPhotos() for the next save.
        QCOMPARE(m_fake->count("POST", "/trips/t1/moments"), 1);
        QCOMPARE(m_editor->freshPhotos().size(), 2);
        QCOMPARE(m_editor->errorText(), l10n::t("uploadSomeFailed", {{QStringLiteral("failed"), QStringLiteral("2")},
                                                                      {QStringLiteral("total"), QStringLiteral("2")}}));
        // The id from the create's answer is kept, so the next save can turn into a patch of m1.
        QCOMPARE(m_editor->createdId(), std::optional<QString>(QStringLiteral("m1")));

        saveAndWait();
        // Still one POST after two saves; a second one would put the same moment on the trip
        // twice.
        QCOMPARE(m_fake->count("POST", "/trips/t1/moments"), 1);
        QCOMPARE(m_fake->count("PATCH", "/trips/t1/moments/m1"), 1);
        QVERIFY(m_editor->freshPhotos().isEmpty());
        QVERIFY(m_editor->errorText().isEmpty());
    }

    void aPhotoInDoubtGoesAgainUnderItsKey() {
        // The first try reaches the service but its answer is lost on the way back.
        m_fake->routeSequence("POST", "/media/upload", {FakeReply::drop(), FakeReply::json(201, R"({"id":"x1"})")});
        open();
        m_editor->addPicked({tripPhoto(1)});
        saveAndWait();
        // The repeat may come within the first save or wait for the next one, and both are
        // accepted. A second save is made only if the photo is still waiting; either way the
        // service must have seen two uploads by then.
        if (!m_editor->freshPhotos().isEmpty()) saveAndWait();
        const auto uploads = m_fake->requests("POST", "/media/upload");
        QCOMPARE(uploads.size(), 2);
        // The service keeps one file per key: the repeat is the same upload, not a second photo.
        QVERIFY(!uploads[0].header("idempotency-key").isEmpty());
        // The check above for a key matters here, since two missing headers would also compare as
        // equal.
        QCOMPARE(uploads[1].header("idempotency-key"), uploads[0].header("idempotency-key"));
        // Only the answered upload gave an id, so x1 is attached, and once.
        QCOMPARE(m_fake->count("POST", "/media/x1/attach"), 1);
        QVERIFY(m_editor->freshPhotos().isEmpty());
    }

    void sixPhotosAtMost() {
        open();
        QCOMPARE(m_editor->photoCountLabel(), QStringLiteral("0/6"));
        QList<PickedImageFile> eight;
        for (int i = 0; i < 8; ++i)
            eight << tripPhoto(i);
        m_editor->addPicked(eight);
        QCOMPARE(m_editor->freshPhotos().size(), 6);
        // Numbering starts at 0, so the eight are p0 to p7. The first six are kept in the order
        // given, which makes p5.jpg the last, and p6 and p7 are dropped.
        QCOMPARE(m_editor->freshPhotos().last().name, QStringLiteral("p5.jpg"));
        QCOMPARE(m_editor->photoCountLabel(), QStringLiteral("6/6"));
        QVERIFY(!m_editor->canAddPhoto());
    }

    void typedCoordinates_data() {
        QTest::addColumn<QString>("typed");
        // The position text expected after typing; empty means that the entry is refused.
        QTest::addColumn<QString>("shown");
        QTest::newRow("the hint") << "27.25812, 33.84012" << "27.25812, 33.84012";
        // The semicolon parts the two numbers, which leaves the commas free to be read as decimal
        // signs.
        QTest::newRow("decimal commas") << "27,25812; 33,84012" << "27.25812, 33.84012";
        // 115.593 is beyond 90 and cannot be a latitude, so the pair is turned round: -8.276
        // becomes the latitude. Both are shown with a point and five decimals.
        QTest::newRow("longitude first") << "115,593; -8,276" << "-8.27600, 115.59300";
        // Turning this pair round does not help: neither 95 nor 100 fits a latitude.
        QTest::newRow("out of range") << "95, 100" << "";
        QTest::newRow("not a pair") << "reef" << "";
    }
    void typedCoordinates() {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        open();
        const QString error = m_editor->submitCoordinates(typed);
        // An error and a position exclude each other, so exactly one of the two texts is empty.
        QCOMPARE(error.isEmpty(), !shown.isEmpty());
        if (shown.isEmpty()) {
            QCOMPARE(error, l10n::t("tripMomentCoordsInvalid"));
            QVERIFY(!m_editor->hasPosition());
        } else {
            QCOMPARE(m_editor->positionText(), shown);
        }
    }

    void leavingWhileAPhotoIsRemovedStillHandsBackToTheOpener() {
        m_fake->route("GET", "/media", FakeReply::json(200, R"([{"id":"p1","content_type":"image/jpeg"}])"));
        // The gate holds back the answer to the DELETE until it is opened below, so the page can
        // be left while the removal is still under way.
        auto gate = std::make_shared<testing::ReplyGate>();
        FakeReply removal = FakeReply::empty(204);
        removal.gate = gate;
        m_fake->route("DELETE", "/media/{id}", removal);
        testing::QmlHarness harness(QSize(1280, 900));
        AppNavigator navigator;
        QVERIFY(harness.hostNavigator(&navigator));
        QCoro::Task<std::optional<TripMoment>> shown = showTripSurfaceEditor(services(), tripOpening(true));
        QVERIFY(harness.waitForShown(QStringLiteral("trip-surface-existing-remove-p1")));
        QVERIFY(harness.click(QStringLiteral("trip-surface-existing-remove-p1")));
        // The request must have arrived before Escape is pressed; otherwise the page might close
        // with no removal running and the test would show nothing.
        QVERIFY(harness.waitFor([&] { return m_fake->count("DELETE", "/media/p1") == 1; }));
        harness.press(Qt::Key_Escape);
        QVERIFY(harness.waitFor([&] { return !harness.find(QStringLiteral("trip-surface-editor")); }));
        gate->open();
        // Nothing was saved, so the opener has nothing to reload; but it hears so.
        QVERIFY(harness.waitFor([&] { return shown.isReady(); }));
        navigator.closeAll();
    }

    // What the editor cannot do says so on its page, and the control that asked is ready
    // again: photos of the moment that cannot be listed, a photo dialog that cannot open, a
    // position that cannot be had.
    void whatCannotBeHadSaysSoOnThePage_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("text");
        // An empty control means that nothing is clicked: the failure comes from listing the
        // photos as the editor opens.
        QTest::newRow("photos unreadable") << "" << "trip-surface-error" << l10n::t("errMediaLoad");
        QTest::newRow("photo dialog fails") << "trip-surface-add-photo" << "trip-surface-error"
                                            << l10n::t("errorLoginFailed");
        // Nothing is prepared for this row, because the fake platform as init() makes it yields no
        // position.
        QTest::newRow("no position") << "trip-surface-use-gps" << "trip-surface-gps-error"
                                     << l10n::t("tripMomentGpsFailed");
    }
    void whatCannotBeHadSaysSoOnThePage() {
        QFETCH(QString, control);
        QFETCH(QString, line);
        QFETCH(QString, text);
        // The listing row edits m1, a moment whose photos can be asked for; the other two rows
        // begin a new one.
        const bool listing = control.isEmpty();
        // Closed, the page goes before the state it reads.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("of null")));
        // Has to be routed before the editor is shown, or the listing would still get the empty
        // list from init().
        if (listing) m_fake->route("GET", "/media", FakeReply::json(500, R"({"detail":"down"})"));
        m_platform->fileDialogs.failOpen = true;
        testing::QmlHarness harness(QSize(1280, 900));
        AppNavigator navigator;
        QVERIFY(harness.hostNavigator(&navigator));
        QCoro::Task<std::optional<TripMoment>> shown = showTripSurfaceEditor(services(), tripOpening(listing));
        QVERIFY(harness.waitForShown(QStringLiteral("trip-surface-save")));
        if (!listing) {
            // Hidden before the click, so its appearance afterwards is the work of the click.
            QVERIFY(!harness.isShown(line));
            QVERIFY(harness.click(control));
        }
        QVERIFY(harness.waitFor([&] { return harness.isShown(line) && harness.text(line) == text; }));
        if (!listing) QVERIFY(harness.waitFor([&] { return harness.property(control, "enabled").toBool(); }));
        QVERIFY(harness.property(QStringLiteral("trip-surface-save"), "enabled").toBool());
        navigator.closeAll();
        // Closing from outside must also end the task, or the opener would wait for ever.
        QVERIFY(harness.waitFor([&] { return shown.isReady(); }));
    }

    // The map puts the moment where the diver taps and confirms; clearing takes it off again.
    void theMapPlacesTheMomentAndClearingTakesItOff() {
        testing::QmlHarness harness(QSize(1280, 900));
        AppNavigator navigator;
        QVERIFY(harness.hostNavigator(&navigator));
        QCoro::Task<std::optional<TripMoment>> shown = showTripSurfaceEditor(services(), tripOpening(false));
        QVERIFY(harness.waitForShown(QStringLiteral("trip-surface-pick-map")));
        QVERIFY(!harness.isShown(QStringLiteral("trip-surface-clear-position")));
        const QString none = l10n::t("tripMomentNoPosition");
        QCOMPARE(harness.text(QStringLiteral("trip-surface-position-value")), none);
        QVERIFY(harness.click(QStringLiteral("trip-surface-pick-map")));
        QVERIFY(harness.waitForShown(QStringLiteral("site-pin-picker-map")));
        QVERIFY(!harness.find(QStringLiteral("site-pin-picker-use"))->isEnabled());
        QQuickItem *gestures = harness.find(QStringLiteral("site-map-gestures"));
        QVERIFY(gestures);
        // The tap lands 40 to the right of the centre. In the exact middle the longitude would be
        // about 0 and the check of its sign below would mean nothing.
        harness.clickAt(gestures->mapToScene(QPointF(gestures->width() / 2 + 40, gestures->height() / 2)));
        QVERIFY(harness.waitFor([&] { return harness.find(QStringLiteral("site-pin-picker-use"))->isEnabled(); }));
        QVERIFY(harness.click(QStringLiteral("site-pin-picker-use")));
        QVERIFY(harness.waitFor([&] { return !harness.isShown(QStringLiteral("site-pin-picker")); }));
        // A place on the world map's equator, east of the middle it opened on.
        QVERIFY(harness.waitFor([&] { return harness.text(QStringLiteral("trip-surface-position-value")) != none; }));
        const QStringList at = harness.text(QStringLiteral("trip-surface-position-value")).split(QStringLiteral(", "));
        QCOMPARE(at.size(), 2);
        QVERIFY2(at[1].toDouble() > 0, qPrintable(at.join(QStringLiteral(", "))));

        QVERIFY(harness.waitForShown(QStringLiteral("trip-surface-clear-position")));
        QVERIFY(harness.click(QStringLiteral("trip-surface-clear-position")));
        QVERIFY(harness.waitFor([&] { return harness.text(QStringLiteral("trip-surface-position-value")) == none; }));
        QVERIFY(!harness.isShown(QStringLiteral("trip-surface-clear-position")));
        navigator.closeAll();
        QVERIFY(harness.waitFor([&] { return shown.isReady(); }));
    }

private:
    TripServices services() const {
        TripServices services;
        services.api = m_api.get();
        Session session;
        session.accessToken = QStringLiteral("tok");
        // The lambda keeps its own copy, since the local session is gone once services() returns.
        services.session = [session] { return session; };
        return services;
    }
    void open() {
        m_editor = std::make_unique<TripSurfaceEditorState>(services(), tripOpening(false), TripSurfaceHooks());
        m_editor->start();
    }
    void saveAndWait() {
        // The spy is connected before save(), but wait() counts only signals that arrive while it
        // waits. saveEnded therefore has to come from the event loop and not from inside save().
        QSignalSpy ended(m_editor.get(), &TripSurfaceEditorState::saveEnded);
        m_editor->save();
        // A failed QVERIFY leaves this helper only: the slot that called it is marked as failed
        // but goes on with its next line.
        QVERIFY(ended.wait(15'000));
    }

    // Members are destroyed from the last to the first, which gives the same order as cleanup().
    std::unique_ptr<testing::FakePlatform> m_platform;
    std::unique_ptr<testing::FakeService> m_fake;
    std::unique_ptr<OfflineEngine> m_outbox;
    std::unique_ptr<HttpPelarvindeApi> m_api;
    std::unique_ptr<TripSurfaceEditorState> m_editor;
};

PELARVINDE_TEST(TripSurfaceTest)
#include "tst_tripsurface.moc"
