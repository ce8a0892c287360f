/*
 * Exercises the import calls of the API client against a fake server: the preview, the import
 * itself and the list of computer vendors. A test builds an ApiFixture, routes a canned reply,
 * awaits the call, then checks the decoded result, the recorded request or the failure. Data
 * tables feed the pick and refusal tests, one row per case. The celebration slot and the bound
 * language live outside the fixture, so they are reset after each run.
 */
#include "accesstoken.h"
#include "api/milestoneunlocks.h"
#include "apifixture.h"
#include "endpointcheck.h"
#include "l10n/uicopy.h"
#include "testregistry.h"

using namespace testing;

namespace {

using l10n::t;

// The explicit length matters because the text holds a zero byte: 9 bytes for the opening tag, 2
// raw bytes and 10 for the closing tag make 21. Without it the array would end after 9 bytes, and
// the upload test could not show that binary content survives.
const QByteArray logbook("<divelog>\x00\x01</divelog>", 21);

// One pick overwrites and the other does not, so both values of the flag show up in the sent JSON.
QList<ImportPick> twoPicks() {
    return {ImportPick{3, true}, ImportPick{7, false}};
}

} // namespace

class ImportEndpointsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this after each test function and each data row. The milestone test leaves a
    // callback that refers to its own local list, so the slot has to be emptied before another
    // import could call it.
    void cleanup() {
        UiCopy::bind(QStringLiteral("en"));
        CelebrationSlot::empty(this);
    }

    void thePreviewSendsTheFileAndItsFormatWithoutPicks() {
        ApiFixture f;
        f.fake.route("POST", "/imports/preview",
                     FakeReply::json(200,
                                     R"([{"index":0,"started_at":"2025-01-02T10:00:00Z"},)"
                                     R"({"index":4,"started_at":"2025-01-03T10:00:00Z","match":"likely",)"
                                     R"("existing_dive_id":"d9"}])"));
        const QList<ImportCandidate> list =
            await(f.api->previewImport(tok, logbook, "log \"1\".uddf", "uddf"));
        QCOMPARE(list.size(), 2);
        // The first candidate has no match key in the reply, which must read as the text none.
        QCOMPARE(list[0].match, QStringLiteral("none"));
        // The index is the server's own number, not the place in the list: the second entry
        // carries 4.
        QCOMPARE(list[1].index, qint64(4));
        QCOMPARE(list[1].existingDiveId, QStringLiteral("d9"));

        const FakeRequest &r = f.fake.requests().first();
        QCOMPARE(r.header("Authorization"), QByteArray("Bearer tok"));
        QVERIFY(!r.hasHeader("Idempotency-Key"));
        const QList<FormPart> parts = formParts(r);
        QCOMPARE(parts.size(), 2);
        QCOMPARE(parts[0].name, QByteArray("kind"));
        QCOMPARE(parts[0].value, QByteArray("uddf"));
        QCOMPARE(parts[1].name, QByteArray("file"));
        QCOMPARE(parts[1].fileName, QByteArray("log %221%22.uddf")); // a quote cannot end the name early
        QCOMPARE(parts[1].contentType, QByteArray("application/octet-stream"));
        QCOMPARE(parts[1].value, logbook);
    }

    void theImportSendsItsPicksInOrder_data() {
        QTest::addColumn<int>("picks");         // 0: none given, 1: two picks, 2: an empty list
        QTest::addColumn<QByteArray>("select"); // "-" when not sent
        QTest::newRow("two picks") << 1
                                   << QByteArray(
                                          R"([{"index":3,"overwrite":true},{"index":7,"overwrite":false}])");
        QTest::newRow("no picks given") << 0 << QByteArray("-");
        QTest::newRow("an empty list") << 2 << QByteArray("[]");
    }
    void theImportSendsItsPicksInOrder() {
        QFETCH(int, picks);
        QFETCH(QByteArray, select);
        const bool withPicks = picks != 0;
        // No picks and an empty list are different requests: an unset optional leaves the select
        // part out, while a set but empty list sends [].
        std::optional<QList<ImportPick>> given;
        if (picks == 1) given = twoPicks();
        if (picks == 2) given = QList<ImportPick>();
        ApiFixture f;
        f.fake.route("POST", "/imports", FakeReply::json(201, R"({"status":"done","stats":{"created":2}})"));
        const ImportJob job = await(f.api->importLogbook(tok, logbook, "a.ssrf", "subsurface", given));
        QCOMPARE(job.status, QStringLiteral("done"));
        // The dash stands for a part that was not found; it cannot be mistaken for [], the JSON of
        // an empty list.
        QByteArray sent = "-";
        QStringList names;
        for (const auto &part : formParts(f.fake.requests().first())) {
            names << QString::fromUtf8(part.name);
            if (part.name == "select") sent = part.value;
        }
        QCOMPARE(sent, select);
        // Part order is checked too: select, when present, sits between kind and file.
        QCOMPARE(names, withPicks ? (QStringList{"kind", "select", "file"}) : (QStringList{"kind", "file"}));
    }

    void anImportOffersItsUnlockedMilestones() {
        ApiFixture f;
        QList<MilestoneUnlock> offered;
        // Appending instead of assigning means a repeated delivery would raise the size to 2 and
        // fail the check below.
        CelebrationSlot::fill(this, [&](const QList<MilestoneUnlock> &u) { offered += u; });
        f.fake.route(
            "POST", "/imports",
            FakeReply::json(201, R"({"status":"done","newly_unlocked":[{"code":"hundred_dives"}]})"));
        (void)await(f.api->importLogbook(tok, logbook, "a.uddf", "uddf"));
        QCOMPARE(offered.size(), 1);
        QCOMPARE(offered[0].code, QStringLiteral("hundred_dives"));
    }

    void refusals_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("outcome");
        // The expected outcome joins message, status and code with bars. The three storage rows
        // share it, so full storage reads as 413 whether the reply came as 413, 403 or 201.
        const QString quota = t("errQuota") + "|413|storage_quota_exceeded";
        QTest::newRow("preview 400") << "preview"
                                     << "POST"
                                     << "/imports/preview" << 400 << QByteArray("{}") << t("errImportRead");
        QTest::newRow("preview object") << "preview"
                                        << "POST"
                                        << "/imports/preview" << 200 << QByteArray("{}") << "decoding";
        QTest::newRow("import 413") << "import"
                                    << "POST"
                                    << "/imports" << 413 << QByteArray("") << quota;
        QTest::newRow("import storage full 403")
            << "import"
            << "POST"
            << "/imports" << 403 << QByteArray(R"({"detail":{"code":"storage_quota_exceeded"}})") << quota;
        // A success status does not win: the quota code in the body, here plain text under detail,
        // makes this 201 a failure.
        QTest::newRow("import storage full 201")
            << "import"
            << "POST"
            << "/imports" << 201 << QByteArray(R"({"detail":"storage_quota_exceeded"})") << quota;
        // An import is accepted with 201 and not with 200, unlike the preview and the vendor list.
        QTest::newRow("import 200 is refused") << "import"
                                               << "POST"
                                               << "/imports" << 200 << QByteArray("{}") << t("errImport");
        QTest::newRow("import 500") << "import"
                                    << "POST"
                                    << "/imports" << 500 << QByteArray(R"({"detail":"boom"})")
                                    << t("errImport");
        QTest::newRow("vendors 500") << "vendors"
                                     << "GET"
                                     << "/imports/computers" << 500 << QByteArray("[]")
                                     << t("errComputerList");
        QTest::newRow("vendors object") << "vendors"
                                        << "GET"
                                        << "/imports/computers" << 200 << QByteArray("{}") << "decoding";
        QTest::newRow("vendors") << "vendors"
                                 << "GET"
                                 << "/imports/computers" << 200
                                 << QByteArray(
                                        R"([{"id":"shearwater","label":"Shearwater","models":["Perdix"]}])")
                                 << "ok";
    }
    void refusals() {
        QFETCH(QString, op);
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, outcome);
        ApiFixture f;
        f.fake.route(method.toLatin1(), path, FakeReply::json(status, body));
        // An op that is neither preview nor import ends in the vendor call, so a new operation
        // needs its own branch here.
        QCOMPARE(outcomeOf([&] {
                     if (op == "preview")
                         (void)await(f.api->previewImport(tok, logbook, "a.uddf", "uddf"));
                     else if (op == "import")
                         (void)await(f.api->importLogbook(tok, logbook, "a.uddf", "uddf"));
                     else
                         (void)await(f.api->listComputerVendors(tok));
                 }),
                 outcome);
    }
};

PELARVINDE_TEST(ImportEndpointsTest)
#include "tst_importendpoints.moc"
