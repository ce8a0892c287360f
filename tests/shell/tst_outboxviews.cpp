/*
 * Drives an offline engine into pending, disconnected and failed states and checks what the
 * banner, the issues sheet and the snack bars show for each. Operations are queued on the engine,
 * then flushed through a sender that refuses them all, which leaves them in failedOps() for the
 * views to list. The QML is loaded in a harness window, and tests reach items by key. The sheet
 * and the snack bars are opened by free functions that take no navigator, so the harness must host
 * one before they are called. The language bound through UiCopy is shared by the whole run.
 */
#include "api/json/jsonfull.h"
#include "api/records/apiexception.h"
#include "data/dateformat.h"
#include "l10n/uicopy.h"
#include "platform/detached.h"
#include "qmlharness.h"
#include "shell/offlinebanner.h"
#include "shell/outboxissues.h"
#include "shell/uploadretry.h"
#include "shellfixture.h"
#include "widgets/feedback/snackbars.h"
#include "widgets/navigator/appnavigator.h"

#include <QDir>
#include <QQuickItem>
#include <cmath>
#include <cstdlib>

using namespace testing;

namespace {

// One outbox state per banner text; the language table below lists its six texts in this same
// order.
enum class BannerCase { pendingOne, pendingThree, disconnected, disconnectedTwo, failedBlank, failedDetail };

// The co_return makes this a coroutine, so the exception comes out where the task is awaited and
// not where it is called. Reasons are looked up by dive id, and an operation without an entry is
// refused with "refused". The hash is held by pointer and must outlive the flush.
[[nodiscard]] QCoro::Task<> refuseWith(QHash<QString, QString> *reasons, OutboxOpRef op) {
    throw ApiException(reasons->value(op->diveId, QStringLiteral("refused")), 422);
    co_return;
}

// The start is one fixed instant, so tests can format the same moment themselves and compare it
// with the text on screen.
DiveDraft outboxDraft(qint64 number) {
    DiveDraft draft;
    draft.startedAt = Instant::fromMsecs(1'700'000'000'000);
    draft.number = number;
    return draft;
}

// The model goes in as a required property and is not owned by the view, so it must outlive the
// harness. A null result means the QML did not load, with the cause in harness.error().
QQuickItem *showBanner(QmlHarness &harness, OfflineBannerModel &model) {
    return harness.loadData(
        "import QtQuick\nimport Pelarvinde\nItem {\n required property OfflineBannerModel banner\n"
        " OfflineBanner { width: 600; model: parent.banner }\n}\n",
        {{QStringLiteral("banner"), QVariant::fromValue(static_cast<QObject *>(&model))}});
}

} // namespace

// Has to stand outside the unnamed namespace and ahead of the test class, whose data columns carry
// this type.
Q_DECLARE_METATYPE(BannerCase)

