/*
 * Follows the deletion of a dive from the question to the request. DiveDeleteDialogState asks how
 * much media the dive alone uses and words the checkbox, showDiveDeleteDialog turns the diver's
 * answer into an optional bool, and deleteDiveWithChoice sends that bool to the service and
 * reports the space freed in a snack bar. The fake service plays scripted replies in order, so the
 * calls in a test must keep the order of its replies.
 */
#include "api/records/apiexception.h"
#include "features/dive_edit/delete/divedeletedialog.h"
#include "features/dive_edit/delete/divedeletestate.h"
#include "importsheetfixture.h"
#include "l10n/uicopy.h"
#include "testregistry.h"
#include "widgets/feedback/snackbars.h"

#include <QTest>

using testing::FakeReply;
using testing::QmlHarness;

class DiveDeleteTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void megabytes_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("shown");
        // 2,460,000 bytes are 2.46 million, shown as 2.5. The unit is the decimal megabyte:
        // dividing by 1024 * 1024 would give 2.35 and another text.
        QTest::newRow("rounds down") << qint64(2'460'000) << QStringLiteral("2.5");
        QTest::newRow("one") << qint64(1'000'000) << QStringLiteral("1.0");
        // 49,999 bytes are 0.049999 MB, just under the 0.05 from which one decimal would show 0.1.
        QTest::newRow("under a twentieth") << qint64(49'999) << QStringLiteral("0.0");
        QTest::newRow("nothing") << qint64(0) << QStringLiteral("0.0");
    }
    void megabytes() {
        QFETCH(qint64, bytes);
        QFETCH(QString, shown);
        QCOMPARE(formatMb(bytes), shown);
    }

    // The media box appears only for media the dive alone uses; a failing question
    // counts as none.
    void exclusiveMedia_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("shown");
        QTest::newRow("three items") << 200 << QByteArray(R"({"count":3,"bytes":2460000})") << true;
        QTest::newRow("none") << 200 << QByteArray(R"({"count":0,"bytes":0})") << false;
        QTest::newRow("refused") << 500 << QByteArray("{}") << false;
    }
    void exclusiveMedia() {
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(bool, shown);
        testing::SheetFixture f;
        f.fake.route("GET", "/dives/d1/exclusive-media", FakeReply::json(status, answer));
        DiveDeleteDialogState state(f.api.get(), QStringLiteral("tok"), QStringLiteral("Dive 4"),
                                    QStringLiteral("d1"));
        testing::await(state.load());
        // Also holds for the row with status 500: a refused question still ends with a usage
        // value, which then shows no media box.
        QVERIFY(state.usage().has_value());
        QCOMPARE(state.mediaShown(), shown);
        if (shown)
            QCOMPARE(state.mediaLabel(), l10n::t("deleteDiveAlsoMedia", {{"count", "3"}, {"size", "2.5"}}));
    }

    // Deleting with media tells what was freed, only when anything was; the plain delete
    // asks for the dive alone; a refusal reaches the caller.
    void deletion() {
        testing::NavigatorSheetFixture f;
        // One reply per DELETE, in this order: media freed, nothing freed, the plain delete, the
        // refusal. Another call put between those below would shift the replies.
        f.fake.routeSequence("DELETE", "/dives/d1",
                             {FakeReply::json(200, R"({"deleted_media":3,"freed_bytes":2460000})"),
                              FakeReply::json(200, R"({"deleted_media":0,"freed_bytes":0})"),
                              FakeReply::empty(204), FakeReply::json(500, "{}")});
        SnackBars &bars = *f.navigator.snackBars();
        testing::await(deleteDiveWithChoice(f.api.get(), QStringLiteral("tok"), true, QStringLiteral("d1")));
        QCOMPARE(bars.key(), QStringLiteral("dive-delete-freed"));
        QCOMPARE(bars.text(), l10n::t("diveMediaFreed", {{"count", "3"}, {"size", "2.5"}}));
        QCOMPARE(f.fake.requests().last().query.queryItemValue("delete_media"), QStringLiteral("true"));
        // The first bar has to go, or the check after the second delete would find it and could
        // not tell that the second delete showed none.
        bars.dismiss();
        testing::await(deleteDiveWithChoice(f.api.get(), QStringLiteral("tok"), true, QStringLiteral("d1")));
        QVERIFY(!bars.shown());
        testing::await(deleteDiveWithChoice(f.api.get(), QStringLiteral("tok"), false, QStringLiteral("d1")));
        QVERIFY(!f.fake.requests().last().query.hasQueryItem("delete_media"));
        QVERIFY_THROWS_EXCEPTION(ApiException,
                                 testing::await(deleteDiveWithChoice(f.api.get(), QStringLiteral("tok"),
                                                                     false, QStringLiteral("d1"))));
    }

    // Keyboard alone: Tab to the box, Space ticks it, Enter on delete answers true;
    // without exclusive media delete answers false; Escape answers nothing.
    void dialogAnswers() {
        testing::NavigatorSheetFixture f;
        // Each opening of the dialog asks once, so three replies serve the three openings below.
        f.fake.routeSequence("GET", "/dives/d1/exclusive-media",
                             {FakeReply::json(200, R"({"count":3,"bytes":2460000})"),
                              FakeReply::json(200, R"({"count":0,"bytes":0})"),
                              FakeReply::json(200, R"({"count":0,"bytes":0})")});
        QmlHarness h(QSize(1280, 900));
        QVERIFY2(h.hostNavigator(&f.navigator), qPrintable(h.error()));

        auto withMedia = testing::startSheet(showDiveDeleteDialog(
            f.api.get(), QStringLiteral("tok"), QStringLiteral("Dive 4 at Reef"), QStringLiteral("d1")));
        QVERIFY(h.waitForShown(QStringLiteral("dive-delete-media")));
        QVERIFY(h.text(QStringLiteral("dive-delete-media")).contains(QStringLiteral("2.5")));
        // The bound ends the loop when Tab never reaches the box; the comparison after it then
        // fails and names the key that has the keyboard.
        for (int i = 0; i < 5 && h.focusedKey() != QStringLiteral("dive-delete-media"); ++i)
            h.press(Qt::Key_Tab);
        QCOMPARE(h.focusedKey(), QStringLiteral("dive-delete-media"));
        h.press(Qt::Key_Space);
        QVERIFY(h.property(QStringLiteral("dive-delete-media"), "checked").toBool());
        for (int i = 0; i < 5 && h.focusedKey() != QStringLiteral("dive-delete-confirm"); ++i)
            h.press(Qt::Key_Tab);
        h.press(Qt::Key_Return);
        QVERIFY(h.waitFor([&] { return *withMedia.done; }));
        QCOMPARE(*withMedia.value, std::optional<bool>(true));

        auto alone = testing::startSheet(showDiveDeleteDialog(
            f.api.get(), QStringLiteral("tok"), QStringLiteral("Dive 4"), QStringLiteral("d1")));
        QVERIFY(h.waitForShown(QStringLiteral("dive-delete-confirm")));
        // The first request belonged to the dialog before. Waiting for the second one and letting
        // the page settle makes the missing box mean "no media" and not "no answer yet".
        QVERIFY(h.waitFor([&] { return f.fake.count("GET", "/dives/d1/exclusive-media") == 2; }));
        h.settle();
        QVERIFY(!h.isShown(QStringLiteral("dive-delete-media")));
        QVERIFY(h.click(QStringLiteral("dive-delete-confirm")));
        QVERIFY(h.waitFor([&] { return *alone.done; }));
        QCOMPARE(*alone.value, std::optional<bool>(false));

        auto cancelled = testing::startSheet(showDiveDeleteDialog(
            f.api.get(), QStringLiteral("tok"), QStringLiteral("Dive 4"), QStringLiteral("d1")));
        QVERIFY(h.waitForShown(QStringLiteral("dive-delete-cancel")));
        h.press(Qt::Key_Escape);
        QVERIFY(h.waitFor([&] { return *cancelled.done; }));
        // Ended without a value is a third outcome beside true and false: false would still delete
        // the dive, just without its media.
        QVERIFY(testing::endedEmpty(cancelled));
    }

    void shots() {
        if (qEnvironmentVariable("PELARVINDE_SHOTS").isEmpty()) QSKIP("pictures only on request");
        for (const testing::ImportShotVariant &variant : testing::kImportShotVariants) {
            testing::NavigatorSheetFixture f;
            f.fake.route("GET", "/dives/d1/exclusive-media",
                         FakeReply::json(200, R"({"count":3,"bytes":2460000})"));
            QmlHarness h(variant.size, variant.dark);
            QVERIFY2(h.hostNavigator(&f.navigator), qPrintable(h.error()));
            auto running = testing::startSheet(showDiveDeleteDialog(
                f.api.get(), QStringLiteral("tok"),
                l10n::t("deleteDiveBody", {{"number", "4"}, {"site", "Blue Hole"}}), QStringLiteral("d1")));
            QVERIFY(h.waitForShown(QStringLiteral("dive-delete-media")));
            testing::saveImportShot(h, QStringLiteral("dive-delete-") + QString::fromLatin1(variant.suffix));
            // Closes the dialog and waits for its task to finish before the harness and the
            // fixture of this round are destroyed.
            h.press(Qt::Key_Escape);
            QVERIFY(h.waitFor([&] { return *running.done; }));
        }
    }
};

PELARVINDE_TEST(DiveDeleteTest)
#include "tst_divedelete.moc"
