// The trip dossier against a fake service, seen on the screen: dives assigned in the order
// they were ticked, the journal link's three states, a newer load that wins over an older
// one answering late, a far day reached by the arrow keys, a notice that reuses the open
// dossier and opens the moment, screens closed while their answers are held back, the
// covers of a day and a moment with a photo, a long day whose rows are made as they show,
// and failures shown where the diver looks.
#include "api/httppelarvindeapi.h"
#include "api/records/session.h"
#include "fakeplatform.h"
#include "fakeservice.h"
#include "features/trips/tripdossierpagestate.h"
#include "l10n/uicopy.h"
#include "offline/detailmemorycache.h"
#include "offline/offlineengine.h"
#include "qmlharness.h"
#include "testpictures.h"
#include "testregistry.h"
#include "widgets/feedback/snackbars.h"
#include "widgets/navigator/appnavigator.h"
#include "widgets/screens/openscreens.h"

#include <QDateTime>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>

using testing::FakeReply;
using testing::QmlHarness;

namespace {

QByteArray tripDossierMoments(int dives) {
    nlohmann::json items = nlohmann::json::array();
    for (int i = 1; i <= dives; ++i) {
        const std::string id = std::string("d").append(std::to_string(i));
        items.push_back({{"id", id},
                         {"dive_id", id},
                         {"kind", "dive"},
                         {"occurred_at", QStringLiteral("2024-06-1%1T09:00:00Z").arg(i).toStdString()},
                         {"place", "Reef"}});
    }
    const nlohmann::json out = {{"items", items}};
    return QByteArray::fromStdString(out.dump());
}

// Dives d1…dN on June's first N days at nine, or all on the 11th an hour apart from one in
// the night, by the local clock: the journal's days are local ones, in whatever zone.
QByteArray tripDossierDives(int count, bool sameDay) {
    nlohmann::json items = nlohmann::json::array();
    for (int i = 1; i <= count; ++i) {
        const std::string id = QStringLiteral("d%1").arg(i).toStdString();
        const QString n = QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
        const QString at = sameDay ? QDateTime(QDate(2024, 6, 11), QTime(i, 0)).toUTC().toString(Qt::ISODate)
                                   : QStringLiteral("2024-06-%1T09:00:00Z").arg(n);
        items.push_back(
            {{"id", id}, {"dive_id", id}, {"kind", "dive"}, {"occurred_at", at.toStdString()}, {"place", "Reef"}});
    }
    const nlohmann::json out = {{"items", items}};
    return QByteArray::fromStdString(out.dump());
}

DiveListItem tripDossierDive(const char *id, const char *trip) {
    DiveListItem d;
    d.id = QString::fromLatin1(id);
    if (trip) d.tripId = QString::fromLatin1(trip);
    d.siteName = QStringLiteral("Site ") + d.id;
    return d;
}

} // namespace

class TripDossierViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        m_platform = std::make_unique<testing::FakePlatform>();
        m_fake = std::make_unique<testing::FakeService>();
        QVERIFY(m_fake->start());
        HttpPelarvindeApi::Options options;
        options.baseUrl = m_fake->baseUrl().toString();
        m_outbox = std::make_unique<OfflineEngine>();
        m_api = std::make_unique<HttpPelarvindeApi>(QStringLiteral("macos"), m_outbox.get(), options);
        m_fake->route("GET", "/trips/{t}/moments", FakeReply::json(200, tripDossierMoments(1)));
        m_fake->route("GET", "/categories", FakeReply::json(200, R"({"items":[]})"));
        m_fake->route("GET", "/trips", FakeReply::json(200, R"({"items":[{"id":"t1","name":"Red Sea"}]})"));
        m_fake->route("GET", "/trips/{t}/journal-link", FakeReply::json(200, R"({"active":false})"));
        m_fake->route("GET", "/trips/{t}/viewers", FakeReply::json(200, R"({"items":[]})"));
        m_fake->route("POST", "/trips/{t}/dives", FakeReply::json(200, R"({"updated":2})"));
        m_fake->route("GET", "/trips/{t}/moments/{k}/{m}/social",
                      FakeReply::json(200, R"({"reactions":{},"comments":[]})"));
        m_fake->route("GET", "/media", FakeReply::json(200, "[]"));
        m_fake->route("GET", "/dives/{id}/profiles", FakeReply::json(200, "[]"));
        m_fake->route("GET", "/dives/{id}", FakeReply::json(404, R"({"detail":"gone"})"));
    }
    void cleanup() {
        if (m_navigator) m_navigator->closeAll();
        m_shown.reset();
        m_reloads.clear();
        m_links.reset();
        m_harness.reset();
        m_navigator.reset();
        m_api.reset();
        m_outbox.reset();
        m_fake.reset();
        m_platform.reset();
    }

    // A photo the service holds covers its day's card and its moment's row.
    void aDayAndAMomentWithAPhotoShowTheirCover() {
        const nlohmann::json moment = {{"id", "d1"},
                                       {"dive_id", "d1"},
                                       {"kind", "dive"},
                                       {"occurred_at", "2024-06-11T09:00:00Z"},
                                       {"photo_count", 1},
                                       {"cover_url", "https://example.org/media/m1/content"}};
        const nlohmann::json answer = {{"items", nlohmann::json::array({moment})}};
        m_fake->route("GET", "/trips/{t}/moments", FakeReply::json(200, QByteArray::fromStdString(answer.dump())));
        open({});
        QVERIFY(m_harness->waitForShown(QStringLiteral("trip-journal-moment-d1")));
        QVERIFY(m_harness->waitForShown(QStringLiteral("trip-journal-card-cover-0")));
        QVERIFY(m_harness->isShown(QStringLiteral("trip-journal-moment-cover-d1")));
        QCOMPARE(m_harness->find(QStringLiteral("trip-journal-moment-cover-d1"))->property("mediaId").toString(),
                 QStringLiteral("m1"));
    }

    // A cover from elsewhere is loaded straight into its day's card, which then shades it and
    // writes on it in white; the moment's row shows no picture from an address.
    void aDaysCoverFromElsewhereShowsInItsCard() {
        m_fake->route("GET", "/pictures/reef.png",
                      FakeReply::text(200, testing::pngBytes(64, 64, QColor(30, 120, 200)), "image/png"));
        const nlohmann::json moment = {{"id", "d1"},
                                       {"dive_id", "d1"},
                                       {"kind", "dive"},
                                       {"occurred_at", "2024-06-11T09:00:00Z"},
                                       {"photo_count", 1},
                                       {"cover_url", (m_fake->baseUrl().toString() + QStringLiteral("/pictures/reef.png")).toStdString()}};
        const nlohmann::json answer = {{"items", nlohmann::json::array({moment})}};
        m_fake->route("GET", "/trips/{t}/moments", FakeReply::json(200, QByteArray::fromStdString(answer.dump())));
        open({});
        QVERIFY(m_harness->waitForShown(QStringLiteral("trip-journal-card-0")));
        QQuickItem *card = m_harness->find(QStringLiteral("trip-journal-card-0"));
        QVERIFY(m_harness->waitFor([&] { return card->property("pictured").toBool(); }));
        QVERIFY(!m_harness->find(QStringLiteral("trip-journal-card-cover-0")));
        QVERIFY(!m_harness->find(QStringLiteral("trip-journal-moment-cover-d1")));
        // Past the page's fade-in.
        QTest::qWait(400);
        const QImage shot = m_harness->grab();
        const QPointF inside = card->mapToScene(QPointF(card->width() / 2, card->height() - 4)) * shot.devicePixelRatio();
        const QColor seen = shot.pixelColor(inside.toPoint());
        // The picture's blue under the dark shade at the card's foot.
        QVERIFY2(seen.blue() > seen.red() + 10 && seen.lightness() < 80, qPrintable(seen.name()));
    }

    // A day of many moments: the frame that first shows the journal has every row it shows
    // complete, and the rows below it follow right after, so Tab and their buttons reach them.
    void aLongDayShowsItsRowsInViewAtOnceAndTheRestRightAfter() {
        const auto gate = openWithJournalHeld(tripDossierDives(20, true));
        QVERIFY(gate);
        // What the first frame with the rows drew: which rows showed and which were complete.
        // Read as the frame takes the items over, while they hold still: with a render thread
        // a frame is swapped while the items have moved on.
        QStringList shownBare, complete;
        bool seen = false;
        QQuickItem *scroll = m_harness->find(QStringLiteral("trip-dossier-scroll"));
        QVERIFY(scroll);
        const auto connection = connect(m_harness->window(), &QQuickWindow::afterSynchronizing, this, [&] {
            if (seen || !m_harness->find(QStringLiteral("trip-journal-moment-d1"))) return;
            seen = true;
            const QRectF view(0, 0, scroll->width(), scroll->height());
            for (int i = 1; i <= 20; ++i) {
                const QString id = QStringLiteral("d%1").arg(i);
                QQuickItem *row = m_harness->find(QStringLiteral("trip-journal-moment-") + id);
                if (!row) continue;
                const bool made = m_harness->find(QStringLiteral("trip-journal-icon-") + id) != nullptr;
                if (made) complete << id;
                else if (row->mapRectToItem(scroll, row->boundingRect()).intersects(view)) shownBare << id;
            }
        }, Qt::DirectConnection);
        gate->open();
        QVERIFY(m_harness->waitFor([&] { return seen; }));
        disconnect(connection);
        QVERIFY2(shownBare.isEmpty(), qPrintable(shownBare.join(QLatin1Char(','))));
        QVERIFY(complete.contains(QStringLiteral("d1")));
        QVERIFY2(!complete.contains(QStringLiteral("d20")), qPrintable(complete.join(QLatin1Char(','))));
        // The rest follow and stay.
        QVERIFY(m_harness->waitFor([&] { return m_harness->find(QStringLiteral("trip-dossier-detach-d20")); }));
        QVERIFY(m_harness->find(QStringLiteral("trip-journal-icon-d20")));
        QVERIFY(m_harness->find(QStringLiteral("trip-dossier-detach-d1")));
    }

    // A trip of many days: the frame that first shows the day strips makes only the days they
    // show; the days just past their ends follow right after, ready for a scroll of the strip.
    void theDayStripsMakeTheirShownDaysFirstAndTheNextOnesRightAfter() {
        const auto gate = openWithJournalHeld(tripDossierDives(20, false));
        QVERIFY(gate);
        QQuickItem *strip = m_harness->find(QStringLiteral("trip-journal-tiles"));
        QVERIFY(strip);
        // The days' cards that exist, split by whether they lie in the strip's view.
        const auto cards = [&](QStringList *inView, QStringList *beyond) {
            const QRectF view(0, 0, strip->width(), strip->height());
            for (int i = 0; i < 20; ++i) {
                const QString key = QStringLiteral("trip-journal-card-%1").arg(i);
                QQuickItem *card = m_harness->find(key);
                if (!card) continue;
                (card->mapRectToItem(strip, card->boundingRect()).intersects(view) ? inView : beyond)->append(key);
            }
        };
        QStringList firstInView, firstBeyond;
        bool seen = false;
        const auto connection = connect(m_harness->window(), &QQuickWindow::afterSynchronizing, this, [&] {
            if (seen || !m_harness->find(QStringLiteral("trip-journal-card-0"))) return;
            seen = true;
            cards(&firstInView, &firstBeyond);
        }, Qt::DirectConnection);
        gate->open();
        QVERIFY(m_harness->waitFor([&] { return seen; }));
        disconnect(connection);
        QVERIFY(firstInView.contains(QStringLiteral("trip-journal-card-0")));
        QVERIFY2(firstBeyond.isEmpty(), qPrintable(firstBeyond.join(QLatin1Char(','))));
        QVERIFY(m_harness->waitFor([&] {
            QStringList inView, beyond;
            cards(&inView, &beyond);
            return inView == firstInView && !beyond.isEmpty();
        }));
        QVERIFY(!m_harness->find(QStringLiteral("trip-journal-card-19")));
    }

    void divesAreAssignedInTheOrderTheyWereTicked() {
        open({tripDossierDive("d1", "t1"), tripDossierDive("d2", nullptr), tripDossierDive("d3", "t9")});
        QVERIFY(m_harness->waitForShown(QStringLiteral("trip-journal-moment-d1")));
        QVERIFY(m_harness->click(QStringLiteral("trip-dossier-assign")));
        QVERIFY(m_harness->waitForShown(QStringLiteral("trip-assign-dialog")));
        // Only the dives of other trips or of none are offered.
        QVERIFY(!m_harness->find(QStringLiteral("trip-assign-dive-d1")));
        QVERIFY(!m_harness->find(QStringLiteral("trip-assign-confirm"))->isEnabled());
        QVERIFY(m_harness->click(QStringLiteral("trip-assign-dive-d3")));
        QVERIFY(m_harness->click(QStringLiteral("trip-assign-dive-d2")));
        m_fake->route("GET", "/trips/{t}/moments", FakeReply::json(200, tripDossierMoments(3)));
        QVERIFY(m_harness->click(QStringLiteral("trip-assign-confirm")));
        QVERIFY(m_harness->waitFor([&] { return m_fake->count("POST", "/trips/t1/dives") == 1; }));
        const Json sent = Json::parse(m_fake->requests("POST", "/trips/t1/dives").first().body.toStdString());
        QCOMPARE(QString::fromStdString(sent["dive_ids"].dump()), QStringLiteral(R"(["d3","d2"])"));
        // The dossier reloads and counts the three dives.
        QVERIFY(m_harness->waitFor([&] {
            return m_harness->text(QStringLiteral("trip-dossier-dives")) ==
                   l10n::t("slideshowTripDives", {{QStringLiteral("count"), QStringLiteral("3")}});
        }));
    }

    void theJournalLinkIsMintedRevokedAndReactivated() {
        m_fake->route("POST", "/trips/{t}/journal-link",
                      FakeReply::json(201, "{\"active\":true,\"id\":\"l1\",\"url\":\"http://x/journal/abc\"}"));
        m_fake->route("DELETE", "/trips/{t}/journal-link", FakeReply::empty(204));
        open({});
        QVERIFY(m_harness->waitForShown(QStringLiteral("trip-dossier-share")));
        QCOMPARE(m_harness->text(QStringLiteral("trip-dossier-share")), l10n::t("tripShare"));
        QVERIFY(!m_harness->isShown(QStringLiteral("trip-share-card")));
        // The share section sits below the journal, as far down as a user scrolls.
        scrollToEnd();
        QVERIFY(m_harness->click(QStringLiteral("trip-dossier-share")));
        QVERIFY(m_harness->waitForShown(QStringLiteral("trip-share-card")));
        QCOMPARE(m_harness->text(QStringLiteral("trip-share-url")), QStringLiteral("http://x/journal/abc"));
        QVERIFY(m_harness->click(QStringLiteral("trip-share-revoke")));
        QVERIFY(m_harness->waitForShown(QStringLiteral("trip-share-prev-dead")));
        QCOMPARE(m_harness->text(QStringLiteral("trip-dossier-share")), l10n::t("tripShareReactivate"));
        QVERIFY(m_harness->click(QStringLiteral("trip-share-prev-dead-dismiss")));
        QVERIFY(m_harness->waitFor([&] { return !m_harness->isShown(QStringLiteral("trip-share-prev-dead")); }));
        QCOMPARE(m_harness->text(QStringLiteral("trip-dossier-share")), l10n::t("tripShare"));
        QCOMPARE(m_fake->count("DELETE", "/trips/t1/journal-link"), 1);
    }

    void aNewerLoadWinsOverAnOlderOneAnsweringLate() {
        m_fake->routeSequence("GET", "/trips/{t}/moments",
                              {FakeReply::json(200, tripDossierMoments(1)),
                               FakeReply::json(200, tripDossierMoments(1)).after(800),
                               FakeReply::json(200, tripDossierMoments(2))});
        open({});
        QVERIFY(m_harness->waitForShown(QStringLiteral("trip-journal-moment-d1")));
        auto *state = qobject_cast<TripDossierPageState *>(
            m_harness->find(QStringLiteral("trip-dossier-page"))->property("state").value<QObject *>());
        QVERIFY(state);
        m_reloads << std::make_shared<QCoro::Task<>>(state->reload());
        QTest::qWait(50);
        m_reloads << std::make_shared<QCoro::Task<>>(state->reload());
        QVERIFY(m_harness->waitForShown(QStringLiteral("trip-journal-day-1")));
        QTest::qWait(1200);
        // The late answer of the older load, with one day, was dropped.
        QVERIFY(m_harness->isShown(QStringLiteral("trip-journal-day-1")));
        QCOMPARE(state->momentList().size(), 2);
    }

    void theArrowKeysBringAFarDayIntoBothStrips() {
        m_fake->route("GET", "/trips/{t}/moments", FakeReply::json(200, tripDossierDives(30, false)));
        open({});
        QVERIFY(m_harness->waitForShown(QStringLiteral("trip-journal-day-0")));
        m_harness->find(QStringLiteral("trip-journal-scrubber"))->forceActiveFocus();
        for (int i = 0; i < 25; ++i)
            m_harness->press(Qt::Key_Right);
        QVERIFY(m_harness->waitForShown(QStringLiteral("trip-journal-moment-d26")));
        // The chip and the card of the day are made when they come near, and come into view.
        for (const QString &strip : {QStringLiteral("trip-journal-scrubber"), QStringLiteral("trip-journal-tiles")}) {
            const QString key = strip.endsWith(QLatin1String("scrubber")) ? QStringLiteral("trip-journal-day-25")
                                                                          : QStringLiteral("trip-journal-card-25");
            QQuickItem *view = m_harness->find(strip);
            QVERIFY(m_harness->waitFor([&] {
                QQuickItem *item = m_harness->find(key);
                if (!item || !view) return false;
                const QRectF at = item->mapRectToItem(view, item->boundingRect());
                return at.left() >= 0 && at.right() <= view->width();
            }));
        }
        QVERIFY(m_harness->find(QStringLiteral("trip-journal-day-25"))->property("selected").toBool());
    }

    // A moment's row that holds the focus opens with Enter, Return or Space; the same keys on
    // the day strip open nothing.
    void theKeysOpenTheFocusedMomentRow_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("return") << int(Qt::Key_Return);
        QTest::newRow("enter") << int(Qt::Key_Enter);
        QTest::newRow("space") << int(Qt::Key_Space);
    }
    void theKeysOpenTheFocusedMomentRow() {
        QFETCH(int, key);
        open({});
        QVERIFY(m_harness->waitForShown(QStringLiteral("trip-journal-moment-d1")));
        m_harness->find(QStringLiteral("trip-journal-scrubber"))->forceActiveFocus();
        m_harness->press(key);
        m_harness->settle();
        QVERIFY(!m_harness->isShown(QStringLiteral("trip-moment-page")));
        for (int i = 0; i < 30 && m_harness->focusedKey() != QStringLiteral("trip-journal-moment-d1"); ++i)
            m_harness->press(Qt::Key_Tab);
        QCOMPARE(m_harness->focusedKey(), QStringLiteral("trip-journal-moment-d1"));
        m_harness->press(key);
        QVERIFY(m_harness->waitForShown(QStringLiteral("trip-moment-page")));
    }

    // The row's detach mark comes right after its row in the Tab order and detaches by its keys.
    void theDetachMarkIsReachedByTabAndPressedByItsKeys_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("return") << int(Qt::Key_Return);
        QTest::newRow("space") << int(Qt::Key_Space);
    }
    void theDetachMarkIsReachedByTabAndPressedByItsKeys() {
        QFETCH(int, key);
        m_fake->route("POST", "/trips/{t}/dives/detach", FakeReply::json(200, R"({"updated":1})"));
        open({tripDossierDive("d1", "t1")});
        QVERIFY(m_harness->waitForShown(QStringLiteral("trip-dossier-detach-d1")));
        m_harness->find(QStringLiteral("trip-journal-scrubber"))->forceActiveFocus();
        for (int i = 0; i < 30 && m_harness->focusedKey() != QStringLiteral("trip-journal-moment-d1"); ++i)
            m_harness->press(Qt::Key_Tab);
        m_harness->press(Qt::Key_Tab);
        QCOMPARE(m_harness->focusedKey(), QStringLiteral("trip-dossier-detach-d1"));
        m_harness->press(key);
        QVERIFY(m_harness->waitFor([&] { return m_fake->count("POST", "/trips/t1/dives/detach") == 1; }));
        QVERIFY(!m_harness->isShown(QStringLiteral("trip-moment-page")));
    }

    void aNoticeReusesTheOpenDossierAndOpensTheMoment() {
        open({});
        QVERIFY(m_harness->waitForShown(QStringLiteral("trip-journal-moment-d1")));
        const auto screen = OpenScreens::find(QStringLiteral("trip"), QStringLiteral("t1"));
        QVERIFY(screen);
        const int loads = m_fake->count("GET", "/trips/t1/moments");
        OpenScreen::Payload payload;
        payload.insert(QStringLiteral("momentId"), QStringLiteral("d1"));
        m_reloads << std::make_shared<QCoro::Task<>>(screen->onNotice(payload));
        QVERIFY(m_harness->waitForShown(QStringLiteral("trip-moment-page")));
        QCOMPARE(m_fake->count("GET", "/trips/t1/moments"), loads + 1);
        QCOMPARE(m_navigator->depth(), 2);
    }

    // A screen closed while a wait is held back by the service sends nothing more once the
    // answer comes: the moment page's dive preview (profiles, then the rating), and the
    // dossier's buddies to offer as viewers (accepted links, then the fiches).
    void aClosedScreenAsksNothingMoreWhenItsAnswerComes_data() {
        QTest::addColumn<QString>("held");
        QTest::addColumn<QString>("next");
        QTest::newRow("moment page preview") << "/dives/{id}/profiles" << "/dives/d1";
        QTest::newRow("dossier buddies") << "/buddy-links" << "/buddies";
    }
    void aClosedScreenAsksNothingMoreWhenItsAnswerComes() {
        QFETCH(QString, held);
        QFETCH(QString, next);
        auto gate = std::make_shared<testing::ReplyGate>();
        FakeReply heldBack = FakeReply::json(200, held == QLatin1String("/buddy-links") ? R"({"items":[]})" : "[]");
        heldBack.gate = gate;
        m_fake->route("GET", held, heldBack);
        m_fake->route("GET", "/buddies", FakeReply::json(200, R"({"items":[]})"));
        open({});
        QVERIFY(m_harness->waitForShown(QStringLiteral("trip-journal-moment-d1")));
        const bool onMoment = held.startsWith(QLatin1String("/dives/"));
        if (onMoment) {
            QVERIFY(m_harness->click(QStringLiteral("trip-journal-moment-d1")));
            QVERIFY(m_harness->waitForShown(QStringLiteral("trip-moment-page")));
        } else {
            scrollToEnd();
            QVERIFY(m_harness->click(QStringLiteral("trip-share-buddy")));
        }
        const QString heldPath = onMoment ? QStringLiteral("/dives/d1/profiles") : held;
        QVERIFY(m_harness->waitFor([&] { return m_fake->count("GET", heldPath) == 1; }));
        const QString pageKey = onMoment ? QStringLiteral("trip-moment-page") : QStringLiteral("trip-dossier-page");
        QPointer<QObject> state = m_harness->find(pageKey)->property("state").value<QObject *>();
        QVERIFY(state);
        m_harness->press(Qt::Key_Escape);
        // The page and its state are gone before the answer comes.
        QVERIFY(m_harness->waitFor([&] { return !state && !m_harness->find(pageKey); }));
        gate->open();
        QTest::qWait(600);
        QCOMPARE(m_fake->count("GET", next), 0);
        QCOMPARE(m_harness->isShown(QStringLiteral("trip-dossier-page")), onMoment);
    }

    // Dives assigned or detached while the dossier closes have moved all the same: the
    // copies other screens keep of them go.
    void aWriteAnsweredAfterTheDossierClosedStillTellsTheOtherScreens_data() {
        QTest::addColumn<bool>("assign");
        QTest::newRow("assign") << true;
        QTest::newRow("detach") << false;
    }
    void aWriteAnsweredAfterTheDossierClosedStillTellsTheOtherScreens() {
        QFETCH(bool, assign);
        auto gate = std::make_shared<testing::ReplyGate>();
        FakeReply held = FakeReply::json(200, R"({"updated":1})");
        held.gate = gate;
        const QString path = assign ? QStringLiteral("/trips/{t}/dives") : QStringLiteral("/trips/{t}/dives/detach");
        m_fake->route("POST", path, held);
        const QString moved = assign ? QStringLiteral("d2") : QStringLiteral("d1");
        DetailMemoryCache &cache = detailCacheFor(*m_api);
        cache.dives.put(moved, DiveDetail());
        m_links = std::make_shared<QStringList>();
        open({tripDossierDive("d1", "t1"), tripDossierDive("d2", nullptr)});
        QVERIFY(m_harness->waitForShown(QStringLiteral("trip-journal-moment-d1")));
        writeDiveLinks(assign);
        if (QTest::currentTestFailed()) return;
        const QString sent = QString(path).replace(QStringLiteral("{t}"), QStringLiteral("t1"));
        QVERIFY(m_harness->waitFor([&] { return m_fake->count("POST", sent) == 1; }));
        m_harness->press(Qt::Key_Escape);
        QVERIFY(m_harness->waitFor([&] { return !m_harness->find(QStringLiteral("trip-dossier-page")); }));
        gate->open();
        QVERIFY(m_harness->waitFor([&] { return !m_links->isEmpty(); }));
        QCOMPARE(*m_links, QStringList{moved});
        QVERIFY(!cache.dives.get(moved));
    }

    // After a write the dossier stays busy until its reload answers: no second write starts
    // on the rows of before.
    void aWriteStaysBusyUntilTheJournalShowsIt_data() {
        QTest::addColumn<bool>("assign");
        QTest::newRow("assign") << true;
        QTest::newRow("detach") << false;
    }
    void aWriteStaysBusyUntilTheJournalShowsIt() {
        QFETCH(bool, assign);
        m_fake->route("POST", "/trips/{t}/dives/detach", FakeReply::json(200, R"({"updated":1})"));
        open({tripDossierDive("d1", "t1"), tripDossierDive("d2", nullptr)});
        QVERIFY(m_harness->waitForShown(QStringLiteral("trip-journal-moment-d1")));
        auto gate = std::make_shared<testing::ReplyGate>();
        FakeReply reload = FakeReply::json(200, tripDossierMoments(2));
        reload.gate = gate;
        m_fake->route("GET", "/trips/{t}/moments", reload);
        writeDiveLinks(assign);
        if (QTest::currentTestFailed()) return;
        QVERIFY(m_harness->waitFor([&] { return m_fake->count("GET", "/trips/t1/moments") == 2; }));
        QTest::qWait(100);
        QVERIFY(!m_harness->find(QStringLiteral("trip-dossier-assign"))->isEnabled());
        QVERIFY(!m_harness->find(QStringLiteral("trip-dossier-detach-d1"))->isEnabled());
        gate->open();
        QVERIFY(m_harness->waitFor([&] { return m_harness->find(QStringLiteral("trip-dossier-assign"))->isEnabled(); }));
        QVERIFY(m_harness->find(QStringLiteral("trip-dossier-detach-d1"))->isEnabled());
    }

    // The dives to assign cannot be listed: the snack bar says so, no picker opens and the
    // button is ready again.
    void divesThatCannotBeListedSaySoInTheSnackBar() {
        m_fake->route("GET", "/dives", FakeReply::json(500, R"({"detail":"down"})"));
        open({});
        QVERIFY(m_harness->waitForShown(QStringLiteral("trip-journal-moment-d1")));
        QVERIFY(m_harness->click(QStringLiteral("trip-dossier-assign")));
        QVERIFY(m_harness->waitFor([&] { return m_navigator->snackBars()->text() == l10n::t("errDivesLoad"); }));
        QVERIFY(!m_harness->find(QStringLiteral("trip-assign-dialog")));
        QVERIFY(m_harness->property(QStringLiteral("trip-dossier-assign"), "enabled").toBool());
    }

    // What the moment page cannot load or send says so where the diver looks: the photos'
    // and the comments' own lines, or the snack bar for a heart or a comment, whose control
    // is ready again with the draft kept.
    void aMomentPageSaysWhatFailedWhereItShows_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("text");
        QTest::newRow("photos") << QByteArray("GET") << "/media" << "" << "trip-moment-media-error"
                                << l10n::t("errMediaLoad");
        QTest::newRow("reactions") << QByteArray("GET") << "/trips/{t}/moments/{k}/{m}/social" << ""
                                   << "trip-moment-social-error" << l10n::t("errTripMomentSocial");
        QTest::newRow("heart") << QByteArray("PUT") << "/trips/{t}/moments/{k}/{m}/reactions"
                               << "trip-moment-react-heart" << "" << l10n::t("errTripMomentSocial");
        QTest::newRow("comment") << QByteArray("POST") << "/trips/{t}/moments/{k}/{m}/comments"
                                 << "trip-moment-comment-send" << "" << l10n::t("errTripMomentSocial");
    }
    void aMomentPageSaysWhatFailedWhereItShows() {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QString, control);
        QFETCH(QString, line);
        QFETCH(QString, text);
        m_fake->route(method, path, FakeReply::json(500, R"({"detail":"down"})"));
        open({});
        QVERIFY(m_harness->waitForShown(QStringLiteral("trip-journal-moment-d1")));
        QVERIFY(m_harness->click(QStringLiteral("trip-journal-moment-d1")));
        QVERIFY(m_harness->waitForShown(QStringLiteral("trip-moment-page")));
        const QString draft = QStringLiteral("Lovely reef");
        if (!control.isEmpty()) {
            QVERIFY(m_harness->waitForShown(QStringLiteral("trip-moment-no-comments")));
            if (control.endsWith(QLatin1String("send")))
                QVERIFY(m_harness->type(QStringLiteral("trip-moment-comment-field"), draft));
            QVERIFY(m_harness->click(control));
        }
        if (line.isEmpty()) {
            QVERIFY(m_harness->waitFor([&] { return m_navigator->snackBars()->text() == text; }));
            QVERIFY(m_harness->waitFor([&] { return m_harness->property(control, "enabled").toBool(); }));
            QCOMPARE(m_harness->text(QStringLiteral("trip-moment-react-heart-label")), QStringLiteral("♥ 0"));
            if (control.endsWith(QLatin1String("send")))
                QCOMPARE(m_harness->text(QStringLiteral("trip-moment-comment-field")), draft);
        } else {
            QVERIFY(m_harness->waitFor([&] { return m_harness->isShown(line) && m_harness->text(line) == text; }));
        }
    }

    // A dive's moment: photos that could not be listed come when asked again, and open large;
    // the dive's rating shows as stars.
    void aDivesMomentTriesItsPhotosAgainAndShowsItsRating() {
        auto listed = std::make_shared<int>(0);
        m_fake->route("GET", "/media", [listed](const testing::FakeRequest &r) {
            if (r.query.queryItemValue(QStringLiteral("entity_id")) != QLatin1String("d1"))
                return FakeReply::json(200, "[]");
            if ((*listed)++ == 0) return FakeReply::json(500, R"({"detail":"down"})");
            return FakeReply::json(200, R"([{"id":"p1","content_type":"image/jpeg","scan_status":"clean"}])");
        });
        m_fake->route("GET", "/media/{id}/content", FakeReply::text(200, testing::pngBytes(40, 30), "image/png"));
        m_fake->route("GET", "/dives/{id}", FakeReply::json(200, R"({"id":"d1","rating":4,"started_at":"2024-06-11T09:00:00Z"})"));
        open({});
        QVERIFY(m_harness->waitForShown(QStringLiteral("trip-journal-moment-d1")));
        QVERIFY(m_harness->click(QStringLiteral("trip-journal-moment-d1")));
        QVERIFY(m_harness->waitForShown(QStringLiteral("trip-moment-media-retry")));
        QCOMPARE(m_harness->text(QStringLiteral("trip-moment-media-error")), l10n::t("errMediaLoad"));
        QVERIFY(!m_harness->isShown(QStringLiteral("trip-moment-thumb-0")));
        QVERIFY(m_harness->click(QStringLiteral("trip-moment-media-retry")));
        QVERIFY(m_harness->waitForShown(QStringLiteral("trip-moment-thumb-0")));
        QVERIFY(!m_harness->isShown(QStringLiteral("trip-moment-media-error")));
        QVERIFY(m_harness->click(QStringLiteral("trip-moment-thumb-0")));
        QVERIFY(m_harness->waitForShown(QStringLiteral("site-photo-viewer")));
        m_harness->press(Qt::Key_Escape);
        QVERIFY(m_harness->waitFor([&] { return !m_harness->isShown(QStringLiteral("site-photo-viewer")); }));
        QVERIFY(m_harness->waitForShown(QStringLiteral("dive-peek-rating")));
        const QString stars = testing::shownTextUnder(m_harness->find(QStringLiteral("dive-peek-rating"))).remove(QLatin1Char('\n'));
        QVERIFY2(stars.endsWith(QStringLiteral("★★★★☆")), qPrintable(stars));
    }

