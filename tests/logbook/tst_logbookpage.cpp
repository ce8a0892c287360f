#include "l10n/uicopy.h"
#include "logbookfixture.h"
#include "qmlharness.h"
#include "shell/globeselection.h"
#include "shell/logbookscroll.h"
#include "testregistry.h"
#include "media/videoplayerstate.h"
#include "offline/spotlightstore.h"
#include "platform/platformservices.h"
#include "platform/preferences.h"
#include "widgets/feedback/snackbars.h"
#include "widgets/navigator/appnavigator.h"

#include <QAccessible>
#include <QJsonArray>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>

using testing::FakeReply;
using testing::LogbookFixture;
using testing::QmlHarness;
using testing::nameAScreenReaderHears;

namespace {

// Assistive technology turned on once the page shows, as a screen reader started beside
// the application does; off again at the end.
struct ScreenReaderOn {
    ScreenReaderOn() { QAccessible::setActive(true); }
    ~ScreenReaderOn() { QAccessible::setActive(false); }
    ScreenReaderOn(const ScreenReaderOn &) = delete;
    ScreenReaderOn &operator=(const ScreenReaderOn &) = delete;
};

// The page in a window over a state whose first load has ended, under the navigator
// that its dialogs and snack bars use.
struct LogbookPageView {
    // `prepare` sets up the fixture before the state is made.
    explicit LogbookPageView(int dives, QSize size = QSize(1280, 800), bool dark = false,
                             const std::function<void(LogbookFixture &)> &prepare = {})
        : f(dives)
        , harness(size, dark) {
        previous = AppNavigator::current();
        AppNavigator::setCurrent(&navigator);
        if (prepare) prepare(f);
        state = f.makeState();
        root = harness.loadData("import QtQuick\nimport Pelarvinde\nNavigatorHost {\n"
                                "    property LogbookPageState pageState\n"
                                "    LogbookPage { anchors.fill: parent; state: pageState }\n}\n",
                                {{QStringLiteral("navigator"), QVariant::fromValue(&navigator)},
                                 {QStringLiteral("pageState"), QVariant::fromValue(state.get())}});
        harness.settle();
    }
    ~LogbookPageView() {
        harness.settle();
        AppNavigator::setCurrent(previous);
    }
    // Loads again (after changing what the service answers) and waits for the end.
    void reload() {
        state->reload();
        QVERIFY(LogbookFixture::waitIdle(*state));
        harness.settle();
    }
    // Rows the list has built delegates for.
    int builtRows() const {
        auto *list = harness.find(QStringLiteral("logbook-list"));
        const auto content = list->property("contentItem").value<QQuickItem *>();
        int n = 0;
        for (QQuickItem *child : content->childItems())
            if (child->isVisible() && child->height() > 0) ++n;
        return n;
    }

    LogbookFixture f;
    AppNavigator navigator;
    AppNavigator *previous = nullptr;
    std::unique_ptr<LogbookPageState> state; // outlives the view that binds to it
    QmlHarness harness;
    QQuickItem *root = nullptr;
};

// A playback that prepares at once and records what it was asked to play.
class TipPlayback final : public VideoPlayback {
public:
    explicit TipPlayback(QStringList *opened)
        : m_opened(opened) {}
    void open(QUrl source, VideoHeaders) override {
        *m_opened << source.toString();
        QTimer::singleShot(0, this, [this] {
            m_status = Status::prepared;
            Q_EMIT settled(true);
        });
    }
    Status status() const override { return m_status; }
    QString errorDescription() const override { return {}; }
    bool isPlaying() const override { return m_playing; }
    bool isBuffering() const override { return false; }
    qint64 durationMs() const override { return 5000; }
    qint64 positionMs() const override { return 0; }
    double aspectRatio() const override { return 16.0 / 9.0; }
    void play() override { m_playing = true; }
    void pause() override { m_playing = false; }
    void seek(qint64) override {}
    void setVolume(double) override {}
    double volume() const override { return 1; }
    void setLooping(bool) override {}
    void setVideoSink(QObject *) override {}

private:
    QStringList *m_opened;
    Status m_status = Status::preparing;
    bool m_playing = false;
};

// A screen the toolbar opens: noted, and answering whether it saved.
QCoro::Task<bool> noteScreen(QStringList *opened, QString name, const bool *saves) {
    opened->append(name);
    co_return *saves;
}

QCoro::Task<> noteSheet(QStringList *opened, QString name) {
    opened->append(name);
    co_return;
}

// With PELARVINDE_SHOTS_DIR set, the window as it is now, to be looked at.
void keepShot(QmlHarness &h, const QString &name) {
    const QString folder = qEnvironmentVariable("PELARVINDE_SHOTS_DIR");
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    h.settle();
    h.grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

} // namespace

class LogbookPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { UiCopy::bind(QStringLiteral("en")); }

    // Space on a trip's header, as a tap or a screen reader's press, searches for the trip.
    void spaceOnAGroupHeaderSearchesForIt() {
        LogbookPageView v(0, QSize(1280, 800), false, testing::fillShotLogbook);
        QmlHarness &h = v.harness;
        QVERIFY2(v.root, qPrintable(h.error()));
        QVERIFY(h.waitForShown(QStringLiteral("logbook-group-t:t-da-s7")));
        h.find(QStringLiteral("logbook-list"))->forceActiveFocus();
        h.settle();
        h.press(Qt::Key_Down);
        h.press(Qt::Key_Down); // the invitation, the newest dive, then the header
        QCOMPARE(h.property(QStringLiteral("logbook-list"), "currentIndex").toInt(), 2);
        h.press(Qt::Key_Space);
        QCOMPARE(h.text(QStringLiteral("logbook-search")), QStringLiteral("Dahab weekend"));
        QVERIFY(h.waitFor([&] { return !h.find(QStringLiteral("logbook-dive-s8")); }));
        QVERIFY(h.isShown(QStringLiteral("logbook-dive-s7")));
    }

    // Enter on a trip's header opens the trip, as Enter opens the list's other rows; the
    // search is left as the diver typed it.
    void enterOnATripHeaderOpensTheTrip() {
        QStringList opened;
        LogbookPageView v(0, QSize(1280, 800), false, [&opened](LogbookFixture &f) {
            testing::fillShotLogbook(f);
            f.catalogScreens.openTripDossier = [&opened](CatalogGroup trip, QList<DiveListItem>) -> QCoro::Task<> {
                opened << trip.name;
                co_return;
            };
        });
        QmlHarness &h = v.harness;
        QVERIFY2(v.root, qPrintable(h.error()));
        QVERIFY(h.waitForShown(QStringLiteral("logbook-group-t:t-da-s7")));
        h.find(QStringLiteral("logbook-list"))->forceActiveFocus();
        h.settle();
        h.press(Qt::Key_Down);
        h.press(Qt::Key_Down);
        QCOMPARE(h.property(QStringLiteral("logbook-list"), "currentIndex").toInt(), 2);
        h.press(Qt::Key_Return);
        QVERIFY(h.waitFor([&] { return opened == QStringList{QStringLiteral("Dahab weekend")}; }));
        QCOMPARE(h.text(QStringLiteral("logbook-search")), QString());
        QVERIFY(h.isShown(QStringLiteral("logbook-dive-s8")));
    }

    // Arrows move the selection, Enter opens, Ctrl+F and "/" reach the search, Escape clears it.
    void worksWithTheKeyboard() {
        // Rows the search takes away read as unmarked on their way out.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("Unable to assign")));
        LogbookPageView v(5);
        QmlHarness &h = v.harness;
        QVERIFY2(v.root, qPrintable(h.error()));
        QVERIFY(h.waitForShown(QStringLiteral("logbook-dive-d00005")));
        QVERIFY_ACCESSIBLE_NAMES(v.root);
        QSignalSpy opened(v.state.get(), &LogbookPageState::diveOpenRequested);
        h.find(QStringLiteral("logbook-list"))->forceActiveFocus();
        h.settle();
        QCOMPARE(h.property(QStringLiteral("logbook-list"), "currentIndex").toInt(), 0);
        h.press(Qt::Key_Down);
        h.press(Qt::Key_Down);
        QCOMPARE(h.property(QStringLiteral("logbook-list"), "currentIndex").toInt(), 2);
        h.press(Qt::Key_Return);
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().first().toString(), QStringLiteral("d00003")); // newest first
        QCOMPARE(v.state->picked(), QStringLiteral("dive:d00003"));

        h.press(Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(h.focusedKey(), QStringLiteral("logbook-search"));
        h.type(QStringLiteral("logbook-search"), QStringLiteral("#4"));
        QCOMPARE(v.state->searchText(), QStringLiteral("#4"));
        QCOMPARE(v.state->diveRows()->count(), 1);
        h.press(Qt::Key_Escape);
        QCOMPARE(v.state->searchText(), QString());
        QCOMPARE(v.state->diveRows()->count(), 5);
        // Back in the list, at its chosen row.
        QVERIFY2(h.focusedKey().startsWith(QStringLiteral("logbook-dive-")), qPrintable(h.focusedKey()));

        h.press(Qt::Key_Slash);
        QCOMPARE(h.focusedKey(), QStringLiteral("logbook-search"));
        QCOMPARE(v.state->searchText(), QString());
    }

    void searchThatMatchesNothingSaysSo() {
        LogbookPageView v(3);
        QmlHarness &h = v.harness;
        QVERIFY(h.type(QStringLiteral("logbook-search"), QStringLiteral("  nowhere ")));
        QVERIFY(h.waitForShown(QStringLiteral("logbook-empty")));
        QCOMPARE(h.text(QStringLiteral("logbook-empty")),
                 l10n::t("logbookNoneFor", {{QStringLiteral("query"), QStringLiteral("nowhere")}}));
        QVERIFY(h.isShown(QStringLiteral("logbook-search-clear")));
        QVERIFY(h.click(QStringLiteral("logbook-search-clear")));
        QCOMPARE(v.state->searchText(), QString());
        QVERIFY(!h.isShown(QStringLiteral("logbook-empty")));
    }

