/*
 * Tests what equipment writes send and what is repeated after a failure, for items with their
 * photos, service log entries and kit sets. The page state gets a draft from an editor hook, sends
 * the item and then its media, and offers a retry function when an upload fails. The fixture ties
 * this together: it holds the fake server with its recorded requests, the messages said to the
 * user and the offered retry, so a test sets its routes first, runs the write and then counts
 * requests. Some tests load the QML component over the state object to check which rows and
 * buttons a user would see.
 */
#include "api/json/jsonfull.h"
#include "equipmentfixture.h"
#include "features/equipment/equipmenteditorstate.h"
#include "features/equipment/equipmentpagestate.h"
#include "features/equipment/kitseteditorstate.h"
#include "features/equipment/servicelogsection.h"
#include "l10n/uicopy.h"
#include "qmlharness.h"
#include "testregistry.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using testing::EquipmentFixture;
using testing::FakeReply;
using testing::FakeRequest;

namespace {

// Answers like an item editor that closes at once. The draft is taken by value, so it lives in the
// coroutine's frame and not in the caller's.
QCoro::Task<std::optional<EquipmentDraft>> giveDraft(std::optional<EquipmentDraft> draft) { co_return draft; }
// The kit set counterpart; nullopt means the editor gave no draft and nothing is to be written.
QCoro::Task<std::optional<EquipmentSetDraft>> giveSetDraft(std::optional<EquipmentSetDraft> draft) {
    co_return draft;
}

// Makes a picked file whose content is just its name. That is enough for the fake server, and the
// name reappears in the upload request, where a test can tell the files apart.
PickedImageFile file(const QString &name) {
    PickedImageFile f;
    f.name = name;
    f.contentType = QStringLiteral("image/jpeg");
    f.bytes = name.toUtf8();
    return f;
}

Json bodyOf(const FakeRequest &r) { return Json::parse(r.body.toStdString()); }

// The page of the fixture with its item editor answering `draft`.
void answerEditorWith(EquipmentPageState &page, const EquipmentDraft &draft) {
    EquipmentPageState::Editors editors;
    // The hook keeps its own copy of the draft, because the page calls it after this function has
    // returned.
    editors.item = [draft](std::optional<EquipmentItem>) { return giveDraft(draft); };
    editors.set = [](std::optional<EquipmentKitSet>, QList<EquipmentItem>) { return giveSetDraft(std::nullopt); };
    page.setEditors(editors);
}

} // namespace

