// The join-code sheet against a fake service and a fake clock: a code is shown again
// while enough of its time is left, minted anew below that, taken back when the sheet
// closes at once without anyone seeing it, and its time left counts down.
#include "../shellsheets/sheettask.h"
#include "buddiesfixture.h"
#include "features/buddies/joining/joinqrsheetstate.h"
#include "l10n/uicopy.h"
#include "testregistry.h"

#include <QTest>

using testing::BuddiesFixture;
using testing::FakeReply;

namespace {

// A mint answer expiring `seconds` after the clock's start, numbered by `n`.
FakeReply mintReply(int n, double seconds, bool withUrl = true) {
    const QString expiry = QDateTime::fromMSecsSinceEpoch(1'767'225'600'000 + qint64(seconds * 1000), Qt::UTC)
                               .toString(Qt::ISODateWithMs);
    const QString url = withUrl ? QStringLiteral(",\"url\":\"https://pelarvinde.app/j/CODE%1abcdef\"").arg(n) : QString();
    return FakeReply::json(201, QStringLiteral("{\"id\":\"c%1\"%2,\"expires_at\":\"%3\"}").arg(n).arg(url, expiry).toUtf8());
}

} // namespace

class JoinQrSheetTest : public QObject {
    Q_OBJECT
private slots:
    void init() { joinqrcache::clearAll(); }