    // The first load's failure stands where the rows would be, with a retry; a refresh that
    // fails over rows passes in the snack bar and leaves them, marked as not fresh.
    void aFailedLoadShowsWhereTheDiverLooks_data() {
        QTest::addColumn<bool>("rowsShown");
        QTest::newRow("nothing shown yet") << false;
        QTest::newRow("rows on the screen") << true;
    }
    void aFailedLoadShowsWhereTheDiverLooks() {
        QFETCH(bool, rowsShown);
        LogbookPageView v(3, QSize(1280, 800), false, [rowsShown](LogbookFixture &f) {
            if (!rowsShown) f.failAtOffset = 0;
        });
        QmlHarness &h = v.harness;
        const QString failure = l10n::t("errDivesLoad");
        if (rowsShown) {
            QVERIFY(h.waitForShown(QStringLiteral("logbook-dive-d00003")));
            v.f.failAtOffset = 0;
            v.reload();
            QVERIFY(h.waitFor([&] { return h.text(QStringLiteral("snack-bar-text")) == failure; }));
            QVERIFY(h.isShown(QStringLiteral("logbook-dive-d00003")));
            QVERIFY(h.isShown(QStringLiteral("logbook-load-stale")));
            QVERIFY(!h.isShown(QStringLiteral("logbook-load-error")));
            QVERIFY_ACCESSIBLE_NAMES(v.root);
            v.navigator.snackBars()->dismiss();
            return;
        }
        QVERIFY(h.waitForShown(QStringLiteral("logbook-load-error")));
        QCOMPARE(h.text(QStringLiteral("logbook-load-error")), failure);
        QVERIFY(!h.isShown(QStringLiteral("logbook-empty")));
        QVERIFY(!h.isShown(QStringLiteral("snack-bar")));
        QVERIFY_ACCESSIBLE_NAMES(v.root);
        v.f.failAtOffset = -1;
        QVERIFY(h.click(QStringLiteral("inline-error-retry")));
        QVERIFY(h.waitForShown(QStringLiteral("logbook-dive-d00003")));
        QVERIFY(!h.isShown(QStringLiteral("logbook-load-error")));
    }

    // A partial load shows its status with a retry; the count badge sits on the selected tab.
    void statusStripAndCounts() {
        LogbookPageView v(0);
        v.f.dives.clear();
        for (int i = 1; i <= 250; ++i)
            v.f.dives << testing::logbookDiveJson(i);
        v.f.failAtOffset = 200;
        v.state->reload();
        QVERIFY(LogbookFixture::waitIdle(*v.state));
        QmlHarness &h = v.harness;
        QVERIFY(h.waitForShown(QStringLiteral("logbook-load-partial")));
        QVERIFY(h.isShown(QStringLiteral("logbook-load-retry")));
        // The strip grew the list's header: it stays in view, not scrolled off above.
        QVERIFY(h.waitFor([&] {
            QQuickItem *retry = h.find(QStringLiteral("logbook-load-retry"));
            QQuickItem *list = h.find(QStringLiteral("logbook-list"));
            const QRectF shown = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
            return shown.contains(retry->mapToScene(QPointF(retry->width() / 2, retry->height() / 2)));
        }));
        QCOMPARE(h.text(QStringLiteral("logbook-tab-dives-count")), QStringLiteral("250"));
        QVERIFY(!h.isShown(QStringLiteral("logbook-tab-sites-count")));
        v.f.failAtOffset = -1;
        QVERIFY(h.click(QStringLiteral("logbook-load-retry")));
        QVERIFY(h.waitFor([&] { return v.state->dives().size() == 250 && !v.state->loading(); }));
        h.settle();
        QVERIFY(!h.isShown(QStringLiteral("logbook-load-status")));
    }

    // A dive is deleted through the dive delete dialog: it names the dive (without a site
    // part for a dive without a site), offers the media only this dive uses, its delete
    // button is red, and cancelling changes nothing.
    void deletingADiveUsesTheDeleteDialog() {
        LogbookPageView v(2);
        v.f.dives[0].remove(QStringLiteral("site_name"));
        v.f.fake.route("GET", "/dives/{id}/exclusive-media",
                       FakeReply::json(200, R"({"count":3,"bytes":2460000})"));
        v.f.fake.route("DELETE", "/dives/{id}", [&v](const testing::FakeRequest &request) {
            v.f.dives.removeIf(
                [&](const QJsonObject &d) { return d.value("id").toString() == request.params.value("id"); });
            return FakeReply::json(200, R"({"deleted_media":3,"freed_bytes":2460000})");
        });
        v.reload();
        QmlHarness &h = v.harness;
        QVERIFY(h.waitForShown(QStringLiteral("logbook-delete-d00001")));
        QVERIFY(h.click(QStringLiteral("logbook-delete-d00001")));
        QVERIFY(h.waitForShown(QStringLiteral("dive-delete-media")));
        const auto bodyShown = [&](const QString &text) {
            return h.waitFor([&] {
                auto *dialog = h.find(QStringLiteral("logbook-delete-confirm"));
                if (!dialog) return false;
                for (QQuickItem *item : dialog->findChildren<QQuickItem *>())
                    if (item->property("text").toString() == text && item->isVisible()) return true;
                return false;
            });
        };
        QVERIFY(bodyShown(l10n::t("deleteDiveBodyNoSite", {{QStringLiteral("number"), QStringLiteral("1")}})));
        keepShot(h, QStringLiteral("logbook-delete-dialog"));
        // The destructive button is drawn in red, in either appearance.
        auto *yes = h.find(QStringLiteral("dive-delete-confirm"));
        QVERIFY(yes);
        const QColor fill = yes->property("background").value<QQuickItem *>()->property("color").value<QColor>();
        QVERIFY2(fill.red() > fill.green() + 60 && fill.red() > fill.blue() + 60, qPrintable(fill.name()));
        QVERIFY(h.click(QStringLiteral("dive-delete-cancel")));
        QVERIFY(h.waitFor([&] { return !h.isShown(QStringLiteral("logbook-delete-confirm")); }));
        QCOMPARE(v.f.fake.count("DELETE", QStringLiteral("/dives/d00001")), 0);

        QVERIFY(h.click(QStringLiteral("logbook-delete-d00002")));
        QVERIFY(bodyShown(l10n::t("deleteDiveBody", {{QStringLiteral("number"), QStringLiteral("2")},
                                                     {QStringLiteral("site"), QStringLiteral("Site 2")}})));
        QVERIFY(h.waitForShown(QStringLiteral("dive-delete-media")));
        QVERIFY(h.click(QStringLiteral("dive-delete-media")));
        QVERIFY(h.click(QStringLiteral("dive-delete-confirm")));
        QVERIFY(h.waitFor([&] { return v.f.fake.count("DELETE", QStringLiteral("/dives/d00002")) == 1; }));
        QCOMPARE(v.f.fake.requests("DELETE", QStringLiteral("/dives/d00002")).last().query.queryItemValue(
                     QStringLiteral("delete_media")),
                 QStringLiteral("true"));
        QVERIFY(h.waitForShown(QStringLiteral("dive-delete-freed")));
        QVERIFY(h.waitFor([&] { return h.find(QStringLiteral("logbook-dive-d00002")) == nullptr; }));
        QVERIFY(h.isShown(QStringLiteral("logbook-dive-d00001")));
    }

    // Invitations to copy a buddy's dive say who offers it and can be answered: the
    // answer goes to the service, the invitation's buttons wait meanwhile, another
    // invitation is not answered at the same time, and the logbook reloads.
    void adoptionInvitationsAreAnswered() {
        LogbookPageView v(1);
        QList<QByteArray> invites = {
            R"({"id":"a1","from_name":" Mia ","started_at":"2024-03-02T10:30:00Z","allow_media":true})",
            R"({"id":"a2"})"};
        v.f.fake.route("GET", "/me/dive-adopts", [&invites](const testing::FakeRequest &) {
            return FakeReply::json(200, "[" + invites.join(',') + "]");
        });
        v.f.fake.route("POST", "/me/dive-adopts/a1/accept",
                       FakeReply::json(200, R"({"dive_id":"d9"})").after(400));
        v.f.fake.route("POST", "/me/dive-adopts/a2/decline", FakeReply::json(404, "{}"));
        v.reload();
        QmlHarness &h = v.harness;
        QVERIFY(h.waitForShown(QStringLiteral("logbook-adopt-a1")));
        QCOMPARE(h.text(QStringLiteral("logbook-adopt-title-a1")),
                 l10n::t("sharesADive", {{QStringLiteral("name"), QStringLiteral("Mia")}}));
        QCOMPARE(h.text(QStringLiteral("logbook-adopt-title-a2")),
                 l10n::t("sharesADive", {{QStringLiteral("name"), l10n::t("buddy")}}));
        const QString line = h.text(QStringLiteral("logbook-adopt-line-a1"));
        QVERIFY2(line.endsWith(QStringLiteral(" · ") + l10n::t("includesPhotos")), qPrintable(line));
        QVERIFY2(line.contains(QStringLiteral("2024")), qPrintable(line));
        QVERIFY(!h.isShown(QStringLiteral("logbook-adopt-line-a2"))); // nothing to say
        QVERIFY(h.isShown(QStringLiteral("logbook-adopt-avatar-a1")));

        QVERIFY(h.click(QStringLiteral("logbook-adopt-yes-a1")));
        QVERIFY(h.waitForShown(QStringLiteral("logbook-adopt-busy")));
        keepShot(h, QStringLiteral("logbook-adopt-busy"));
        QVERIFY(!h.property(QStringLiteral("logbook-adopt-yes-a1"), "enabled").toBool());
        QVERIFY(!h.property(QStringLiteral("logbook-adopt-no-a1"), "enabled").toBool());
        QVERIFY(h.click(QStringLiteral("logbook-adopt-no-a2"))); // waits for the first
        const int listed = v.f.fake.count("GET", QStringLiteral("/me/dive-adopts"));
        invites.removeFirst();
        QVERIFY(h.waitForShown(QStringLiteral("logbook-adopt-done")));
        QCOMPARE(h.text(QStringLiteral("snack-bar-text")),
                 l10n::t("diveAdoptedFrom", {{QStringLiteral("name"), QStringLiteral("Mia")}}));
        QCOMPARE(v.f.fake.count("POST", QStringLiteral("/me/dive-adopts/a2/decline")), 0);
        QVERIFY(h.waitFor([&] { return v.f.fake.count("GET", QStringLiteral("/me/dive-adopts")) > listed; }));
        QVERIFY(h.waitFor([&] { return h.find(QStringLiteral("logbook-adopt-a1")) == nullptr; }));
        QVERIFY(h.property(QStringLiteral("logbook-adopt-no-a2"), "enabled").toBool());
        v.navigator.snackBars()->dismiss();

        // An invitation that is gone says so and the list follows the service.
        QVERIFY(LogbookFixture::waitIdle(*v.state));
        invites.clear();
        QVERIFY(h.click(QStringLiteral("logbook-adopt-no-a2")));
        QVERIFY(h.waitFor([&] { return h.text(QStringLiteral("snack-bar-text")) == l10n::t("errAdoptGone"); }));
        QVERIFY(h.waitFor([&] { return h.find(QStringLiteral("logbook-adopt-a2")) == nullptr; }));
    }