// Requests that a test cannot wait for directly, such as a retry or a log save, are checked with
// QTRY_ macros or the harness's waitFor, since the call returns while the request is still
// running.
class EquipmentWritesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A new item with three files whose second upload fails exists with the first file;
    // the retry creates no second item and uploads the second and third files only.
    void retryAfterAFailedUploadGoesOnWhereItStopped() {
        EquipmentFixture f;
        f.fake.route("GET", "/me/equipment", FakeReply::json(200, "[]"));
        f.fake.route("GET", "/me/equipment-sets", FakeReply::json(200, "[]"));
        f.fake.route("POST", "/me/equipment", FakeReply::json(201, R"({"id":"new1","name":"Reg","media":[]})"));
        // The answers are used up in call order: a.jpg succeeds, b.jpg is refused with 422, and
        // then the retry gets one answer for b.jpg and one for c.jpg.
        f.fake.routeSequence("POST", "/media/upload",
                             {FakeReply::json(201, R"({"id":"m1"})"), FakeReply::json(422, R"({"detail":"The file is not an image"})"),
                              FakeReply::json(201, R"({"id":"m2"})"), FakeReply::json(201, R"({"id":"m3"})")});
        f.fake.route("POST", "/media/{id}/attach", FakeReply::json(201, R"({"media_id":"x"})"));
        EquipmentPageState page(f.services(), {});
        EquipmentDraft draft;
        draft.name = QStringLiteral("Reg");
        draft.newFiles = {file(QStringLiteral("a.jpg")), file(QStringLiteral("b.jpg")), file(QStringLiteral("c.jpg"))};
        answerEditorWith(page, draft);
        // Ends when the first run has failed, so the counts below describe the state before the
        // retry.
        testing::await(page.edit(std::nullopt));
        QCOMPARE(f.fake.count("POST", "/me/equipment"), 1);
        // The batch stops at the failing file: c.jpg is not tried in the first run.
        QCOMPARE(f.fake.count("POST", "/media/upload"), 2);
        QVERIFY(f.offeredRetry);
        // The page is not busy while the retry is on offer, so the user can go on without taking
        // it.
        QVERIFY(!page.writing());
        QVERIFY(f.retry);
        f.retry();
        QTRY_COMPARE(f.fake.count("POST", "/media/upload"), 4);
        QTRY_VERIFY(!page.writing());
        // Still one: the retry goes on with the item new1 that the first run created.
        QCOMPARE(f.fake.count("POST", "/me/equipment"), 1);
        // Reads the order of the uploads from the file names in the request bodies.
        QStringList uploaded;
        for (const FakeRequest &r : f.fake.requests("POST", "/media/upload"))
            uploaded << QString::fromUtf8(r.body.contains("filename=\"a.jpg\"") ? "a"
                                          : r.body.contains("filename=\"b.jpg\"") ? "b"
                                                                                   : "c");
        QCOMPARE(uploaded, QStringList({"a", "b", "b", "c"}));
        // The test did not load the page itself, so this one read comes from the writes: the
        // failed run and the retry together reload the list once.
        QTRY_COMPARE(f.fake.count("GET", "/me/equipment"), 1);
    }

    // A retry of an edit that detached a photo and then failed detaches nothing twice.
    void retryDoesNotDetachTwice() {
        EquipmentFixture f;
        // Two photos, of which the draft below keeps only p2, so p1 is the one to detach.
        f.fake.route("GET", "/me/equipment", FakeReply::json(200, R"([{"id":"i1","name":"Fins","media":[
            {"id":"p1","content_type":"image/jpeg"},{"id":"p2","content_type":"image/jpeg"}]}])"));
        f.fake.route("GET", "/me/equipment-sets", FakeReply::json(200, "[]"));
        f.fake.route("GET", "/media/{id}/url", FakeReply::json(404, "{}"));
        f.fake.route("GET", "/media/{id}/content", FakeReply::json(404, "{}"));
        // The answer lists no media at all, not even the kept p2, which leads to the last check of
        // this test.
        f.fake.route("PATCH", "/me/equipment/i1", FakeReply::json(200, R"({"id":"i1","name":"Fins","media":[]})"));
        f.fake.route("DELETE", "/media/p1/attach", FakeReply::empty(204));
        // The first upload fails after the detach has been done, which is the state the retry has
        // to remember. The code "x" is an ordinary failure, so a retry is offered even with status
        // 413.
        f.fake.routeSequence("POST", "/media/upload",
                             {FakeReply::json(413, R"({"detail":{"code":"x","message":"no"}})"),
                              FakeReply::json(201, R"({"id":"m9"})")});
        f.fake.route("POST", "/media/{id}/attach", FakeReply::json(201, "{}"));
        EquipmentPageState page(f.services(), {});
        // The page has to be loaded first, because the edit starts from an item in its list.
        testing::await(page.reload());
        QCOMPARE(page.itemList().size(), 1);
        EquipmentDraft draft;
        draft.name = QStringLiteral("Fins");
        draft.keptMediaIds = {QStringLiteral("p2")};
        draft.newFiles = {file(QStringLiteral("n.jpg"))};
        answerEditorWith(page, draft);
        testing::await(page.edit(page.itemList().first()));
        QCOMPARE(f.fake.count("DELETE", "/media/p1/attach"), 1);
        QVERIFY(f.retry);
        f.retry();
        QTRY_COMPARE(f.fake.count("POST", "/media/upload"), 2);
        QTRY_VERIFY(!page.writing());
        // The item's own fields are sent again by the retry. Repeating that changes nothing,
        // whereas the detach must stay at one request.
        QCOMPARE(f.fake.count("PATCH", "/me/equipment/i1"), 2);
        QCOMPARE(f.fake.count("DELETE", "/media/p1/attach"), 1);
        // p2 is kept but the answer no longer lists it: it is attached again.
        QVERIFY(f.fake.count("POST", "/media/p2/attach") >= 1);
    }

    // Here the code in the body decides, not the status: a 413 with another code still offers a
    // retry, as in the test before, but a full storage would refuse the same file again.
    void quotaFailureOffersNoRetry() {
        EquipmentFixture f;
        f.fake.route("GET", "/me/equipment", FakeReply::json(200, "[]"));
        f.fake.route("POST", "/me/equipment", FakeReply::json(201, R"({"id":"new1","name":"Cam","media":[]})"));
        f.fake.route("POST", "/media/upload",
                     FakeReply::json(413, R"({"detail":{"code":"storage_quota_exceeded","message":"full"}})"));
        EquipmentPageState page(f.services(), {});
        EquipmentDraft draft;
        draft.name = QStringLiteral("Cam");
        draft.newFiles = {file(QStringLiteral("a.jpg"))};
        answerEditorWith(page, draft);
        testing::await(page.edit(std::nullopt));
        // The user is still told about the failure; only the retry is missing.
        QVERIFY(!f.said.isEmpty());
        QVERIFY(!f.offeredRetry);
        QVERIFY(!f.retry);
    }

    // The item body: the ten detail keys, the interval and the condition with the
    // item's own fields; the kind and brand go as "kind" and "manufacturer".
    void itemBodyCarriesTheDraft() {
        EquipmentFixture f;
        f.fake.route("GET", "/me/equipment", FakeReply::json(200, "[]"));
        f.fake.route("POST", "/me/equipment", FakeReply::json(201, R"({"id":"n","name":"Tank","media":[]})"));
        EquipmentPageState page(f.services(), {});
        // The editor is used on its own to build a draft, which then goes to the page through the
        // hook. The test so covers both steps, from typed text to draft and from draft to request
        // body.
        EquipmentEditorState editor(f.services(), std::nullopt);
        editor.setProperty("name", QStringLiteral("  Tank "));
        editor.setProperty("kind", QStringLiteral("Twinset"));
        editor.setProperty("brand", QStringLiteral("Faber"));
        editor.details()->setCategory(QStringLiteral("cylinder"));
        editor.details()->setOxygen(QStringLiteral("32"));
        editor.service()->setEveryMonths(QStringLiteral("12"));
        editor.setPurchaseText(QStringLiteral("2024-05-10"));
        const auto draft = editor.buildDraft();
        // buildDraft() returns nothing when a field is refused, so this must hold before the draft
        // is used.
        QVERIFY(draft);
        answerEditorWith(page, *draft);
        testing::await(page.edit(std::nullopt));
        const Json body = bodyOf(f.fake.requests("POST", "/me/equipment").first());
        // The spaces around the typed "  Tank " are gone.
        QCOMPARE(body["name"].get<std::string>(), std::string("Tank"));
        QCOMPARE(body["kind"].get<std::string>(), std::string("Twinset"));
        QCOMPARE(body["manufacturer"].get<std::string>(), std::string("Faber"));
        QCOMPARE(body["purchased_on"].get<std::string>(), std::string("2024-05-10"));
        QCOMPARE(body["cyl_gasmix"]["o2"].get<double>(), 0.32);
        QCOMPARE(body["service_every_months"].get<int>(), 12);
        // Never set in this test, and still sent as an explicit false.
        QCOMPARE(body["second_hand"].get<bool>(), false);
        // The key has to be present with a null value; a missing key would not be the same.
        QVERIFY(body.contains("suit_type") && body["suit_type"].is_null());
    }

    void editorRefusals() {
        EquipmentFixture f;
        EquipmentEditorState editor(f.services(), std::nullopt);
        // A name of spaces only counts as empty. The refusal is told as a message and no draft
        // comes back.
        editor.setProperty("name", QStringLiteral("   "));
        QVERIFY(!editor.buildDraft());
        QCOMPARE(f.said.last(), l10n::t("enterName"));
        editor.setProperty("name", QStringLiteral("Computer"));
        // The service day is set first, so the purchase day typed next is already one day too late
        // when it arrives.
        editor.setServiceText(QStringLiteral("2024-05-09"));
        editor.setPurchaseText(QStringLiteral("2024-05-10"));
        // Typed, a purchase after the service is out of the purchase field's range.
        QVERIFY(!editor.purchaseError().isEmpty());
        // The message goes away without the date being typed again, so the check follows the
        // second-hand switch as well.
        editor.setSecondHand(true);
        QVERIFY(editor.purchaseError().isEmpty());
        QVERIFY(editor.buildDraft());
        // The intervals are checked when the draft is built, and 0 dives is refused with the
        // interval's own message key.
        editor.service()->setEveryDives(QStringLiteral("0"));
        QVERIFY(!editor.buildDraft());
        QCOMPARE(f.said.last(), l10n::t("gearServiceDivesInvalid"));
    }

    // The earliest log entry bounds the purchase too, even with a later last service.
    void earliestLogEntryRefusesTheSave() {
        EquipmentFixture f;
        // The entries are neither in rising nor in falling order, with the earliest in the middle,
        // so taking the first or the last one would give a wrong date.
        f.fake.route("GET", "/me/equipment/i1/service-log", FakeReply::json(200, R"([
            {"id":"e2","serviced_on":"2024-06-01","what":"Annual"},
            {"id":"e1","serviced_on":"2023-01-05"},
            {"id":"e3","serviced_on":"2024-03-01"}])"));
        // The stored last service, 2023-02-01, differs from every log entry, which shows below
        // that the loaded log replaces it.
        const EquipmentItem item = EquipmentItem::fromJson(Json::parse(
            R"({"id":"i1","name":"Reg","purchased_on":"2022-01-01","serviced_on":"2023-02-01"})"));
        EquipmentEditorState editor(f.services(), item);
        testing::await(editor.log()->reload());
        // The newest entry is the last service, whatever the answer's order.
        QCOMPARE(editor.serviceDate(), std::optional<QDate>(QDate(2024, 6, 1)));
        QCOMPARE(editor.earliestLogDate(), std::optional<QDate>(QDate(2023, 1, 5)));
        // This day lies between the earliest entry, 2023-01-05, and the newest, 2024-06-01. The
        // field compares with the newest and accepts it; the save compares with the earliest and
        // refuses it.
        editor.setPurchaseText(QStringLiteral("2023-06-01"));
        QVERIFY(editor.purchaseError().isEmpty());
        QVERIFY(!editor.buildDraft());
        QCOMPARE(f.said.last(), l10n::t("purchaseBeforeService"));
        // A purchase on the very day of the earliest service is allowed.
        editor.setPurchaseText(QStringLiteral("2023-01-05"));
        QVERIFY(editor.buildDraft());
    }

    void serviceLogAddAndDelete() {
        EquipmentFixture f;
        // Three reads are expected: the first load, the reload after the add and the reload after
        // the delete.
        f.fake.routeSequence("GET", "/me/equipment/i1/service-log",
                             {FakeReply::json(200, "[]"),
                              FakeReply::json(200, R"([{"id":"e1","serviced_on":"2024-06-01","price":12.5}])"),
                              FakeReply::json(200, "[]")});
        f.fake.route("POST", "/me/equipment/i1/service-log",
                     FakeReply::json(201, R"({"id":"e1","serviced_on":"2024-06-01"})"));
        f.fake.route("DELETE", "/me/equipment/i1/service-log/e1", FakeReply::empty(204));
        // Starts with a date on purpose, so that the hook has to clear it when the first, empty
        // log arrives.
        std::optional<QDate> earliest = QDate(2000, 1, 1);
        int newestCalls = 0;
        EquipmentServiceLogSection::Hooks hooks;
        // The owner of the log gives the earliest allowed service day through this hook; here it
        // plays the part of the purchase date.
        hooks.minServiceDate = [] { return std::optional<QDate>(QDate(2024, 5, 10)); };
        hooks.newestEntryDate = [&newestCalls](QDate) { ++newestCalls; };
        hooks.earliestEntryDate = [&earliest](std::optional<QDate> day) { earliest = day; };
        EquipmentServiceLogSection log(f.services(), QStringLiteral("i1"), hooks);
        testing::await(log.reload());
        QCOMPARE(log.entries()->count(), 0);
        QVERIFY(!earliest);

        log.openAdd();
        QVERIFY(log.dialogOpen());
        // Opening the dialog gives a usable date, so the price is the only thing wrong and its
        // message is the one said.
        log.setProperty("price", QStringLiteral("-1"));
        log.saveAdd();
        QCOMPARE(f.said.last(), l10n::t("gearServicePriceInvalid"));
        log.setProperty("price", QStringLiteral("12,5"));
        // One day before the bound. Unlike the price, this refusal goes to the date field as its
        // own error text.
        log.setDateText(QStringLiteral("2024-05-09"));
        log.saveAdd();
        QCOMPARE(log.dateError(), l10n::t("gearServiceBeforePurchase"));
        QVERIFY(log.dialogOpen());
        // Neither refused attempt reached the server.
        QCOMPARE(f.fake.count("POST", "/me/equipment/i1/service-log"), 0);
        log.setDateText(QStringLiteral("2024-06-01"));
        log.setProperty("what", QStringLiteral("  "));
        log.saveAdd();
        // The dialog closes as soon as the input is accepted, before the server has answered.
        QVERIFY(!log.dialogOpen());
        // The new row comes from the second read of the log, so it takes a moment to appear.
        QTRY_COMPARE(log.entries()->count(), 1);
        QTRY_VERIFY(!log.writing());
        const Json body = bodyOf(f.fake.requests("POST", "/me/equipment/i1/service-log").first());
        QCOMPARE(body["price"].get<double>(), 12.5);
        // The currency was never set here: a price without a choice goes out in EUR.
        QCOMPARE(body["currency"].get<std::string>(), std::string("EUR"));
        QCOMPARE(body["serviced_on"].get<std::string>(), std::string("2024-06-01"));
        // A text of spaces only is left out of the body, not sent as an empty string.
        QVERIFY(!body.contains("what"));
        // One call for the reload after the add; the empty first load made none.
        QCOMPARE(newestCalls, 1);

        // Deleting asks first; the emptied log reports no earliest day and no newest one.
        log.askDelete(QStringLiteral("e1"));
        // The entry has no "what" text, yet the question still has something to name it by.
        QVERIFY(!log.pendingDeleteName().isEmpty());
        QCOMPARE(f.fake.count("DELETE", "/me/equipment/i1/service-log/e1"), 0);
        log.confirmDelete();
        QTRY_COMPARE(log.entries()->count(), 0);
        QCOMPARE(f.fake.count("DELETE", "/me/equipment/i1/service-log/e1"), 1);
        // The row can disappear before the hook is called, so this waits as well.
        QTRY_VERIFY(!earliest);
        QCOMPARE(newestCalls, 1);
    }

    // Adding and deleting are each tried with a refusal, 409, and a server error, 500. The outcome
    // for the user is expected to be the same.
    void failedServiceLogWrites_data() {
        QTest::addColumn<QString>("write");
        QTest::addColumn<int>("status");
        QTest::newRow("add refused") << "add" << 409;
        QTest::newRow("add failing") << "add" << 500;
        QTest::newRow("delete refused") << "delete" << 409;
        QTest::newRow("delete failing") << "delete" << 500;
    }

    // A write that fails says why in the snack bar, leaves the log as it was and gives the
    // buttons back, which stay off while it runs.
    void failedServiceLogWrites() {
        QFETCH(QString, write);
        QFETCH(int, status);
        EquipmentFixture f;
        f.fake.route("GET", "/me/equipment/i1/service-log",
                     FakeReply::json(200, R"([{"id":"e1","serviced_on":"2024-06-01"}])"));
        FakeReply refused = FakeReply::json(status, R"({"detail":"Te vroeg"})");
        // The delay leaves time to see the add button switched off before the answer arrives.
        refused.delayMs = 300;
        f.fake.route("POST", "/me/equipment/i1/service-log", refused);
        f.fake.route("DELETE", "/me/equipment/i1/service-log/e1", refused);
        // Without hooks there is no purchase bound, and the section has to work without anyone
        // listening.
        EquipmentServiceLogSection log(f.services(), QStringLiteral("i1"), {});
        testing::QmlHarness harness;
        QVERIFY2(harness.load(QStringLiteral("EquipmentServiceLogPanel"),
                              {{QStringLiteral("log"), QVariant::fromValue(&log)}}),
                 qPrintable(harness.error()));
        // Loaded before the write, so that the row of e1 exists and can be shown to survive the
        // failure.
        testing::await(log.reload());
        QVERIFY(harness.waitForShown(QStringLiteral("equipment-service-row-e1")));
        if (write == QLatin1String("add")) {
            log.openAdd();
            log.setDateText(QStringLiteral("2024-06-02"));
            log.saveAdd();
        } else {
            log.askDelete(QStringLiteral("e1"));
            log.confirmDelete();
        }
        QVERIFY(harness.waitFor([&] { return !harness.find(QStringLiteral("equipment-service-add"))->isEnabled(); }));
        QVERIFY(harness.waitFor([&] { return !f.said.isEmpty(); }));
        // Exactly one message, and it is the app's own text; the server's "Te vroeg" is not passed
        // on.
        QCOMPARE(f.said, QStringList{l10n::t("gearServiceLogSaveError")});
        QVERIFY(harness.waitFor([&] { return harness.find(QStringLiteral("equipment-service-add"))->isEnabled(); }));
        QVERIFY(harness.isShown(QStringLiteral("equipment-service-row-e1")));
        // The only read is the test's own load: a failed write does not read the log again.
        QCOMPARE(f.fake.count("GET", "/me/equipment/i1/service-log"), 1);
    }

    void currencyWithoutPriceIsNotSent() {
        EquipmentFixture f;
        EquipmentServiceLogSection log(f.services(), QStringLiteral("i1"), {});
        log.openAdd();
        log.setProperty("currency", QStringLiteral("USD"));
        // An entry without a price is valid. The chosen USD is dropped from the draft, since a
        // currency says nothing without an amount.
        const auto d = log.draft();
        QVERIFY(d);
        QVERIFY(!d->price);
        QVERIFY(!d->currency);
    }

    void kitSetDraftKeepsTickOrder() {
        EquipmentFixture f;
        const QList<EquipmentItem> items = {
            EquipmentItem::fromJson(Json::parse(R"({"id":"a","name":"A"})")),
            EquipmentItem::fromJson(Json::parse(R"({"id":"b","name":"B"})")),
            EquipmentItem::fromJson(Json::parse(R"({"id":"r","name":"Old","retired_at":"2020-01-01T00:00:00Z"})")),
            EquipmentItem::fromJson(Json::parse(R"({"id":"x","name":"X"})"))};
        const EquipmentKitSet set =
            EquipmentKitSet::fromJson(Json::parse(R"({"id":"s","name":"Cold","equipment_ids":["x","r"]})"));
        EquipmentSetEditorState editor(f.services(), set, items);
        // Checks the row model's signals and indexes on every change the toggles cause, and
        // reports a breach as a test failure.
        QAbstractItemModelTester tester(editor.itemRows(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The retired item is offered only because the set already contains it.
        QCOMPARE(editor.rows().size(), 4);
        // The set starts as x, r. Ticking b and a appends them, giving x, r, b, a, and unticking r
        // leaves x, b, a. The list order a, b, x must not come back.
        editor.toggle(QStringLiteral("b"), true);
        editor.toggle(QStringLiteral("a"), true);
        editor.toggle(QStringLiteral("r"), false);
        // Unticked, the retired item is no longer offered.
        QCOMPARE(editor.rows().size(), 3);
        QCOMPARE(editor.itemRows()->count(), 3);
        const auto draft = editor.buildDraft();
        QVERIFY(draft);
        QCOMPARE(draft->equipmentIds, QStringList({"x", "b", "a"}));
        editor.setProperty("name", QStringLiteral("   "));
        QVERIFY(!editor.buildDraft());
        QCOMPARE(f.said.last(), l10n::t("enterName"));
    }

    // A set list that answers late is not shown over the one read after a later write.
    void aLateSetListDoesNotHideANewSet() {
        EquipmentFixture f;
        f.fake.route("GET", "/me/equipment", FakeReply::json(200, R"([{"id":"a","name":"A"}])"));
        FakeReply late = FakeReply::json(200, "[]");
        // The first list of sets is empty and arrives after 600 ms, when the set has long been
        // added and read by the second, faster request.
        late.delayMs = 600;
        f.fake.routeSequence("GET", "/me/equipment-sets",
                             {late, FakeReply::json(200, R"([{"id":"s","name":"Warm","equipment_ids":["a"]}])")});
        f.fake.route("POST", "/me/equipment-sets", FakeReply::json(201, R"({"id":"s","name":"Warm","equipment_ids":["a"]})"));
        EquipmentPageState page(f.services(), {});
        EquipmentPageState::Editors editors;
        editors.item = [](std::optional<EquipmentItem>) { return giveDraft(std::nullopt); };
        editors.set = [](std::optional<EquipmentKitSet>, QList<EquipmentItem>) {
            return giveSetDraft(EquipmentSetDraft{QStringLiteral("Warm"), false, {QStringLiteral("a")}});
        };
        page.setEditors(editors);
        testing::QmlHarness harness;
        QVERIFY2(harness.load(QStringLiteral("EquipmentPage"), {{QStringLiteral("state"), QVariant::fromValue(&page)}}),
                 qPrintable(harness.error()));
        // Starts both reads. The items arrive first, so the page is already usable while the first
        // list of sets is still under way.
        page.start();
        QVERIFY(harness.waitForShown(QStringLiteral("personal-equipment-a")));
        page.addSet();
        QVERIFY(harness.waitForShown(QStringLiteral("equipment-set-s")));
        QVERIFY(harness.waitFor([&] { return f.fake.count("GET", "/me/equipment-sets") == 2; }));
        // Waits longer than the 600 ms delay, so the empty list has arrived by the time of the
        // last check. Without this wait the test would pass before the late answer could do harm.
        QTest::qWait(900);
        QVERIFY(harness.isShown(QStringLiteral("equipment-set-s")));
    }

    void requestedItemIsLookedForOnce() {
        EquipmentFixture f;
        f.fake.route("GET", "/me/equipment", FakeReply::json(200, R"([{"id":"a","name":"A"}])"));
        f.fake.route("GET", "/me/equipment-sets", FakeReply::json(200, R"([
            {"id":"s","name":"Warm","equipment_ids":["gone","a"]}])"));
        EquipmentPageState::Options options;
        // An id that is not in the answered list, so the editor has nothing to open with.
        options.openItemId = QStringLiteral("missing");
        EquipmentPageState page(f.services(), options);
        int opened = 0;
        EquipmentPageState::Editors editors;
        editors.item = [&opened](std::optional<EquipmentItem>) {
            ++opened;
            return giveDraft(std::nullopt);
        };
        editors.set = [](std::optional<EquipmentKitSet>, QList<EquipmentItem>) { return giveSetDraft(std::nullopt); };
        page.setEditors(editors);
        testing::await(page.reload());
        // The second load must not bring the request for the item back either.
        testing::await(page.reload());
        // Gives work queued by the reloads a chance to run; the count of 0 would otherwise say
        // little.
        QTest::qWait(20);
        QCOMPARE(opened, 0);
        // A set shows the names of the items it names that are loaded.
        QCOMPARE(page.sets()->rows().first().value(QStringLiteral("subtitle")).toString(), QStringLiteral("A"));
    }
};

PELARVINDE_TEST(EquipmentWritesTest)
#include "tst_equipmentwrites.moc"