private:
    // Assigns d2 through the picker, or detaches d1 by its row's button.
    void writeDiveLinks(bool assign) {
        if (assign) {
            QVERIFY(m_harness->click(QStringLiteral("trip-dossier-assign")));
            QVERIFY(m_harness->waitForShown(QStringLiteral("trip-assign-dialog")));
            QVERIFY(m_harness->click(QStringLiteral("trip-assign-dive-d2")));
            QVERIFY(m_harness->click(QStringLiteral("trip-assign-confirm")));
        } else {
            QVERIFY(m_harness->click(QStringLiteral("trip-dossier-detach-d1")));
        }
    }
    void scrollToEnd() {
        QQuickItem *scroll = m_harness->find(QStringLiteral("trip-dossier-scroll"));
        QVERIFY(scroll);
        // The content grows as its sections lay out, so the end is taken once it holds.
        QVERIFY(m_harness->waitFor([scroll] {
            const double end = scroll->property("contentHeight").toDouble() - scroll->height();
            scroll->setProperty("contentY", std::max(0.0, end));
            return end > 0 && scroll->property("contentY").toDouble() == end;
        }));
        QTest::qWait(100);
    }

    // The dossier open, its journal asked for and held until the gate opens; none when the ask
    // never came.
    std::shared_ptr<testing::ReplyGate> openWithJournalHeld(const QByteArray &journal) {
        auto gate = std::make_shared<testing::ReplyGate>();
        FakeReply held = FakeReply::json(200, journal);
        held.gate = gate;
        m_fake->route("GET", "/trips/{t}/moments", held);
        open({tripDossierDive("d1", "t1")});
        if (!m_harness->waitFor([&] { return m_fake->count("GET", "/trips/t1/moments") == 1; })) return nullptr;
        return gate;
    }
    void open(QList<DiveListItem> dives) {
        m_harness = std::make_unique<QmlHarness>(QSize(1280, 900));
        m_navigator = std::make_unique<AppNavigator>();
        QVERIFY(m_harness->hostNavigator(m_navigator.get()));
        TripServices services;
        services.api = m_api.get();
        Session session;
        session.accessToken = QStringLiteral("tok");
        services.session = [session] { return session; };
        // As the shell gives them: the navigator's snack bar, and the dives' moves told to the
        // client's caches.
        services.diveTripLinksChanged = [api = m_api.get(), links = m_links](QStringList ids) {
            noteDiveTripLinksChanged(*api, ids);
            if (links) *links << ids;
        };
        services.snack = [navigator = m_navigator.get()](QString text) { navigator->snackBars()->show(text); };
        CatalogGroup trip;
        trip.id = QStringLiteral("t1");
        trip.kind = QStringLiteral("trip");
        trip.name = QStringLiteral("Red Sea");
        m_shown = std::make_unique<QCoro::Task<>>(showTripDossierPage(services, trip, dives));
        QVERIFY(m_harness->waitForShown(QStringLiteral("trip-dossier-page")));
    }

    std::unique_ptr<testing::FakePlatform> m_platform;
    std::unique_ptr<testing::FakeService> m_fake;
    std::unique_ptr<OfflineEngine> m_outbox;
    std::unique_ptr<HttpPelarvindeApi> m_api;
    std::unique_ptr<QmlHarness> m_harness;
    std::unique_ptr<AppNavigator> m_navigator;
    std::unique_ptr<QCoro::Task<>> m_shown;
    QList<std::shared_ptr<QCoro::Task<>>> m_reloads;
    // The dives whose trip changed, as the other screens hear of them.
    std::shared_ptr<QStringList> m_links;
};

PELARVINDE_TEST(TripDossierViewTest)
#include "tst_tripdossierview.moc"