    // An own dive's heart shows its count and does not react; a buddy's dive can be
    // hearted once at a time, and a refused heart goes back with the reason shown.
    void heartsOfOwnAndSharedDives() {
        LogbookPageView v(2);
        v.f.dives[0].insert(QStringLiteral("heart_count"), 1);
        v.f.dives[1].insert(QStringLiteral("owner_id"), QStringLiteral("u2"));
        v.f.dives[1].insert(QStringLiteral("owner_name"), QStringLiteral("Bo"));
        // The first heart's answer waits until the test lets it go.
        auto firstAnswer = std::make_shared<testing::ReplyGate>();
        FakeReply hearted = FakeReply::json(200, R"({"heart_count":4,"hearted":true})");
        hearted.gate = firstAnswer;
        v.f.fake.routeSequence("PUT", "/dives/d00002/heart", {hearted, FakeReply::json(500, "{}")});
        v.f.fake.route("DELETE", "/dives/d00002/heart", FakeReply::json(200, R"({"heart_count":3,"hearted":false})"));
        v.reload();
        QmlHarness &h = v.harness;
        QVERIFY(h.waitForShown(QStringLiteral("logbook-heart-d00001")));
        QCOMPARE(h.property(QStringLiteral("logbook-heart-d00001"), "lineIcon").toString(), QStringLiteral("heartFilled"));
        QVERIFY(!h.property(QStringLiteral("logbook-heart-d00001"), "enabled").toBool());
        QCOMPARE(h.property(QStringLiteral("logbook-heart-d00001"), "tip").toString(),
                 l10n::t("nHearts", {{QStringLiteral("count"), QStringLiteral("1")}}));
        // A buddy's dive: no edit, delete or send.
        QVERIFY(!h.isShown(QStringLiteral("logbook-edit-d00002")));
        QVERIFY(!h.isShown(QStringLiteral("logbook-delete-d00002")));
        QVERIFY(!h.isShown(QStringLiteral("logbook-send-d00002")));
        QVERIFY(h.isShown(QStringLiteral("logbook-view-d00002")));
        QCOMPARE(h.property(QStringLiteral("logbook-heart-d00002"), "lineIcon").toString(), QStringLiteral("heart"));
        QCOMPARE(h.property(QStringLiteral("logbook-heart-d00002"), "tip").toString(), l10n::t("diveHeart"));

        const QString heartPath = QStringLiteral("/dives/d00002/heart");
        QVERIFY(h.click(QStringLiteral("logbook-heart-d00002")));
        QVERIFY(h.waitFor([&] {
            return h.property(QStringLiteral("logbook-heart-d00002"), "lineIcon").toString() == "heartFilled";
        }));
        QVERIFY(h.waitFor([&] { return v.f.fake.count("PUT", heartPath) == 1; }));
        QVERIFY(h.click(QStringLiteral("logbook-heart-d00002"))); // still in flight: ignored
        QTest::qWait(600);
        QCOMPARE(v.f.fake.count("PUT", heartPath), 1);
        QCOMPARE(v.f.fake.count("DELETE", heartPath), 0);
        firstAnswer->open();

        // Nothing on screen tells when an answer has landed, so the heart is clicked until
        // the service hears the next change; a click while one is in flight is ignored. The
        // count is read right before each click: the harness's click lets the window draw
        // first, and an answer that landed meanwhile would make that click one more heart.
        const auto clickHeartUntil = [&](const char *method, int sent) {
            return h.waitFor([&] {
                h.settle();
                if (v.f.fake.count(method, heartPath) < sent) {
                    QQuickItem *heart = h.find(QStringLiteral("logbook-heart-d00002"));
                    if (heart && heart->isVisible() && heart->isEnabled())
                        QTest::mouseClick(h.window(), Qt::LeftButton, Qt::NoModifier,
                                          heart->mapToScene(QPointF(heart->width() / 2, heart->height() / 2)).toPoint());
                }
                return v.f.fake.count(method, heartPath) == sent;
            }, 20000);
        };
        QVERIFY(clickHeartUntil("DELETE", 1));
        // The icon turns before the answer comes.
        QVERIFY(h.waitFor([&] {
            return h.property(QStringLiteral("logbook-heart-d00002"), "lineIcon").toString() == "heart";
        }));
        QVERIFY(clickHeartUntil("PUT", 2));
        QCOMPARE(v.f.fake.count("DELETE", heartPath), 1);
        QVERIFY(h.waitForShown(QStringLiteral("snack-bar-text")));
        QCOMPARE(h.text(QStringLiteral("snack-bar-text")), l10n::t("errHeartSave"));
        QVERIFY(h.waitFor([&] {
            return h.property(QStringLiteral("logbook-heart-d00002"), "lineIcon").toString() == "heart";
        }));
        QCOMPARE(v.f.fake.count("PUT", heartPath), 2);
    }

    // The validated seal names the roles (with the switch on), the buddy avatars stop at
    // three, the route shows only with the site's position.
    void rowMarksAndAvatars() {
        LogbookPageView v(2);
        v.f.session.diveValidation = true;
        v.f.dives[1].insert(QStringLiteral("confirmed_roles"), QJsonArray{"instructor", "buddy"});
        v.f.dives[1].insert(QStringLiteral("buddy_ids"), QJsonArray{"b1", "b2", "b3", "b4", "b5"});
        v.f.dives[1].insert(QStringLiteral("buddy_names"), QJsonArray{"Ann", "Ben", "Cas", "Dee", "Eva"});
        v.f.dives[1].insert(QStringLiteral("site_latitude"), 27.9);
        v.f.dives[1].insert(QStringLiteral("site_longitude"), 34.3);
        v.reload();
        QmlHarness &h = v.harness;
        QVERIFY(h.waitForShown(QStringLiteral("logbook-validated-d00002")));
        const QVariantList people = h.property(QStringLiteral("logbook-dive-buddy-d00002"), "people").toList();
        QCOMPARE(people.size(), 3);
        QCOMPARE(people[2].toMap().value(QStringLiteral("name")).toString(), QStringLiteral("Cas"));
        QVERIFY(h.isShown(QStringLiteral("logbook-dive-buddy-d00002")));
        QVERIFY(!h.isShown(QStringLiteral("logbook-dive-buddy-d00001")));
        QVERIFY(!h.isShown(QStringLiteral("logbook-validated-d00001")));
        QVERIFY(h.isShown(QStringLiteral("logbook-route-d00002")));
        QVERIFY(!h.isShown(QStringLiteral("logbook-route-d00001")));
        const LogbookRowModel *rows = v.state->diveRows();
        for (int r = 0; r < rows->count(); ++r)
            if (rows->data(rows->index(r), rows->roleNames().key("dive_id")).toString() == "d00002")
                QCOMPARE(rows->data(rows->index(r), rows->roleNames().key("validated_tip")).toString(),
                         QStringLiteral("Rirodur: ") + l10n::t("validationInstructor") + QStringLiteral(", buddy"));
        v.f.session.diveValidation = false;
        v.reload();
        QVERIFY(!h.isShown(QStringLiteral("logbook-validated-d00002")));
    }