// The offline banner, the outbox issues sheet it opens, and the upload failure notices.
class OutboxViewsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs after each test function and each data row, so a row that bound another language does
    // not leak it into the next test.
    void cleanup() { UiCopy::bind(QStringLiteral("en")); }

    void theBannerTellsTheOutboxStateInEachLanguage_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<BannerCase>("state");
        QTest::addColumn<QString>("text");
        const QList<std::pair<QString, QStringList>> table = {
            {"nl",
             {"1 duik wacht op verzenden", "3 duiken wachten op verzenden",
              "Niet verbonden — werken op dit apparaat", "Niet verbonden — 2 wachten op verzenden",
              "Verzenden mislukt", "Verzenden mislukt — boom"}},
            {"en",
             {"1 dive waiting to send", "3 dives waiting to send", "Not connected — working on this device",
              "Not connected — 2 waiting to send", "Send failed", "Send failed — boom"}},
            {"de",
             {"1 Tauchgang wartet aufs Senden", "3 Tauchgänge warten aufs Senden",
              "Nicht verbunden — Arbeit auf diesem Gerät", "Nicht verbunden — 2 warten aufs Senden",
              "Senden fehlgeschlagen", "Senden fehlgeschlagen — boom"}},
            {"fr",
             {"1 plongée en attente d'envoi", "3 plongées en attente d'envoi",
              "Hors ligne — travail sur cet appareil", "Hors ligne — 2 en attente d'envoi",
              "Échec de l'envoi", "Échec de l'envoi — boom"}},
            {"es",
             {"1 inmersión pendiente de envío", "3 inmersiones pendientes de envío",
              "Sin conexión — trabajando en este dispositivo", "Sin conexión — 2 pendientes de envío",
              "Envío fallido", "Envío fallido — boom"}},
        };
        // Index i picks both the state here and its text in the table, so the two orders must
        // match and each language needs six texts. A new state must be added to both.
        const QList<BannerCase> cases = {BannerCase::pendingOne,   BannerCase::pendingThree,
                                         BannerCase::disconnected, BannerCase::disconnectedTwo,
                                         BannerCase::failedBlank,  BannerCase::failedDetail};
        // Five languages by six states give 30 rows, named from "nl 0" to "es 5"; "de 3" is the
        // German text for disconnected with two waiting.
        for (const auto &[language, texts] : table)
            for (int i = 0; i < cases.size(); ++i)
                QTest::addRow("%s %d", qPrintable(language), i) << language << cases[i] << texts[i];
    }
    void theBannerTellsTheOutboxStateInEachLanguage() {
        QFETCH(QString, language);
        QFETCH(BannerCase, state);
        QFETCH(QString, text);
        FakePlatform platform;
        UiCopy::bind(language);
        OfflineEngine engine;
        // The plain disconnected state and both failed ones queue nothing, so their texts have to
        // come from the engine's link state alone.
        const int pending = state == BannerCase::pendingOne        ? 1
                            : state == BannerCase::pendingThree    ? 3
                            : state == BannerCase::disconnectedTwo ? 2
                                                                   : 0;
        for (int i = 0; i < pending; ++i)
            (void)await(engine.queueCreate(outboxDraft(i + 1)));
        // The state is set before the model exists, so these rows check what the model reads at
        // its creation; the next test covers changes that come later.
        if (state == BannerCase::disconnected || state == BannerCase::disconnectedTwo) engine.markWaiting();
        // A reason of blanks counts as none and leaves the text without a dash, while "  boom\n"
        // must show trimmed, as "— boom".
        if (state == BannerCase::failedBlank) engine.markFailed(QStringLiteral("   "));
        if (state == BannerCase::failedDetail) engine.markFailed(QStringLiteral("  boom\n"));
        OfflineBannerModel model(engine);
        QmlHarness harness(QSize(700, 200));
        QVERIFY2(showBanner(harness, model), qPrintable(harness.error()));
        QVERIFY(harness.isShown("offline-banner"));
        QCOMPARE(harness.text("offline-banner-text"), text);
        QVERIFY_ACCESSIBLE_NAMES(harness.root());
        // Nothing refused: nothing to tap.
        QVERIFY(!harness.property("offline-banner-open", "enabled").toBool());
    }

    // The model and the view are made while the outbox is still empty, so each later step also
    // checks that the banner follows the engine's changes.
    void theBannerHidesWhenAllIsSentAndOpensTheIssuesOnlyForRefusals() {
        FakePlatform platform;
        UiCopy::bind(QStringLiteral("en"));
        OfflineEngine engine;
        OfflineBannerModel model(engine);
        AppNavigator navigator;
        QmlHarness harness(QSize(800, 600));
        QVERIFY(harness.loadData(
            "import QtQuick\nimport Pelarvinde\nNavigatorHost {\n id: host\n"
            " required property OfflineBannerModel banner\n"
            " OfflineBanner { width: 600; model: host.banner }\n}\n",
            {{QStringLiteral("navigator"), QVariant::fromValue(static_cast<QObject *>(&navigator))},
             {QStringLiteral("banner"), QVariant::fromValue(static_cast<QObject *>(&model))}}));
        QVERIFY(!harness.isShown("offline-banner"));

        (void)await(engine.queueCreate(outboxDraft(1)));
        harness.settle();
        QVERIFY(harness.isShown("offline-banner"));
        // A waiting dive needs no decision from the user, so the click must find nothing it can
        // press and return false.
        QVERIFY(!harness.click("offline-banner-open"));

        QHash<QString, QString> reasons;
        // Awaiting the flush keeps the captured hash alive for as long as the sender uses it. The
        // hash is empty here, so the dive fails with the default reason.
        await(engine.flush([&reasons](OutboxOpRef op) { return refuseWith(&reasons, std::move(op)); }));
        harness.settle();
        // The refused dive is named, by its number and start, as the sheet heads it.
        const QString named = QStringLiteral("#1 · ") + formatDateTime(QDateTime::fromMSecsSinceEpoch(1'700'000'000'000));
        QCOMPARE(harness.text("offline-banner-text"),
                 QStringLiteral("Send failed — ") + named + QStringLiteral(": refused\n") + l10n::t("outboxTapToFix"));
        QVERIFY(harness.click("offline-banner-open"));
        QVERIFY(harness.waitForShown("outbox-issues-sheet"));
        // The open sheet counts as one level on the navigator, which is back at 0 once it has
        // closed.
        QCOMPARE(navigator.depth(), 1);
        QVERIFY_ACCESSIBLE_NAMES(harness.find(QStringLiteral("outbox-issues-sheet")));
    }

    // Queues a new dive with a photo, a patch and a new buddy, has them refused, then handles the
    // rows one at a time. After each click it checks that the row has gone and that another one is
    // still there, which would catch a button tied to the wrong operation.
    void theIssuesSheetRetriesAndDiscardsTheRightOperation() {
        FakePlatform platform;
        UiCopy::bind(QStringLiteral("en"));
        OfflineEngine engine;
        const DiveListItem dive = await(engine.queueCreate(outboxDraft(12)));
        DiveListItem withSite = dive;
        // The blanks around the site name, and around the buddy's name below, must be gone in the
        // headlines.
        withSite.siteName = QStringLiteral("  Blue Hole ");
        await(engine.upsertDive(withSite));
        (void)await(
            engine.queueMedia("jpeg", QStringLiteral("image/jpeg"), dive.id, QStringLiteral("a.jpg")));
        // No dive with the id "ghost" is stored, so its headline has no number, date or site to
        // show and stays at "Change · Dive".
        await(engine.queuePatch(QStringLiteral("ghost"), JsonBox(Json{{"notes", "x"}})));
        const QString buddy = await(engine.queueCreateBuddy(JsonBox(Json{{"name", "  Ann  "}})));
        QHash<QString, QString> reasons;
        await(engine.flush([&reasons](OutboxOpRef op) { return refuseWith(&reasons, std::move(op)); }));

        QString createId, patchId, buddyId;
        // The ids of the refused operations are found by kind, since the queue calls gave back the
        // dive and the buddy but not their operations. The item keys in the sheet are built from
        // these ids.
        for (const OutboxOpRef &op : engine.failedOps()) {
            if (op->kind == OutboxKind::createDive) createId = op->id;
            if (op->kind == OutboxKind::patchDive) patchId = op->id;
            if (op->kind == OutboxKind::createBuddy) buddyId = op->id;
        }
        QVERIFY(!createId.isEmpty() && !patchId.isEmpty() && !buddyId.isEmpty());
        // A refusal without a reason.
        await(engine.store().markFailed(patchId, QStringLiteral("   ")));

        AppNavigator navigator;
        QmlHarness harness(QSize(900, 900));
        QVERIFY(harness.hostNavigator(&navigator));
        // Started without waiting, because the test has to go on and click in the sheet while it
        // is open.
        runDetached(showOutboxIssuesSheet(&engine), "test sheet");
        QVERIFY(harness.waitForShown("outbox-issues-sheet"));
        // The expected time is formatted in local time, so the comparison holds in any time zone
        // the test runs in.
        const QString when = formatDateTime(Instant::fromMsecs(1'700'000'000'000).toDateTime().toLocalTime());
        QCOMPARE(harness.text("outbox-issue-headline-" + createId),
                 QStringLiteral("New dive · #12 · ") + when + QStringLiteral(" · Blue Hole"));
        QCOMPARE(harness.text("outbox-issue-headline-" + patchId), QStringLiteral("Change · Dive"));
        QCOMPARE(harness.text("outbox-issue-headline-" + buddyId), QStringLiteral("New buddy · Ann"));
        QCOMPARE(harness.text("outbox-issue-reason-" + patchId),
                 QStringLiteral("The server gave no reason."));
        QCOMPARE(harness.text("outbox-issue-reason-" + createId), QStringLiteral("refused"));
        QVERIFY(!harness.isShown("outbox-issues-empty"));

        // A retry takes the operation out of the refused list but keeps it in the outbox: the row
        // goes, while the buddy is still pending.
        QVERIFY(harness.click("outbox-issue-retry-" + buddyId));
        QVERIFY(harness.waitFor([&] { return !harness.find("outbox-issue-" + buddyId); }));
        QVERIFY(engine.isPending(buddy));
        QVERIFY(harness.find("outbox-issue-" + createId));

        // Discarding the new dive takes its photo and its local row with it.
        QVERIFY(harness.click("outbox-issue-discard-" + createId));
        QVERIFY(harness.waitFor([&] { return !harness.find("outbox-issue-" + createId); }));
        QVERIFY(!engine.isPending(dive.id));
        QVERIFY(engine.storedDives().isEmpty());
        QVERIFY(harness.find("outbox-issue-" + patchId));

        // This was the last refused operation, so the empty text takes the place of the rows and
        // the link no longer reads as failed.
        QVERIFY(harness.click("outbox-issue-retry-" + patchId));
        QVERIFY(harness.waitForShown("outbox-issues-empty"));
        QCOMPARE(harness.text("outbox-issues-empty"), QStringLiteral("Everything has been sent."));
        QCOMPARE(engine.link(), OfflineLink::online);
        QCOMPARE(navigator.depth(), 1);
        QVERIFY(harness.click("outbox-issues-close"));
        QVERIFY(harness.waitFor([&] { return navigator.depth() == 0; }));
    }

    void theIssuesSheetStandsOnItsOwnSurface_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    // Compares pixels of the drawn window, since a sheet that lets the page behind show through
    // could still report itself as shown.
    void theIssuesSheetStandsOnItsOwnSurface() {
        QFETCH(bool, dark);
        FakePlatform platform;
        OfflineEngine engine;
        (void)await(engine.queueCreate(outboxDraft(3)));
        QHash<QString, QString> reasons;
        await(engine.flush([&reasons](OutboxOpRef op) { return refuseWith(&reasons, std::move(op)); }));
        AppNavigator navigator;
        QmlHarness harness(QSize(900, 700), dark);
        QVERIFY(harness.hostNavigator(&navigator));
        runDetached(showOutboxIssuesSheet(&engine), "test sheet");
        QVERIFY(harness.waitForShown("outbox-issues-sheet"));
        harness.settle();
        const QQuickItem *sheet = harness.find("outbox-issues-sheet");
        // Mapped to the scene because the pixels are read from a picture of the whole window, not
        // of the sheet.
        const QRectF box = sheet->mapRectToScene(QRectF(0, 0, sheet->width(), sheet->height()));
        const QImage shot = harness.grab();
        // Just inside the sheet's corner, where no text is, and the barrier beside it.
        const QColor inside = shot.pixelColor(int(box.left()) + 4, int(box.top()) + 4);
        // Reads 20 pixels left of the sheet, so the window must be wide enough to leave that
        // margin; a narrower one would put the point outside the picture.
        const QColor beside = shot.pixelColor(int(box.left()) - 20, int(box.top()) + 4);
        const QColor surface = harness.property("outbox-issues-surface", "color").value<QColor>();
        QVERIFY(surface.isValid());
        // Anything below full opacity would let the barrier tint the sheet.
        QCOMPARE(surface.alpha(), 255);
        // Sums the differences of the three channels, from 0 for equal colours to 765 for black
        // against white. Greys of 30 and 50 differ by 3 × 20 = 60, which is just too little to
        // pass the check below.
        const auto distance = [](const QColor &a, const QColor &b) {
            return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
        };
        QVERIFY2(distance(inside, beside) > 60, qPrintable(inside.name() + QLatin1Char(' ') + beside.name()));

        // The discard button's text reads on its red.
        const QString discard = QStringLiteral("outbox-issue-discard-") + engine.failedOps().first()->id;
        const QColor ink = harness.property(discard, "foreground").value<QColor>();
        const QColor red = harness.find(discard)->property("background").value<QQuickItem *>()->property("color").value<QColor>();
        // Relative luminance as WCAG defines it: each sRGB channel is made linear, then weighted
        // by how bright the eye finds it. Black gives 0 and white gives 1.
        const auto luminance = [](const QColor &c) {
            const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
            return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
        };
        // Sorted by brightness so that the ratio is at least 1 whichever of text and background is
        // lighter. White on black gives 1.05 / 0.05 = 21; the limit of 4.5 is the WCAG AA level
        // for normal text.
        const double lighter = std::max(luminance(ink), luminance(red));
        const double darker = std::min(luminance(ink), luminance(red));
        QVERIFY2((lighter + 0.05) / (darker + 0.05) >= 4.5, qPrintable(ink.name() + QLatin1Char(' ') + red.name()));
    }

    // Pictures of the issues sheet with a snack bar over it: PELARVINDE_SHOTS names the folder.
    void screenshots() {
        const QString folder = qEnvironmentVariable("PELARVINDE_SHOTS");
        if (folder.isEmpty()) QSKIP("no folder for the pictures");
        QDir().mkpath(folder);
        for (const bool dark : {false, true}) {
            for (const QSize size : {QSize(1280, 860), QSize(480, 760)}) {
                // Each picture gets its own platform, engine and window, so no refused operation
                // or open sheet carries over from the one before.
                FakePlatform platform;
                OfflineEngine engine;
                const DiveListItem dive = await(engine.queueCreate(outboxDraft(12)));
                DiveListItem withSite = dive;
                withSite.siteName = QStringLiteral("Blue Hole");
                await(engine.upsertDive(withSite));
                (void)await(engine.queueCreateBuddy(JsonBox(Json{{"name", "Ann"}})));
                QHash<QString, QString> reasons;
                // Only the dive has a reason of its own; the buddy falls back to "refused", so the
                // picture shows a long and a short reason.
                reasons.insert(dive.id, QStringLiteral("The dive overlaps another one."));
                await(engine.flush([&reasons](OutboxOpRef op) { return refuseWith(&reasons, std::move(op)); }));
                AppNavigator navigator;
                QmlHarness harness(size, dark);
                QVERIFY(harness.hostNavigator(
                    &navigator, "Rectangle { anchors.fill: parent; color: AppTheme.colors.background }"));
                runDetached(showOutboxIssuesSheet(&engine), "test sheet");
                QVERIFY(harness.waitForShown("outbox-issues-sheet"));
                showSnackBar(QStringLiteral("Upload failed"), UiCopy::t(QStringLiteral("retry")), [] {});
                QVERIFY(harness.waitForShown("snack-bar-action"));
                harness.settle();
                QTest::qWait(400);
                // Two themes by two sizes give four files, such as outbox-issues-dark-480x760.png.
                harness.grab().save(QStringLiteral("%1/outbox-issues-%2-%3x%4.png")
                                        .arg(folder, dark ? "dark" : "light")
                                        .arg(size.width())
                                        .arg(size.height()));
                navigator.snackBars()->dismiss();
                QVERIFY(harness.click("outbox-issues-close"));
                QVERIFY(harness.waitFor([&] { return navigator.depth() == 0; }));
            }
        }
    }

    // The last argument of showUploadRetry decides whether the bar has an action: true shows "Try
    // again", which runs the callback once per trigger, and false leaves the label empty.
    void anUploadFailureOffersARetryUnlessTheAccountIsFull() {
        FakePlatform platform;
        UiCopy::bind(QStringLiteral("en"));
        AppNavigator navigator;
        QmlHarness harness(QSize(600, 400));
        QVERIFY(harness.hostNavigator(&navigator));
        int retries = 0;
        showUploadRetry(
            QStringLiteral("No connection."), [&retries] { ++retries; }, true);
        SnackBars &bars = *navigator.snackBars();
        QCOMPARE(bars.text(), QStringLiteral("Upload failed. No connection."));
        QCOMPARE(bars.actionLabel(), QStringLiteral("Try again"));
        bars.triggerAction();
        QCOMPARE(retries, 1);
        // A second failure replaces the first at once.
        showUploadRetry(
            QStringLiteral("First"), [&retries] { ++retries; }, true);
        showUploadRetry(
            QStringLiteral("Storage full"), [&retries] { ++retries; }, false);
        // The bar shows the second message at once and the queue is empty, so the first was
        // dropped and does not come back later.
        QCOMPARE(bars.text(), QStringLiteral("Upload failed. Storage full"));
        QVERIFY(bars.actionLabel().isEmpty());
        QCOMPARE(bars.queued(), 0);
    }
};

// The moc include that follows is needed because a class with Q_OBJECT is defined in this source
// file and not in a header.
PELARVINDE_TEST(OutboxViewsTest)
#include "tst_outboxviews.moc"