    void countdown_data() {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("hours") << qint64(3'725'000)
                               << l10n::t("leftHoursMin", {{QStringLiteral("hours"), QStringLiteral("1")},
                                                           {QStringLiteral("minutes"), QStringLiteral("2")}});
        QTest::newRow("minutes") << qint64(125'400)
                                 << l10n::t("leftMinSec", {{QStringLiteral("minutes"), QStringLiteral("2")},
                                                           {QStringLiteral("seconds"), QStringLiteral("5")}});
        QTest::newRow("seconds") << qint64(59'999)
                                 << l10n::t("leftSec", {{QStringLiteral("seconds"), QStringLiteral("59")}});
        QTest::newRow("past") << qint64(-1) << l10n::t("qrExpiredRenew");
    }
    void countdown() {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(JoinQrSheetState::countdownText(ms), text);
    }

    // Copied, closed and opened again: the same code while 120 s are left, without a call;
    // at 119.9 s left a new one.
    void aCodeIsReusedWhileEnoughTimeIsLeft() {
        BuddiesFixture f;
        QVERIFY2(f.hosted, qPrintable(f.harness.error()));
        f.fake.routeSequence("POST", "/me/join-codes", {mintReply(1, 300), mintReply(2, 900)});
        auto first = testing::startViewTask(showJoinQrSheet(f.api.get(), f.session));
        QVERIFY(f.harness.waitForShown(QStringLiteral("join-qr-url")));
        QCOMPARE(f.harness.text(QStringLiteral("join-qr-url")), QStringLiteral("https://pelarvinde.app/j/CODE1abcdef"));
        QCOMPARE(f.harness.text(QStringLiteral("join-qr-countdown")),
                 l10n::t("leftMinSec", {{QStringLiteral("minutes"), QStringLiteral("5")},
                                        {QStringLiteral("seconds"), QStringLiteral("0")}}));
        f.platform.clock.advanceSecs(3);
        QTRY_COMPARE(f.harness.text(QStringLiteral("join-qr-countdown")),
                     l10n::t("leftMinSec", {{QStringLiteral("minutes"), QStringLiteral("4")},
                                            {QStringLiteral("seconds"), QStringLiteral("57")}}));
        QVERIFY(f.harness.isShown(QStringLiteral("join-qr-withdraw-note")));
        QVERIFY(f.harness.click(QStringLiteral("join-qr-copy")));
        QCOMPARE(f.platform.clipboard.text(), QStringLiteral("https://pelarvinde.app/j/CODE1abcdef"));
        // Handed out, the code stays: nothing warns of its withdrawal any more.
        QTRY_VERIFY(!f.harness.isShown(QStringLiteral("join-qr-withdraw-note")));
        f.harness.press(Qt::Key_Escape);
        QVERIFY(f.harness.waitFor([&] { return *first.done; }));

        // 180 s left: shown again without a call.
        f.platform.clock.advanceSecs(117);
        auto second = testing::startViewTask(showJoinQrSheet(f.api.get(), f.session));
        QVERIFY(f.harness.waitForShown(QStringLiteral("join-qr-url")));
        QCOMPARE(f.harness.text(QStringLiteral("join-qr-url")), QStringLiteral("https://pelarvinde.app/j/CODE1abcdef"));
        QCOMPARE(f.fake.count("POST", "/me/join-codes"), 1);
        // Reused codes are never revoked, however quickly the sheet closes.
        f.harness.press(Qt::Key_Escape);
        QVERIFY(f.harness.waitFor([&] { return *second.done; }));
        QCOMPARE(f.fake.count("DELETE", "/me/join-codes/c1"), 0);

        // 119.9 s left: a new code.
        f.platform.clock.advanceMs(60'100);
        auto third = testing::startViewTask(showJoinQrSheet(f.api.get(), f.session));
        QVERIFY(f.harness.waitFor([&] {
            return f.harness.text(QStringLiteral("join-qr-url")) == QStringLiteral("https://pelarvinde.app/j/CODE2abcdef");
        }));
        QCOMPARE(f.fake.count("POST", "/me/join-codes"), 2);
        f.platform.clock.advanceSecs(20);
        // Past the 15 s the code is kept, and the sheet no longer says it would go.
        QTRY_VERIFY(!f.harness.isShown(QStringLiteral("join-qr-withdraw-note")));
        f.harness.press(Qt::Key_Escape);
        QVERIFY(f.harness.waitFor([&] { return *third.done; }));
        // Kept: it lived 15 s or more.
        QTest::qWait(50);
        QCOMPARE(f.fake.count("DELETE", "/me/join-codes/c2"), 0);
    }

    // Closed within 15 s without being copied, shared or selected: revoked, and its slot
    // empty; the sheet says so while it would, and tells when it did. A renewal then
    // closing revokes only the renewed code.
    void anUnshownCodeIsRevokedOnAQuickClose() {
        BuddiesFixture f;
        QVERIFY2(f.hosted, qPrintable(f.harness.error()));
        f.fake.routeSequence("POST", "/me/join-codes", {mintReply(1, 1800), mintReply(2, 1800), mintReply(3, 1800)});
        f.fake.route("DELETE", "/me/join-codes/{id}", FakeReply::empty(204));
        auto first = testing::startViewTask(showJoinQrSheet(f.api.get(), f.session));
        QVERIFY(f.harness.waitForShown(QStringLiteral("join-qr-url")));
        QCOMPARE(f.harness.text(QStringLiteral("join-qr-withdraw-note")),
                 l10n::t("joinQrWithdrawNote", {{QStringLiteral("seconds"), QStringLiteral("15")}}));
        f.platform.clock.advanceSecs(14);
        QTRY_COMPARE(f.harness.text(QStringLiteral("join-qr-withdraw-note")),
                     l10n::t("joinQrWithdrawNote", {{QStringLiteral("seconds"), QStringLiteral("1")}}));
        f.harness.press(Qt::Key_Escape);
        QVERIFY(f.harness.waitFor([&] { return *first.done; }));
        QVERIFY(f.fake.waitForRequests(2));
        QCOMPARE(f.fake.count("DELETE", "/me/join-codes/c1"), 1);
        QVERIFY(f.harness.waitFor([&] { return f.harness.text(QStringLiteral("snack-bar-text")) == l10n::t("joinQrWithdrawn"); }));

        auto second = testing::startViewTask(showJoinQrSheet(f.api.get(), f.session));
        QVERIFY(f.harness.waitFor([&] {
            return f.harness.text(QStringLiteral("join-qr-url")).contains(QStringLiteral("CODE2"));
        }));
        QVERIFY(f.harness.click(QStringLiteral("join-qr-refresh")));
        QVERIFY(f.harness.waitFor([&] {
            return f.harness.text(QStringLiteral("join-qr-url")).contains(QStringLiteral("CODE3"));
        }));
        QVERIFY(f.harness.click(QStringLiteral("join-qr-close")));
        QVERIFY(f.harness.waitFor([&] { return *second.done; }));
        QVERIFY(f.harness.waitFor([&] { return f.fake.count("DELETE", "/me/join-codes/c3") == 1; }));
        QCOMPARE(f.fake.count("DELETE", "/me/join-codes/c2"), 0);
    }

    // A mint without a link shows the texts only, and is never shown again; a failed mint
    // says why.
    void aCodeWithoutLinkAndAFailedMint() {
        BuddiesFixture f;
        QVERIFY2(f.hosted, qPrintable(f.harness.error()));
        f.fake.routeSequence("POST", "/me/join-codes",
                             {mintReply(1, 1800, false), FakeReply::json(429, R"({"detail":"Too many"})")});
        auto first = testing::startViewTask(showJoinQrSheet(f.api.get(), f.session));
        QVERIFY(f.harness.waitForShown(QStringLiteral("join-qr-title")));
        QVERIFY(f.fake.waitForRequests(1));
        f.harness.settle();
        QVERIFY(!f.harness.isShown(QStringLiteral("join-qr-image")));
        QVERIFY(!f.harness.isShown(QStringLiteral("join-qr-copy")));
        f.platform.clock.advanceSecs(20);
        f.harness.press(Qt::Key_Escape);
        QVERIFY(f.harness.waitFor([&] { return *first.done; }));
        auto second = testing::startViewTask(showJoinQrSheet(f.api.get(), f.session));
        QVERIFY(f.harness.waitForShown(QStringLiteral("join-qr-error")));
        QCOMPARE(f.fake.count("POST", "/me/join-codes"), 2);
        QVERIFY(!f.harness.text(QStringLiteral("join-qr-error")).isEmpty());
        f.harness.press(Qt::Key_Escape);
        QVERIFY(f.harness.waitFor([&] { return *second.done; }));
    }
};

PELARVINDE_TEST(JoinQrSheetTest)
#include "tst_joinqrsheet.moc"