    // With a screen reader on, the arrows hand the focus to a row, which says all it shows
    // and that it is the chosen one; Tab goes on to its buttons, which can be pressed.
    void theChosenRowIsHeardWithAllItShows() {
        LogbookPageView v(2);
        v.f.session.diveValidation = true;
        v.f.dives[1].insert(QStringLiteral("confirmed_roles"), QJsonArray{"instructor"});
        v.f.dives[1].insert(QStringLiteral("buddy_ids"), QJsonArray{"b1", "b2"});
        v.f.dives[1].insert(QStringLiteral("buddy_names"), QJsonArray{"Ann", "Ben"});
        v.reload();
        ScreenReaderOn reader;
        QmlHarness &h = v.harness;
        QVERIFY(h.waitForShown(QStringLiteral("logbook-dive-d00002")));
        h.find(QStringLiteral("logbook-list"))->forceActiveFocus(Qt::TabFocusReason);
        h.settle();
        QCOMPARE(h.focusedKey(), QStringLiteral("logbook-dive-d00002"));
        h.press(Qt::Key_Down);
        QCOMPARE(h.focusedKey(), QStringLiteral("logbook-dive-d00001"));
        h.press(Qt::Key_Up);
        QCOMPARE(h.focusedKey(), QStringLiteral("logbook-dive-d00002"));

        QAccessibleInterface *row = QAccessible::queryAccessibleInterface(h.find(QStringLiteral("logbook-dive-d00002")));
        QVERIFY(row);
        QCOMPARE(row->role(), QAccessible::ListItem);
        QVERIFY(row->state().focused);
        QVERIFY(row->state().selected);
        QVERIFY(!QAccessible::queryAccessibleInterface(h.find(QStringLiteral("logbook-dive-d00001")))->state().selected);
        const QString said = row->text(QAccessible::Name);
        const QStringList shown{h.text(QStringLiteral("logbook-dive-when-d00002")),
                                h.text(QStringLiteral("logbook-dive-running-d00002")),
                                QStringLiteral("Ann"), QStringLiteral("Ben"),
                                QStringLiteral("Rirodur: ") + l10n::t("validationInstructor")};
        for (const QString &part : shown) QVERIFY2(said.contains(part), qPrintable(part + QStringLiteral(" in ") + said));
        QCOMPARE(row->text(QAccessible::Description), l10n::t("logbookRowKeys"));

        // The row's buttons by Tab, each one pressable through the interface.
        h.press(Qt::Key_Tab);
        QCOMPARE(h.focusedKey(), QStringLiteral("logbook-profile-d00002"));
        QStringList reached;
        for (int i = 0; i < 10 && h.focusedKey().endsWith(QStringLiteral("d00002")); ++i) {
            QAccessibleInterface *button = QAccessible::queryAccessibleInterface(h.find(h.focusedKey()));
            QVERIFY2(button && button->actionInterface() &&
                         button->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()),
                     qPrintable(h.focusedKey()));
            reached << h.focusedKey();
            h.press(Qt::Key_Tab);
        }
        for (const char *key : {"logbook-send-d00002", "logbook-edit-d00002"})
            QVERIFY2(reached.contains(QLatin1String(key)), qPrintable(reached.join(u' ')));
        // Escape from a button goes back to the row.
        h.find(QStringLiteral("logbook-edit-d00002"))->forceActiveFocus(Qt::TabFocusReason);
        h.press(Qt::Key_Escape);
        QCOMPARE(h.focusedKey(), QStringLiteral("logbook-dive-d00002"));
    }

    // The tabs and the two sources say which one is chosen, and follow the choice.
    void theTabsSayWhichIsChosen() {
        LogbookPageView v(2);
        ScreenReaderOn reader;
        QmlHarness &h = v.harness;
        QVERIFY(h.waitForShown(QStringLiteral("logbook-tab-dives")));
        const auto chosen = [&](const char *key) {
            QAccessibleInterface *face = QAccessible::queryAccessibleInterface(h.find(QLatin1String(key)));
            if (!face || face->role() != QAccessible::PageTab || !face->state().checkable) return -1;
            return face->state().checked ? 1 : 0;
        };
        QCOMPARE(chosen("logbook-tab-dives"), 1);
        QCOMPARE(chosen("logbook-tab-sites"), 0);
        QCOMPARE(chosen("logbook-source-mine"), 1);
        QCOMPARE(chosen("logbook-source-shared"), 0);

        h.find(QStringLiteral("logbook-source-shared"))->forceActiveFocus(Qt::TabFocusReason);
        h.press(Qt::Key_Space);
        h.settle();
        QVERIFY(v.state->showShared());
        QCOMPARE(chosen("logbook-source-shared"), 1);
        QCOMPARE(chosen("logbook-source-mine"), 0);
        // A press on the chosen one keeps it chosen.
        h.press(Qt::Key_Space);
        h.settle();
        QCOMPARE(chosen("logbook-source-shared"), 1);

        h.find(QStringLiteral("logbook-tab-sites"))->forceActiveFocus(Qt::TabFocusReason);
        h.press(Qt::Key_Return);
        h.settle();
        QCOMPARE(chosen("logbook-tab-sites"), 1);
        QCOMPARE(chosen("logbook-tab-dives"), 0);
    }

    // The profile button opens the profile viewer for a dive with a profile; a dive is
    // sent to the buddies chosen in the share picker.
    void profileViewerAndSendToBuddy() {
        LogbookPageView v(2);
        v.f.dives[1].insert(QStringLiteral("has_profile"), true);
        v.f.fake.route("GET", "/dives/d00002/profiles", FakeReply::json(200, "[]"));
        v.f.fake.route("GET", "/buddy-links",
                       FakeReply::json(200, R"([{"id":"l1","status":"accepted","peer_user_id":"p1",)"
                                            R"("peer_display_name":"Ann"}])"));
        v.f.fake.route("POST", "/shares", FakeReply::json(200, R"({"created":1})"));
        v.reload();
        QmlHarness &h = v.harness;
        QVERIFY(h.waitForShown(QStringLiteral("logbook-profile-d00002")));
        QVERIFY(h.click(QStringLiteral("logbook-profile-d00002")));
        QVERIFY(h.waitForShown(QStringLiteral("dive-profile-viewer")));
        QVERIFY(h.click(QStringLiteral("dive-profile-viewer-close")));
        QVERIFY(h.waitFor([&] { return v.navigator.depth() == 0; }));
        // Without a profile the button only shows the dive: nothing opens.
        QVERIFY(h.click(QStringLiteral("logbook-profile-d00001")));
        h.settle();
        QCOMPARE(v.navigator.depth(), 0);

        QVERIFY(h.click(QStringLiteral("logbook-send-d00001")));
        QVERIFY(h.waitForShown(QStringLiteral("dive-share-buddy-dialog")));
        QCOMPARE(v.f.fake.requests("GET", QStringLiteral("/buddy-links")).last().query.queryItemValue("status"),
                 QStringLiteral("accepted"));
        QVERIFY(h.click(QStringLiteral("share-target-p1")));
        QVERIFY(h.click(QStringLiteral("share-targets-send")));
        QVERIFY(h.waitFor([&] { return v.f.fake.count("POST", QStringLiteral("/shares")) == 1; }));
        const QByteArray body = v.f.fake.requests("POST", QStringLiteral("/shares")).last().body;
        QVERIFY2(body.contains("d00001") && body.contains("p1"), body.constData());
        QVERIFY(h.waitFor([&] { return h.text(QStringLiteral("snack-bar-text")) == l10n::t("sendToBuddyDone"); }));
    }

    // A narrow window folds a row's actions into its menu: an own dive's edit, delete and
    // send; a buddy's dive only view.
    void compactRowsFoldTheirActions() {
        LogbookPageView v(2, QSize(600, 800));
        v.f.dives[1].insert(QStringLiteral("owner_id"), QStringLiteral("u2"));
        v.reload();
        QmlHarness &h = v.harness;
        QVERIFY(h.waitForShown(QStringLiteral("logbook-more-d00001")));
        QVERIFY(!h.isShown(QStringLiteral("logbook-edit-d00001")));
        QVERIFY(!h.isShown(QStringLiteral("logbook-delete-d00001")));
        QVERIFY(h.click(QStringLiteral("logbook-more-d00001")));
        QVERIFY(h.waitForShown(QStringLiteral("logbook-edit-d00001")));
        QVERIFY(h.isShown(QStringLiteral("logbook-delete-d00001")));
        QVERIFY(h.isShown(QStringLiteral("logbook-send-d00001")));
        QVERIFY(!h.find(QStringLiteral("logbook-view-d00001")));
        QVERIFY(h.click(QStringLiteral("logbook-delete-d00001")));
        QVERIFY(h.waitForShown(QStringLiteral("logbook-delete-confirm")));
        QVERIFY(h.click(QStringLiteral("dive-delete-cancel")));
        QVERIFY(h.waitFor([&] { return v.navigator.depth() == 0; }));

        QVERIFY(h.click(QStringLiteral("logbook-more-d00002")));
        QVERIFY(h.waitForShown(QStringLiteral("logbook-view-d00002")));
        QVERIFY(!h.isShown(QStringLiteral("logbook-edit-d00002")));
        QVERIFY(!h.isShown(QStringLiteral("logbook-send-d00002")));
        h.press(Qt::Key_Escape);
    }

    // An empty logbook's prompt stands below its tip cards, never across them, in a short
    // window as in a tall one.
    void theEmptyPromptStandsClearOfTheTips_data() {
        QTest::addColumn<QSize>("size");
        // The logbook's share of a 900 x 700 window, and less.
        QTest::newRow("small window") << QSize(868, 450);
        QTest::newRow("shorter still") << QSize(868, 380);
        QTest::newRow("tall") << QSize(1280, 800);
    }
    void theEmptyPromptStandsClearOfTheTips() {
        QFETCH(QSize, size);
        LogbookPageView v(0, size, false, [](LogbookFixture &f) { f.spotlightSeen = true; });
        QmlHarness &h = v.harness;
        QVERIFY(h.waitForShown(QStringLiteral("logbook-tip-card-first-dive")));
        QVERIFY(h.waitForShown(QStringLiteral("logbook-empty")));
        QVERIFY(!h.text(QStringLiteral("logbook-empty")).isEmpty());
        h.settle();
        const auto inScene = [](QQuickItem *item) {
            return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        };
        const QRectF prompt = inScene(h.find(QStringLiteral("logbook-empty")));
        QVERIFY(h.window()->contentItem()->boundingRect().contains(prompt));
        for (const char *card : {"logbook-tip-card-first-dive", "logbook-tip-card-add-site"}) {
            QQuickItem *tip = h.find(QString::fromLatin1(card));
            QVERIFY2(tip && h.isShown(QString::fromLatin1(card)), card);
            // Clear by a line's gap, not only not crossing.
            QVERIFY2(!inScene(tip).adjusted(0, 0, 0, 8).intersects(prompt),
                     qPrintable(QStringLiteral("%1 at %2, the prompt at %3")
                                    .arg(QLatin1String(card))
                                    .arg(inScene(tip).y())
                                    .arg(prompt.y())));
        }
    }

    // Once the user has been through the spotlight deck, the tips of an empty logbook
    // play their video in the dialog; closing the dialog lets the player go.
    void tipVideosPlayInTheDialog() {
        QStringList opened;
        LogbookPageView v(0, QSize(1280, 800), false, [&opened](LogbookFixture &f) {
            f.spotlightSeen = true;
            f.makeVideoPlayback = [&opened] { return std::make_unique<TipPlayback>(&opened); };
        });
        v.state->setTipLinks({QStringLiteral("https://example.org/first-dive.mp4"), QString(),
                              QStringLiteral("https://example.org/add-site.mp4"), QString()});
        QmlHarness &h = v.harness;
        QVERIFY(h.waitForShown(QStringLiteral("logbook-tip-card-first-dive")));
        QVERIFY(h.isShown(QStringLiteral("logbook-tip-card-add-site")));
        QVERIFY(h.click(QStringLiteral("logbook-tip-card-first-dive")));
        QVERIFY(h.waitForShown(QStringLiteral("logbook-tip-video-first-dive")));
        QVERIFY(h.waitForShown(QStringLiteral("logbook-tip-video-player")));
        QVERIFY(h.waitFor([&] { return opened == QStringList{"https://example.org/first-dive.mp4"}; }));
        QVERIFY(h.waitFor([&] { return v.state->tipPlayer() && v.state->tipPlayer()->ready(); }));
        keepShot(h, QStringLiteral("logbook-tip-video"));
        QVERIFY(h.click(QStringLiteral("logbook-tip-video-close")));
        QVERIFY(h.waitFor([&] { return !h.isShown(QStringLiteral("logbook-tip-video-first-dive")); }));
        QVERIFY(v.state->tipPlayer() == nullptr);
    }

    // The marker of the spotlight deck is kept per account; the old marker shared by
    // every account is dropped.
    void theSpotlightMarkerIsPerAccount() {
        LogbookFixture f(0);
        platform::Preferences &prefs = platform::preferences();
        prefs.setValue(QStringLiteral("spotlight_seen_build"), 7);
        SpotlightStore(QStringLiteral("other")).mark();
        auto state = f.makeState();
        QVERIFY(state->tips().isEmpty());
        QVERIFY(!prefs.contains(QStringLiteral("spotlight_seen_build")));
        QVERIFY(!SpotlightStore(QString()).load());
        SpotlightStore(QStringLiteral(" u1 ")).mark();
        QCOMPARE(SpotlightStore(QStringLiteral("u1")).load(), std::optional<qint64>(1));
        auto next = f.makeState();
        QCOMPARE(next->tips().size(), 2);
        // The videos lie on the product's public site.
        const QString video = next->tips().first().toMap().value(QStringLiteral("video_url")).toString();
        QVERIFY2(video.startsWith(QStringLiteral("https://")) &&
                     video.endsWith(QStringLiteral("/site-assets/assets/marketing/first-dive.mp4")),
                 qPrintable(video));
    }

    // The desktop's pull to refresh: the reload button, F5 and Ctrl+R each read the list
    // from the service again; the scroll bar is drawn before any scrolling, and rows that
    // pass under the pinned toolbar fade out instead of showing through it.
    void theListReloadsByButtonOrKeyAndScrollsUnderTheToolbar() {
        LogbookPageView v(300);
        QmlHarness &h = v.harness;
        QVERIFY(h.waitForShown(QStringLiteral("logbook-dive-d00300")));
        QVERIFY(LogbookFixture::waitIdle(*v.state));
        const auto firstPages = [&] {
            int n = 0;
            for (const testing::FakeRequest &r : v.f.fake.requests("GET", QStringLiteral("/dives")))
                n += r.query.queryItemValue(QStringLiteral("offset")).toInt() == 0 &&
                             r.query.queryItemValue(QStringLiteral("shared")) != QLatin1String("true")
                         ? 1
                         : 0;
            return n;
        };
        const int before = firstPages();
        QVERIFY(h.isShown(QStringLiteral("logbook-scrollbar")));
        QVERIFY(h.isShown(QStringLiteral("logbook-reload")));
        QVERIFY(h.click(QStringLiteral("logbook-reload")));
        QVERIFY(h.waitFor([&] { return firstPages() == before + 1; }));
        QVERIFY(LogbookFixture::waitIdle(*v.state));
        h.find(QStringLiteral("logbook-list"))->forceActiveFocus();
        h.press(Qt::Key_R, Qt::ControlModifier);
        QVERIFY2(h.waitFor([&] { return firstPages() == before + 2; }), qPrintable(QString::number(firstPages() - before)));
        QVERIFY(LogbookFixture::waitIdle(*v.state));
        h.press(Qt::Key_F5);
        QVERIFY2(h.waitFor([&] { return firstPages() == before + 3; }), qPrintable(QString::number(firstPages() - before)));
        QVERIFY(LogbookFixture::waitIdle(*v.state));
        QVERIFY_ACCESSIBLE_NAMES(h.root());

        // Scrolled a little: the first row lies under the toolbar, fading, and lets the
        // clicks there go to the toolbar.
        QQuickItem *list = h.find(QStringLiteral("logbook-list"));
        QQuickItem *first = h.find(QStringLiteral("logbook-dive-d00300"));
        const double below = h.find(QStringLiteral("logbook-page"))->property("listTop").toDouble();
        QVERIFY(first->mapToItem(list, QPointF(0, 0)).y() >= below - 1);
        QQuickItem *fade = first->parentItem();
        while (fade && !fade->property("masked").isValid())
            fade = fade->parentItem();
        QVERIFY(fade);
        QVERIFY(!fade->property("masked").toBool());
        list->setProperty("contentY", list->property("contentY").toDouble() + 60);
        h.settle();
        QVERIFY(fade->property("masked").toBool());
    }

    // Choosing the logbook again scrolls it back to the top.
    void aNewTickScrollsToTheTop() {
        LogbookPageView v(300);
        QmlHarness &h = v.harness;
        QVERIFY(h.waitForShown(QStringLiteral("logbook-dive-d00300")));
        auto *list = h.find(QStringLiteral("logbook-list"));
        auto *page = h.find(QStringLiteral("logbook-page"));
        const auto offset = [&] {
            return list->property("contentY").toDouble() - list->property("originY").toDouble();
        };
        list->setProperty("contentY", list->property("originY").toDouble() + 5000);
        h.settle();
        QVERIFY(offset() > 4000);
        page->setProperty("scrollToTopTick", 1);
        QVERIFY(h.waitFor([&] { return offset() == 0; }));
        QVERIFY(h.isShown(QStringLiteral("logbook-dive-d00300")));
    }

    // A search typed while the list is scrolled down shows its hits from the top, each row
    // reading its own dive; no row of the dives it took away is left in the window, and
    // clearing it shows the whole logbook from the top again.
    void aSearchShowsItsHitsFromTheTop() {
        LogbookPageView v(2000);
        QmlHarness &h = v.harness;
        QVERIFY(h.waitForShown(QStringLiteral("logbook-dive-d02000")));
        auto *list = h.find(QStringLiteral("logbook-list"));
        const auto offset = [&] {
            return list->property("contentY").toDouble() - list->property("originY").toDouble();
        };
        list->setProperty("contentY", list->property("originY").toDouble() + 5000);
        h.settle();
        QString shownBefore;
        for (int n = 2000; n > 1800 && shownBefore.isEmpty(); --n) {
            const QString key = QStringLiteral("logbook-dive-d%1").arg(n, 5, 10, QLatin1Char('0'));
            if (h.isShown(key)) shownBefore = key;
        }
        QVERIFY(!shownBefore.isEmpty());
        // Depths 38 and 39 m: dives 1979 and 1978, then two in every thirty below them.
        QVERIFY(h.type(QStringLiteral("logbook-search"), QStringLiteral(">= 38")));
        QVERIFY(h.waitFor([&] { return h.isShown(QStringLiteral("logbook-dive-d01979")); }));
        h.settle();
        QCOMPARE(offset(), 0.0);
        QVERIFY(testing::shownTextUnder(h.find(QStringLiteral("logbook-dive-d01979"))).contains(QStringLiteral("Site 7")));
        QVERIFY(testing::shownTextUnder(h.find(QStringLiteral("logbook-dive-d01978"))).contains(QStringLiteral("Site 6")));
        QVERIFY(h.isShown(QStringLiteral("logbook-dive-d01949")));
        QVERIFY2(!h.find(shownBefore), qPrintable(shownBefore));
        QVERIFY(!h.find(QStringLiteral("logbook-dive-d01980")));
        QVERIFY2(v.builtRows() < 40, qPrintable(QString::number(v.builtRows())));

        QVERIFY(h.click(QStringLiteral("logbook-search-clear")));
        QVERIFY(h.waitFor([&] { return h.isShown(QStringLiteral("logbook-dive-d02000")); }));
        h.settle();
        QCOMPARE(offset(), 0.0);
        QVERIFY(testing::shownTextUnder(h.find(QStringLiteral("logbook-dive-d01999"))).contains(QStringLiteral("Site 10")));
        QVERIFY2(v.builtRows() < 40, qPrintable(QString::number(v.builtRows())));
    }

    // A search that moves a trip's header onto a spot a dive held, and a dive onto a header's,
    // draws each row as its own kind: every header shows its trip and every dive its site,
    // none of them reads a field its row has not, and the same holds once the search is gone.
    void aRowThatChangesKindIsDrawnAsItsKind() {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("TypeError|Unable to assign")));
        LogbookPageView v(1200, QSize(1280, 800), false, [](LogbookFixture &f) {
            // Two dives of every eight on a trip of their own, under its header.
            QJsonArray trips;
            for (QJsonObject &dive : f.dives) {
                const int n = dive.value(QStringLiteral("number")).toInt();
                if (n % 8 >= 2) continue;
                dive.insert(QStringLiteral("trip_id"), QStringLiteral("t%1").arg(n / 8));
                if (n % 8 == 0)
                    trips.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("t%1").arg(n / 8)},
                                             {QStringLiteral("name"), QStringLiteral("Trip %1").arg(n / 8)}});
            }
            f.fake.route("GET", "/trips",
                         FakeReply::json(200, QJsonDocument(QJsonObject{{QStringLiteral("items"), trips}}).toJson()));
        });
        QmlHarness &h = v.harness;
        QVERIFY(h.waitForShown(QStringLiteral("logbook-dive-d01200")));
        // The rows drawn now, each by the key its delegate shows and the text under it.
        const auto drawnRows = [&] {
            QList<QPair<QString, QString>> rows;
            const auto content = h.find(QStringLiteral("logbook-list"))->property("contentItem").value<QQuickItem *>();
            std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
                if (!item->isVisible()) return;
                const QString key = item->objectName();
                static const QRegularExpression rowKey(QStringLiteral("^logbook-(dive-d\\d{5}|group-.*-d\\d{5})$"));
                if (rowKey.match(key).hasMatch()) {
                    rows << qMakePair(key, testing::shownTextUnder(item));
                    return;
                }
                for (QQuickItem *child : item->childItems())
                    walk(child);
            };
            walk(content);
            return rows;
        };
        const auto checkDrawn = [&](const std::function<bool(int)> &shows) {
            const auto rows = drawnRows();
            QVERIFY(rows.size() > 5);
            bool header = false;
            for (const auto &[key, text] : rows) {
                const int n = key.right(5).toInt();
                QVERIFY2(shows(n), qPrintable(key));
                if (key.startsWith(QLatin1String("logbook-group-"))) {
                    header = true;
                    QVERIFY2(text.contains(QStringLiteral("Trip %1").arg(n / 8)), qPrintable(key + QStringLiteral(": ") + text));
                } else {
                    QVERIFY2(text.contains(QStringLiteral("Site %1").arg(n % 17)), qPrintable(key + QStringLiteral(": ") + text));
                }
            }
            QVERIFY(header);
        };
        checkDrawn([](int) { return true; });
        // Depths from 25 m: half the dives go, in forty runs, which shift every row below the
        // first one.
        QVERIFY(h.type(QStringLiteral("logbook-search"), QStringLiteral(">= 25")));
        QVERIFY(h.waitFor([&] { return !h.find(QStringLiteral("logbook-dive-d01200")); }));
        h.settle();
        checkDrawn([](int n) { return 10 + n % 30 >= 25; });
        QVERIFY(h.click(QStringLiteral("logbook-search-clear")));
        QVERIFY(h.waitForShown(QStringLiteral("logbook-dive-d01200")));
        h.settle();
        checkDrawn([](int) { return true; });
    }

    // One sort direction orders every tab: oldest first on the dives is Z to A on the
    // sites and the buddies, and turning it back on any tab turns them all back.
    void oneDirectionOrdersEveryTab() {
        LogbookPageView v(3);
        v.f.fake.route("GET", "/sites/mine",
                       FakeReply::json(200, R"({"items":[{"id":"s1","name":"Blue Hole"},{"id":"s2","name":"zenobia"},
                                                           {"id":"s3","name":"Alpha Reef"}]})"));
        v.f.fake.route("GET", "/buddies", FakeReply::json(200, R"({"items":[{"id":"b1","name":"Lin"},
                                                           {"id":"b2","name":"ivo"},{"id":"b3","name":"Olle"}]})"));
        v.reload();
        QmlHarness &h = v.harness;
        const auto y = [&](const QString &key) {
            QQuickItem *item = h.find(key);
            return item ? item->mapToScene(QPointF()).y() : -1.0;
        };
        // The rows of `keys` are all shown, top to bottom in that order.
        const auto inOrder = [&](const QStringList &keys) {
            for (qsizetype i = 0; i < keys.size(); ++i)
                if (!h.isShown(keys[i]) || (i > 0 && y(keys[i - 1]) >= y(keys[i]))) return false;
            return true;
        };
        const QStringList dives{"logbook-dive-d00003", "logbook-dive-d00002", "logbook-dive-d00001"};
        const QStringList sites{"logbook-site-s3", "logbook-site-s1", "logbook-site-s2"};
        const QStringList buddies{"logbook-buddy-b2", "logbook-buddy-b1", "logbook-buddy-b3"};
        const auto reversed = [](QStringList keys) {
            std::reverse(keys.begin(), keys.end());
            return keys;
        };
        const auto sortText = [&] { return h.property(QStringLiteral("logbook-sort"), "text").toString(); };
        QVERIFY(h.waitFor([&] { return inOrder(dives); }));
        QCOMPARE(sortText(), l10n::t("sortNewest"));

        QVERIFY(h.click(QStringLiteral("logbook-sort")));
        QCOMPARE(sortText(), l10n::t("sortOldest"));
        QVERIFY(h.waitFor([&] { return inOrder(reversed(dives)); }));
        QVERIFY(h.click(QStringLiteral("logbook-tab-sites")));
        QCOMPARE(sortText(), l10n::t("sortZA"));
        QVERIFY(h.waitFor([&] { return inOrder(reversed(sites)); }));
        QVERIFY(h.click(QStringLiteral("logbook-tab-buddies")));
        QVERIFY2(h.isShown(QStringLiteral("logbook-sort")), "the buddies tab offers the sort button");
        QCOMPARE(sortText(), l10n::t("sortZA"));
        QVERIFY(h.waitFor([&] { return inOrder(reversed(buddies)); }));

        QVERIFY(h.click(QStringLiteral("logbook-sort")));
        QCOMPARE(sortText(), l10n::t("sortAZ"));
        QVERIFY(h.waitFor([&] { return inOrder(buddies); }));
        QVERIFY(h.click(QStringLiteral("logbook-tab-sites")));
        QCOMPARE(sortText(), l10n::t("sortAZ"));
        const auto where = [&](const QStringList &keys) {
            QStringList out;
            for (const QString &key : keys) out << key + QLatin1Char('@') + QString::number(y(key)) + (h.isShown(key) ? "" : "(hidden)");
            return out.join(u' ');
        };
        QVERIFY2(h.waitFor([&] { return inOrder(sites); }, 3'000), qPrintable(where(sites)));
        QVERIFY(h.click(QStringLiteral("logbook-tab-dives")));
        QCOMPARE(sortText(), l10n::t("sortNewest"));
        QVERIFY(h.waitFor([&] { return inOrder(dives); }));
        // A reload keeps the direction the diver chose.
        QVERIFY(h.click(QStringLiteral("logbook-sort")));
        v.reload();
        QVERIFY(h.waitFor([&] { return inOrder(reversed(dives)); }));
        QCOMPARE(sortText(), l10n::t("sortOldest"));
    }

    // Below 720 px the search folds into a button; at 720 it is laid out in full.
    void compactBelow720_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("compact");
        QTest::newRow("719") << 719 << true;
        QTest::newRow("720") << 720 << false;
    }
    void compactBelow720() {
        QFETCH(int, width);
        QFETCH(bool, compact);
        LogbookPageView v(2, QSize(width, 700));
        QmlHarness &h = v.harness;
        QCOMPARE(h.isShown(QStringLiteral("logbook-search-expand")), compact);
        QCOMPARE(h.isShown(QStringLiteral("logbook-search")), !compact);
        QCOMPARE(v.state->compact(), compact);
        if (compact) {
            QVERIFY(h.click(QStringLiteral("logbook-search-expand")));
            QVERIFY(h.waitForShown(QStringLiteral("logbook-search")));
            QVERIFY(h.isShown(QStringLiteral("logbook-search-collapse")));
        }
    }

    // A long logbook builds rows only around what is in view, also after scrolling.
    void buildsOnlyTheVisibleRows() {
        LogbookPageView v(2000);
        QmlHarness &h = v.harness;
        QVERIFY(h.waitForShown(QStringLiteral("logbook-dive-d02000")));
        QVERIFY2(v.builtRows() < 40, qPrintable(QString::number(v.builtRows())));
        auto *list = h.find(QStringLiteral("logbook-list"));
        QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, 1500), Q_ARG(int, 0));
        h.settle();
        QVERIFY2(v.builtRows() < 40, qPrintable(QString::number(v.builtRows())));
    }

    // The globe's dive is brought into view: a row not built yet by its index, a built
    // one to near the top; the same dive again does not move the list.
    void theListFollowsTheGlobe() {
        LogbookPageView v(300);
        GlobeSelectionController globe;
        v.state->setGlobe(&globe);
        QmlHarness &h = v.harness;
        QVERIFY(h.waitForShown(QStringLiteral("logbook-dive-d00300")));
        auto *list = h.find(QStringLiteral("logbook-list"));
        const auto contentY = [&] {
            return list->property("contentY").toDouble() - list->property("originY").toDouble();
        };
        // The scroll eases out, so a position near the goal is not yet the end of it.
        const auto still = [&] {
            const double before = contentY();
            QTest::qWait(150);
            return contentY() == before;
        };
        globe.highlightDive(QStringLiteral("d00100"), std::nullopt); // row 200, newest first
        QVERIFY(h.waitFor([&] { return contentY() > 100 * 60; }));
        QVERIFY(h.waitFor(still));

        // A row in the middle of the view, built by now.
        int middle = -1;
        QMetaObject::invokeMethod(list, "indexAt", Q_RETURN_ARG(int, middle), Q_ARG(qreal, 10),
                                  Q_ARG(qreal, list->property("contentY").toDouble() + list->height() / 2));
        QVERIFY(middle > 0);
        const LogbookRowModel *rows = v.state->diveRows();
        const QString id = rows->data(rows->index(middle), rows->roleNames().key("dive_id")).toString();
        auto *row = h.find(QStringLiteral("logbook-dive-") + id);
        QVERIFY(row);
        globe.highlightDive(id, std::nullopt);
        // At 12 % of what the pinned toolbar leaves of the list, clear of the toolbar.
        const double below = h.find(QStringLiteral("logbook-page"))->property("listTop").toDouble();
        QVERIFY(below > 0);
        QVERIFY(h.waitFor([&] {
            const double top = row->mapToItem(list, QPointF(0, 0)).y();
            return qAbs(top - below - (list->height() - below) * 0.12) < 2;
        }));
        QVERIFY(h.waitFor(still));
        const double settled = contentY();
        globe.highlightDive(id, std::nullopt);
        h.settle();
        QCOMPARE(contentY(), settled);
    }

    // Scrolled while shown on a narrow window, the list folds the globe band; wide, it
    // keeps it open.
    void scrollingReportsTheFold() {
        LogbookScrollCollapse &collapse = LogbookScrollCollapse::instance();
        collapse.reset();
        LogbookPageView v(300, QSize(600, 700));
        QmlHarness &h = v.harness;
        v.state->setShown(true);
        auto *list = h.find(QStringLiteral("logbook-list"));
        list->setProperty("contentY", list->property("originY").toDouble() + 600);
        QVERIFY(h.waitFor([&] { return collapse.value() > 0; }));
        h.window()->resize(1200, 700);
        QVERIFY(h.waitFor([&] { return collapse.value() == 0; }));
    }

    // Tabs beyond the strip's right end show a fade with a chevron there, which lets clicks
    // through to the tab under it; the keyboard brings each tab it reaches into view, and
    // at the strip's end the fade goes.
    void theTabStripShowsThatMoreTabsFollow_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("overflows");
        QTest::newRow("480 wide") << 480 << true;
        QTest::newRow("1280 wide") << 1280 << false;
    }
    void theTabStripShowsThatMoreTabsFollow() {
        QFETCH(int, width);
        QFETCH(bool, overflows);
        LogbookPageView v(2, QSize(width, 700));
        QmlHarness &h = v.harness;
        QVERIFY2(v.root, qPrintable(h.error()));
        const QString more = QStringLiteral("logbook-tabs-more");
        const QString last = QStringLiteral("logbook-tab-categories");
        QVERIFY(h.waitForShown(QStringLiteral("logbook-tab-dives")));
        QCOMPARE(h.isShown(more), overflows);
        QQuickItem *strip = h.find(QStringLiteral("logbook-tabs"));
        // The part of a tab that the strip shows, in the strip's coordinates.
        const auto inStrip = [&](const QString &key) {
            QQuickItem *tab = h.find(key);
            return tab->mapRectToItem(strip, QRectF(0, 0, tab->width(), tab->height()));
        };
        const auto fullyInView = [&](const QString &key) {
            const QRectF r = inStrip(key);
            return r.left() >= 0 && r.right() <= strip->width() - (h.isShown(more) ? h.find(more)->width() : 0) + 0.5;
        };
        QCOMPARE(fullyInView(last), !overflows);
        if (!overflows) return;
        keepShot(h, QStringLiteral("logbook-tabs-more"));

        // A click on the fade reaches the tab beneath it.
        QQuickItem *fade = h.find(more);
        QString beneath;
        QPointF at;
        for (qreal x = 0; x < fade->width() && beneath.isEmpty(); x += 2) {
            at = QPointF(x, fade->height() / 2);
            const QPointF inStripAt = fade->mapToItem(strip, at);
            for (const char *tab : {"dives", "trips", "sites", "buddies", "groups", "media", "operators", "categories"}) {
                const QString key = QStringLiteral("logbook-tab-") + QLatin1String(tab);
                if (h.isShown(key) && inStrip(key).contains(inStripAt)) beneath = key;
            }
        }
        QVERIFY2(!beneath.isEmpty(), "no tab under the fade");
        QVERIFY(!h.property(beneath, "selected").toBool());
        h.clickAt(fade->mapToScene(at));
        QVERIFY(h.waitFor([&] { return h.property(beneath, "selected").toBool(); }));

        h.find(QStringLiteral("logbook-tab-dives"))->forceActiveFocus(Qt::TabFocusReason);
        for (int i = 0; i < 12 && h.focusedKey() != last; ++i) {
            h.press(Qt::Key_Tab);
            QVERIFY2(fullyInView(h.focusedKey()), qPrintable(h.focusedKey()));
        }
        QCOMPARE(h.focusedKey(), last);
        QVERIFY(h.waitFor([&] { return !h.isShown(more); }));
        QVERIFY(fullyInView(last));
        keepShot(h, QStringLiteral("logbook-tabs-end"));
        for (int i = 0; i < 12 && h.focusedKey() != QStringLiteral("logbook-tab-dives"); ++i)
            h.press(Qt::Key_Tab, Qt::ShiftModifier);
        QVERIFY(fullyInView(QStringLiteral("logbook-tab-dives")));
        QVERIFY(h.waitFor([&] { return h.isShown(more); }));
    }

    // Each tab's toolbar offers what that tab can add; a screen that saved reloads the
    // page, one closed without saving does not; showing the own join code needs a
    // verified address.
    void theToolbarAddsWhatEachTabLists() {
        QStringList opened;
        bool saves = false;
        LogbookPageView v(1, QSize(1280, 800), false, [&](LogbookFixture &f) {
            f.session.groups = true;
            f.fake.route("GET", "/me/media", FakeReply::json(200, "{\"items\":[]}"));
            LogbookAddScreens add;
            add.newCategory = [&] { return noteScreen(&opened, QStringLiteral("category"), &saves); };
            add.newTrip = [&] { return noteScreen(&opened, QStringLiteral("trip"), &saves); };
            add.newOperator = [&] { return noteScreen(&opened, QStringLiteral("school"), &saves); };
            add.newMedia = [&] { return noteScreen(&opened, QStringLiteral("media"), &saves); };
            add.enterJoinCode = [&] { return noteScreen(&opened, QStringLiteral("code"), &saves); };
            add.showJoinCode = [&] { return noteSheet(&opened, QStringLiteral("own-code")); };
            f.addScreens = add;
        });
        QmlHarness &h = v.harness;
        const QStringList all = {"logbook-trip-new",      "logbook-category-new",  "logbook-operator-new",
                                 "logbook-media-new",     "logbook-group-new",     "logbook-group-scan-qr",
                                 "logbook-open-buddies",  "logbook-scan-buddy-qr"};
        const struct {
            const char *tab;
            QStringList offered;
        } tabs[] = {
            {"logbook-tab-dives", {}},
            {"logbook-tab-trips", {"logbook-trip-new"}},
            {"logbook-tab-sites", {}},
            {"logbook-tab-buddies", {"logbook-open-buddies", "logbook-scan-buddy-qr"}},
            {"logbook-tab-groups", {"logbook-group-new", "logbook-group-scan-qr"}},
            {"logbook-tab-media", {"logbook-media-new"}},
            {"logbook-tab-operators", {"logbook-operator-new"}},
            {"logbook-tab-categories", {"logbook-category-new"}},
        };
        for (const auto &c : tabs) {
            QVERIFY2(h.click(QString::fromLatin1(c.tab)), c.tab);
            h.settle();
            for (const QString &key : all)
                QVERIFY2(h.isShown(key) == c.offered.contains(key), qPrintable(QString::fromLatin1(c.tab) + u' ' + key));
        }

        const auto loads = [&] { return v.f.fake.requests("GET", QStringLiteral("/dives")).size(); };
        const struct {
            const char *tab;
            const char *key;
            const char *screen;
        } adds[] = {
            {"logbook-tab-trips", "logbook-trip-new", "trip"},
            {"logbook-tab-categories", "logbook-category-new", "category"},
            {"logbook-tab-operators", "logbook-operator-new", "school"},
            {"logbook-tab-media", "logbook-media-new", "media"},
            {"logbook-tab-buddies", "logbook-scan-buddy-qr", "code"},
        };
        for (const auto &c : adds) {
            QVERIFY(h.click(QString::fromLatin1(c.tab)));
            h.settle();
            for (const bool saving : {false, true}) {
                saves = saving;
                opened.clear();
                const auto before = loads();
                QVERIFY2(h.click(QString::fromLatin1(c.key)), c.key);
                QVERIFY(h.waitFor([&] { return opened == QStringList{QString::fromLatin1(c.screen)}; }));
                QVERIFY(LogbookFixture::waitIdle(*v.state));
                h.settle();
                QVERIFY2((loads() > before) == saving, c.key);
            }
        }

        // Others link to the account by its address: an unverified one is asked for first.
        opened.clear();
        QVERIFY(h.click(QStringLiteral("logbook-open-buddies")));
        QVERIFY(h.waitFor([&] { return h.text(QStringLiteral("snack-bar-text")) == l10n::t("moreInviteBuddyNeedEmail"); }));
        QVERIFY(opened.isEmpty());
        v.navigator.snackBars()->dismiss();
        v.f.session.emailVerified = true;
        QVERIFY(h.click(QStringLiteral("logbook-open-buddies")));
        QVERIFY(h.waitFor([&] { return opened == QStringList{QStringLiteral("own-code")}; }));
    }

    // A site row offers directions only with a position and opens the site by its edit
    // button too; a compact window folds the actions into the row's menu.
    void siteRowsOfferTheirActions() {
        for (const int width : {1280, 600}) {
            const bool compact = width < 720;
            LogbookPageView v(0, QSize(width, 800), false, [](LogbookFixture &f) {
                f.fake.route("GET", "/sites/mine",
                             FakeReply::json(200, "{\"items\":[{\"id\":\"s1\",\"name\":\"Blue Hole\",\"dive_count\":3,"
                                                  "\"latitude\":28.57,\"longitude\":34.54},"
                                                  "{\"id\":\"s2\",\"name\":\"Nowhere\",\"dive_count\":0}]}"));
            });
            QmlHarness &h = v.harness;
            QVERIFY(h.click(QStringLiteral("logbook-tab-sites")));
            QVERIFY(h.waitForShown(QStringLiteral("logbook-site-s2")));
            QSignalSpy opened(v.state.get(), &LogbookPageState::siteEditRequested);
            QCOMPARE(h.isShown(QStringLiteral("logbook-site-more-s1")), compact);
            if (compact) {
                QVERIFY(!h.isShown(QStringLiteral("logbook-site-delete-s1")));
                QVERIFY(h.click(QStringLiteral("logbook-site-more-s1")));
                QVERIFY(h.waitForShown(QStringLiteral("logbook-site-route-s1")));
                QVERIFY(h.isShown(QStringLiteral("logbook-site-edit-s1")));
                QVERIFY(h.isShown(QStringLiteral("logbook-site-delete-s1")));
                h.press(Qt::Key_Escape);
                QVERIFY(h.waitFor([&] { return !h.isShown(QStringLiteral("logbook-site-route-s1")); }));
                QVERIFY(h.click(QStringLiteral("logbook-site-more-s2")));
                QVERIFY(h.waitForShown(QStringLiteral("logbook-site-edit-s2")));
            } else {
                QVERIFY(h.isShown(QStringLiteral("logbook-site-route-s1")));
                QVERIFY(h.isShown(QStringLiteral("logbook-site-edit-s1")));
            }
            QVERIFY(!h.isShown(QStringLiteral("logbook-site-route-s2")));
            QVERIFY(h.click(QStringLiteral("logbook-site-edit-s2")));
            QVERIFY(h.waitFor([&] { return opened.size() == 1; }));
            QCOMPARE(opened.at(0).at(0).toString(), QStringLiteral("s2"));
        }
    }

    // A site is offered to the catalogue once, only when it is complete and the address
    // known; the answers say why not, and a sent suggestion locks the row's control.
    void aSiteIsSuggestedForTheCatalogueOnce_data() {
        QTest::addColumn<QByteArray>("site");
        QTest::addColumn<bool>("verified");
        QTest::addColumn<QString>("outcome"); // a snack bar's key, or the dialog shown
        const QByteArray ready = R"("country_code":" EG ","region":"Dahab","water_type":"salt","latitude":28.57,"longitude":34.54)";
        QTest::newRow("ready") << ready << true << QStringLiteral("logbook-site-suggest-confirm");
        QTest::newRow("address not confirmed") << ready << false << QStringLiteral("confirmEmailSuggest");
        QTest::newRow("three-letter country")
            << QByteArray(ready).replace(" EG ", "EGY") << true << QStringLiteral("logbook-site-suggest-incomplete");
        QTest::newRow("no longitude")
            << QByteArray(R"("country_code":"EG","region":"Dahab","water_type":"salt","latitude":28.57)") << true
            << QStringLiteral("logbook-site-suggest-incomplete");
        QTest::newRow("pending") << ready + R"(,"catalog_suggest_status":"pending")" << true
                                 << QStringLiteral("alreadySuggested");
        QTest::newRow("approved") << ready + R"(,"catalog_suggest_status":"approved")" << true
                                  << QStringLiteral("inCatalog");
    }
    void aSiteIsSuggestedForTheCatalogueOnce() {
        QFETCH(QByteArray, site);
        QFETCH(bool, verified);
        QFETCH(QString, outcome);
        const auto sites = [&site](const QByteArray &extra) {
            return FakeReply::json(200, R"({"items":[{"id":"s1","name":"Blue Hole","dive_count":3,)" + site + extra + "}]}");
        };
        LogbookPageView v(0, QSize(1280, 800), false, [&](LogbookFixture &f) {
            f.session.emailVerified = verified;
            f.fake.route("GET", "/sites/mine", sites({}));
            f.fake.route("POST", "/sites/s1/catalog-suggest",
                         FakeReply::json(201, R"({"id":"g1","status":"pending","site_id":"s1","name":"Blue Hole"})"));
        });
        QmlHarness &h = v.harness;
        QVERIFY(h.click(QStringLiteral("logbook-tab-sites")));
        const QString button = QStringLiteral("logbook-site-suggest-s1");
        QVERIFY(h.waitForShown(button));
        const bool locked = site.contains("catalog_suggest_status");
        QCOMPARE(h.property(button, "enabled").toBool(), !locked);
        QCOMPARE(nameAScreenReaderHears(h.find(button)),
                 l10n::t(site.contains("approved") ? "inCatalog" : site.contains("pending") ? "suggestedPending"
                                                                                              : "suggestCatalog"));
        if (locked) v.state->suggestSite(QStringLiteral("s1")); // reached from elsewhere, it still answers
        else QVERIFY(h.click(button));
        if (!outcome.startsWith(QLatin1String("logbook-"))) {
            QVERIFY(h.waitFor([&] { return h.text(QStringLiteral("snack-bar-text")) == l10n::t(outcome.toUtf8()); }));
            QVERIFY(!h.isShown(QStringLiteral("logbook-site-suggest-confirm")));
            QVERIFY(!h.isShown(QStringLiteral("logbook-site-suggest-incomplete")));
            QCOMPARE(v.f.fake.count("POST", QStringLiteral("/sites/s1/catalog-suggest")), 0);
            return;
        }
        QVERIFY(h.waitForShown(outcome));
        QSignalSpy opened(v.state.get(), &LogbookPageState::siteEditRequested);
        if (outcome.endsWith(QLatin1String("incomplete"))) {
            QVERIFY(h.isShown(QStringLiteral("logbook-site-suggest-fill-in")));
            QVERIFY(!h.isShown(QStringLiteral("logbook-site-suggest-yes")));
            QVERIFY(h.click(QStringLiteral("logbook-site-suggest-fill-in")));
            QVERIFY(h.waitFor([&] { return opened.size() == 1; }));
            QVERIFY(h.waitFor([&] { return !h.isShown(outcome); }));
            QCOMPARE(v.f.fake.count("POST", QStringLiteral("/sites/s1/catalog-suggest")), 0);
            return;
        }
        QVERIFY(h.isShown(QStringLiteral("logbook-site-suggest-yes")));
        // Escape answers no; asked again, yes sends it.
        h.press(Qt::Key_Escape);
        QVERIFY(h.waitFor([&] { return !h.isShown(outcome); }));
        QVERIFY(h.click(button));
        QVERIFY(h.waitForShown(outcome));
        v.f.fake.route("GET", "/sites/mine", sites(R"(,"catalog_suggest_status":"pending")"));
        QVERIFY(h.click(QStringLiteral("logbook-site-suggest-yes")));
        QVERIFY(h.waitFor([&] { return h.text(QStringLiteral("snack-bar-text")) == l10n::t("suggestSent"); }));
        QCOMPARE(v.f.fake.count("POST", QStringLiteral("/sites/s1/catalog-suggest")), 1);
        QVERIFY(h.waitFor([&] { return !h.property(button, "enabled").toBool(); }));
        QCOMPARE(nameAScreenReaderHears(h.find(button)), l10n::t("suggestedPending"));
        QCOMPARE(opened.size(), 0);
    }

    void sitesTabListsTheSites() {
        LogbookPageView v(0);
        v.f.fake.route(
            "GET", "/sites/mine",
            FakeReply::json(200, "{\"items\":[{\"id\":\"s1\",\"name\":\"Blue Hole\",\"region\":\"Dahab\","
                                 "\"dive_count\":3,\"latitude\":28.57,\"longitude\":34.54}]}"));
        v.state->reload();
        QVERIFY(LogbookFixture::waitIdle(*v.state));
        QmlHarness &h = v.harness;
        QVERIFY(h.click(QStringLiteral("logbook-tab-sites")));
        QVERIFY(h.waitForShown(QStringLiteral("logbook-site-s1")));
        QCOMPARE(h.text(QStringLiteral("logbook-tab-sites-count")), QStringLiteral("1"));
        QVERIFY(!h.isShown(QStringLiteral("logbook-source")));
        // A tap picks the site and shows it on the globe; no other screen opens.
        GlobeSelectionController globe;
        v.state->setGlobe(&globe);
        QVERIFY(!h.property(QStringLiteral("logbook-site-s1"), "selected").toBool());
        QVERIFY(h.click(QStringLiteral("logbook-site-s1")));
        QVERIFY(h.waitFor([&] { return h.property(QStringLiteral("logbook-site-s1"), "selected").toBool(); }));
        QCOMPARE(globe.highlightedSiteId(), std::optional<QString>(QStringLiteral("s1")));
        QCOMPARE(v.navigator.depth(), 0);
        v.state->setGlobe(nullptr);
    }
};

PELARVINDE_TEST(LogbookPageTest)
#include "tst_logbookpage.moc"
