// The equipment page and its editor as a diver uses them in the window: what stays usable
// while a write runs, the upload tile, the thumbnails that open the viewer, the pick notice,
// the calendar and the typed day of a service entry, and notes of more than one line.
#include "../widgets/viewtask.h"
#include "equipmentfixture.h"
#include "features/equipment/equipmenteditorstate.h"
#include "features/equipment/equipmentpagestate.h"
#include "l10n/uicopy.h"
#include "platform/detached.h"
#include "qmlharness.h"
#include "shownequipmenteditor.h"
#include "testregistry.h"
#include "widgets/navigator/appnavigator.h"
#include "widgets/navigator/navigatorroute.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <QQuickItem>
#include <QTest>
#include <memory>

using testing::EquipmentFixture;
using testing::FakeReply;
using testing::FakeRequest;

namespace {

// Takes the place of the item editor and finishes at once with the given draft. The parameter is
// taken by value, so it lives in the coroutine's frame and does not depend on the caller's
// variable.
QCoro::Task<std::optional<EquipmentDraft>> answerDraft(std::optional<EquipmentDraft> draft) { co_return draft; }
// The same for the kit set editor; the caller here passes nullopt, so no set is written.
QCoro::Task<std::optional<EquipmentSetDraft>> answerNoSet(std::optional<EquipmentSetDraft> draft) {
    co_return draft;
}

// Waits for the page's task to end and then raises the flag. The flag is shared because this
// coroutine can outlive the test function: a failed check returns from the test early, and a plain
// reference to a local would then dangle.
QCoro::Task<> keepOpen(QCoro::Task<> shown, std::shared_ptr<bool> done) {
    co_await std::move(shown);
    *done = true;
}

} // namespace

// Each test shows the real page or editor in a harness window over the fixture's fake server and
// finds controls by their string keys. The tests that host their own navigator end with closeAll()
// and wait for the task's flag, so the coroutine is finished before the fixture, harness and
// navigator go out of scope.
class EquipmentScreenTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // While a write runs, every control that writes is off, the kit sets' rows and delete
    // buttons too; an item's thumbnail opens the viewer at the one tapped.
    void aWriteDisablesTheWritersAndAThumbnailOpensTheViewer() {
        EquipmentFixture f;
        // The order of the media matters: v1 is second, so its place in the viewer is index 1,
        // which a viewer that always started at the first one would miss.
        f.fake.route("GET", "/me/equipment", FakeReply::json(200, R"([{"id":"a","name":"Fins","media":[
            {"id":"p1","content_type":"image/jpeg"},{"id":"v1","content_type":"video/mp4"}]}])"));
        f.fake.route("GET", "/me/equipment-sets", FakeReply::json(200, R"([{"id":"s","name":"Warm","equipment_ids":["a"]}])"));
        // The media addresses and contents answer 404. The test needs the thumbnail as a control
        // to click, not its picture.
        f.fake.route("GET", "/media/{id}/url", FakeReply::json(404, "{}"));
        f.fake.route("GET", "/media/{id}/content", FakeReply::json(404, "{}"));
        FakeReply slow = FakeReply::empty(204);
        // Holds the delete open long enough to look at every control while the write is still
        // running.
        slow.delayMs = 2500;
        f.fake.route("DELETE", "/me/equipment-sets/s", slow);
        testing::QmlHarness harness(QSize(1000, 900));
        AppNavigator navigator;
        QVERIFY2(harness.hostNavigator(&navigator), qPrintable(harness.error()));
        auto done = std::make_shared<bool>(false);
        // The sheet's task ends only when the page is closed, so it is started detached; waiting
        // for it here would never get to the checks.
        runDetached(keepOpen(showEquipmentSheet(f.services(), {}), done), "the equipment page");
        QVERIFY(harness.waitForShown(QStringLiteral("equipment-set-s")));
        const QString thumb = QStringLiteral("personal-equipment-thumb-a-v1");
        QVERIFY(harness.waitForShown(thumb));
        // The page item exposes its state object as the "state" property. The test uses it to
        // start the delete without going through the confirmation dialog.
        auto *page = navigator.top()->item()->property("state").value<EquipmentPageState *>();
        QVERIFY(page);
        // Asking only marks the set for deletion; confirmDelete() is what sends the request.
        page->askDeleteSet(QStringLiteral("s"));
        page->confirmDelete();
        QVERIFY(harness.waitFor([&] { return page->writing(); }));
        // The set being deleted is in the list as well: its row stays while its own delete runs
        // and has to be off like the others.
        const QStringList writers = {"personal-equipment-a", "personal-equipment-delete-a", "personal-equipment-add",
                                     "equipment-set-s", "equipment-set-delete-s", "equipment-set-add"};
        for (const QString &key : writers)
            QVERIFY2(!harness.find(key)->isEnabled(), qPrintable(key));
        // The limit of 8000 ms has to stay well above the 2500 ms the delete takes.
        QVERIFY(harness.waitFor([&] { return !page->writing(); }, 8000));
        QVERIFY(harness.find(QStringLiteral("equipment-set-add"))->isEnabled());
        QVERIFY(harness.click(thumb));
        QVERIFY(harness.waitForShown(QStringLiteral("site-photo-viewer")));
        // The shown frame carries the viewer object, which knows the index of the medium on show.
        QObject *viewer = harness.find(QStringLiteral("site-photo-viewer-frame"))->property("viewer").value<QObject *>();
        QVERIFY(viewer);
        QCOMPARE(viewer->property("index").toInt(), 1);
        harness.press(Qt::Key_Escape);
        QVERIFY(harness.waitFor([&] { return !harness.isShown(QStringLiteral("site-photo-viewer")); }));
        navigator.closeAll();
        // Waits until the page's task has really ended; closeAll() alone does not show that.
        QVERIFY(harness.waitFor([&] { return *done; }));
    }

    // The library's rows say whether each is a photo or a video, and a row's thumbnail opens
    // the viewer over all of them at that row, leaving the rows as they were.
    void theLibraryRowsSayWhatTheyAreAndTheirThumbnailsOpenTheViewer() {
        EquipmentFixture f;
        // One photo and one video, so that both kind labels are covered. The video has no title
        // and still needs a row.
        f.fake.route("GET", "/me/media", FakeReply::json(200, R"({"items":[
            {"id":"p1","content_type":"image/jpeg","title":"Mask"},{"id":"v1","content_type":"video/mp4"}]})"));
        f.fake.route("GET", "/media/{id}/url", FakeReply::json(404, "{}"));
        f.fake.route("GET", "/media/{id}/content", FakeReply::json(404, "{}"));
        testing::ShownEditor shown(f);
        // The editor is null when it could not be shown, and the rest of the test depends on it.
        QVERIFY(shown.editor);
        testing::QmlHarness &h = shown.harness;
        QVERIFY(h.waitForShown(QStringLiteral("personal-equipment-library")));
        QVERIFY(h.click(QStringLiteral("personal-equipment-library")));
        QVERIFY(h.waitForShown(QStringLiteral("equipment-library-v1")));
        const QList<std::pair<QString, QString>> kinds = {{"p1", l10n::t("photo")}, {"v1", l10n::t("video")}};
        for (const auto &[id, kind] : kinds) {
            // Row, kind label and thumbnail have keys built from the media id, which ties each
            // check to one medium.
            const QString row = QStringLiteral("equipment-library-") + id;
            QVERIFY2(h.isShown(row + QStringLiteral("-kind")), qPrintable(id));
            QCOMPARE(h.text(row + QStringLiteral("-kind")), kind);
            QVERIFY2(h.isShown(QStringLiteral("equipment-library-thumb-") + id), qPrintable(id));
            QVERIFY(h.find(QStringLiteral("equipment-library-thumb-") + id)->height() >= 44);
        }
        QVERIFY(h.click(QStringLiteral("equipment-library-thumb-v1")));
        QVERIFY(h.waitForShown(QStringLiteral("site-photo-viewer")));
        QObject *viewer = h.find(QStringLiteral("site-photo-viewer-frame"))->property("viewer").value<QObject *>();
        QVERIFY(viewer);
        QCOMPARE(viewer->property("index").toInt(), 1);
        // The viewer got both library entries, not only the tapped one, so the index above is a
        // place within the whole list.
        QCOMPARE(viewer->property("count").toInt(), 2);
        h.press(Qt::Key_Escape);
        QVERIFY(h.waitFor([&] { return !h.isShown(QStringLiteral("site-photo-viewer")); }));
        QVERIFY(h.isShown(QStringLiteral("equipment-library-p1")));
        // Looking at media must not pick any: the first row is still unticked after the viewer has
        // closed.
        QVERIFY(!h.property(QStringLiteral("equipment-library-p1"), "checked").toBool());
    }

    // An item's new files upload as one batch under the progress tile at the top of the
    // page: which of how many, and the file being sent; the tile goes once they are sent.
    void theUploadTileShowsAtThePageTop() {
        EquipmentFixture f;
        f.fake.route("GET", "/me/equipment", FakeReply::json(200, "[]"));
        f.fake.route("GET", "/me/equipment-sets", FakeReply::json(200, "[]"));
        // The created item comes back as n1 without media, so both files of the draft still have
        // to be uploaded and attached.
        f.fake.route("POST", "/me/equipment", FakeReply::json(201, R"({"id":"n1","name":"Reg","media":[]})"));
        FakeReply slow = FakeReply::json(201, R"({"id":"m1"})");
        // Each upload takes 1.5 seconds, which gives the tile time to show the first file's line
        // and then the second's before the batch is over.
        slow.delayMs = 1500;
        f.fake.route("POST", "/media/upload", slow);
        f.fake.route("POST", "/media/{id}/attach", FakeReply::json(201, R"({"media_id":"m1"})"));
        testing::QmlHarness harness(QSize(1000, 900));
        AppNavigator navigator;
        QVERIFY2(harness.hostNavigator(&navigator), qPrintable(harness.error()));
        auto done = std::make_shared<bool>(false);
        runDetached(keepOpen(showEquipmentSheet(f.services(), {}), done), "the equipment page");
        QVERIFY(harness.waitForShown(QStringLiteral("personal-equipment-add")));
        // No upload is running yet, so the tile must be absent; otherwise its appearance after the
        // click would prove nothing.
        QVERIFY(!harness.isShown(QStringLiteral("video-compress-progress")));
        auto *page = navigator.top()->item()->property("state").value<EquipmentPageState *>();
        QVERIFY(page);
        EquipmentDraft draft;
        draft.name = QStringLiteral("Reg");
        for (const QString &name : {QStringLiteral("front.jpg"), QStringLiteral("back.jpg")}) {
            PickedImageFile picked;
            picked.name = name;
            picked.contentType = QStringLiteral("image/jpeg");
            // The name itself serves as content, since the fake server answers by route and does
            // not look for a picture.
            picked.bytes = name.toUtf8();
            draft.newFiles << picked;
        }
        // The page asks these hooks for a draft instead of opening the editors. They must be in
        // place before the click on the add button, which then leads straight to the writes.
        EquipmentPageState::Editors editors;
        editors.item = [draft](std::optional<EquipmentItem>) { return answerDraft(draft); };
        editors.set = [](std::optional<EquipmentKitSet>, QList<EquipmentItem>) { return answerNoSet(std::nullopt); };
        page->setEditors(editors);
        QVERIFY(harness.click(QStringLiteral("personal-equipment-add")));
        QVERIFY(harness.waitForShown(QStringLiteral("video-compress-progress")));
        // The tile has to be part of the page itself, not of a layer laid over it.
        QVERIFY(navigator.top()->item()->isAncestorOf(harness.find(QStringLiteral("video-compress-progress"))));
        // Heights are compared in scene coordinates, because the two items may have different
        // parents. A smaller y is higher up.
        const auto top = [&](const char *key) {
            QQuickItem *item = harness.find(QLatin1String(key));
            return item->mapToScene(QPointF(0, 0)).y();
        };
        QVERIFY(top("video-compress-progress") < top("personal-equipment-add"));
        // Builds the expected line, for example the translated "1 of 2" text, a separator and
        // "front.jpg".
        const auto fileLine = [](int n, const QString &name) {
            return l10n::t("uploadFileOf", {{"n", QString::number(n)}, {"total", "2"}}) + QStringLiteral(" · ") + name;
        };
        QVERIFY2(harness.waitFor([&] { return harness.text(QStringLiteral("media-upload-file-line")) == fileLine(1, "front.jpg"); }),
                 qPrintable(harness.text(QStringLiteral("media-upload-file-line"))));
        // The second wait starts only after the first line was seen, so the two together also
        // check the order of the files.
        QVERIFY2(harness.waitFor([&] { return harness.text(QStringLiteral("media-upload-file-line")) == fileLine(2, "back.jpg"); }),
                 qPrintable(harness.text(QStringLiteral("media-upload-file-line"))));
        QVERIFY(harness.waitFor([&] { return !page->writing(); }, 8000));
        QVERIFY(harness.waitFor([&] { return !harness.isShown(QStringLiteral("video-compress-progress")); }, 8000));
        // One request for each file: nothing was sent twice.
        QCOMPARE(f.fake.count("POST", "/media/upload"), 2);
        navigator.closeAll();
        QVERIFY(harness.waitFor([&] { return *done; }));
    }

    // A pick from disk that leaves a file out says so in a banner by the pick buttons, whose
    // close button takes it down.
    void aPickNoticeClosesFromItsBanner() {
        EquipmentFixture f;
        testing::ShownEditor shown(f);
        QVERIFY(shown.editor);
        testing::QmlHarness &harness = shown.harness;
        QTemporaryDir dir;
        QFile scan(dir.filePath(QStringLiteral("fins.jpg")));
        QVERIFY(scan.open(QIODevice::WriteOnly));
        // The name ends in .jpg but the content is plain text, so the pick has to be judged by its
        // bytes and not by its name.
        scan.write("these bytes are no photo");
        scan.close();
        // Queues the answer of the next file dialog, so this must come before the click that opens
        // it.
        f.platform.fileDialogs.nextOpen << QStringList{scan.fileName()};
        QVERIFY(harness.click(QStringLiteral("personal-equipment-pick")));
        QVERIFY(harness.waitForShown(QStringLiteral("media-unsupported-note")));
        // The notice names the file that was left out, which matters when several are picked at
        // once.
        QVERIFY2(harness.text(QStringLiteral("media-unsupported-note-text")).contains(QStringLiteral("fins.jpg")),
                 qPrintable(harness.text(QStringLiteral("media-unsupported-note-text"))));
        QVERIFY(harness.isShown(QStringLiteral("media-unsupported-note-close")));
        QVERIFY(harness.click(QStringLiteral("media-unsupported-note-close")));
        QVERIFY(harness.waitFor([&] { return !harness.isShown(QStringLiteral("media-unsupported-note")); }));
        // The notice does not block another attempt: the pick button is usable afterwards.
        QVERIFY(harness.find(QStringLiteral("personal-equipment-pick"))->isEnabled());
    }

    // A service entry dated before the purchase is refused under its date; typing another
    // day clears that at once, before the field is left, and the new day shows instead.
    void aRefusedServiceDateClearsAsANewOneIsTyped() {
        EquipmentFixture f;
        f.fake.route("GET", "/me/equipment/i1/service-log", FakeReply::json(200, "[]"));
        testing::QmlHarness harness(QSize(900, 1400));
        AppNavigator navigator;
        QVERIFY2(harness.hostNavigator(&navigator), qPrintable(harness.error()));
        EquipmentItem item;
        item.id = QStringLiteral("i1");
        item.name = QStringLiteral("Regulator");
        auto shown = testing::startViewTask(showEquipmentEditor(f.services(), item));
        QVERIFY(harness.waitForShown(QStringLiteral("equipment-service-add")));
        auto *editor = navigator.top()->item()->property("state").value<EquipmentEditorState *>();
        QVERIFY(editor);
        // Sets the lower bound for the service date: 2023-04-02 itself would pass, and the day
        // before it, typed below, does not.
        editor->setPurchaseText(QStringLiteral("2023-04-02"));
        QVERIFY(harness.click(QStringLiteral("equipment-service-add")));
        const QString input = QStringLiteral("equipment-service-date-input");
        const QString value = QStringLiteral("equipment-service-date-value");
        QVERIFY(harness.waitForShown(input));
        // Selects the text already in the date field, so the typed day replaces it instead of
        // being added to it.
        harness.press(Qt::Key_A, Qt::ControlModifier);
        QVERIFY(harness.type(input, QStringLiteral("2023-04-01")));
        QVERIFY(harness.click(QStringLiteral("equipment-service-save")));
        QVERIFY(harness.waitFor([&] { return harness.text(value) == l10n::t("gearServiceBeforePurchase"); }));
        // The refusal keeps the dialog open, so the typed entry is not lost.
        QVERIFY(harness.isShown(QStringLiteral("equipment-service-save")));

        // Typing nothing aims the keyboard at the date field again after the click on the save
        // button. The key press that follows names no target and would otherwise go to whatever
        // has the focus.
        QVERIFY(harness.type(input, QString()));
        harness.press(Qt::Key_A, Qt::ControlModifier);
        QVERIFY(harness.type(input, QStringLiteral("2023-04-05")));
        QVERIFY(harness.waitFor([&] { return harness.text(value) != l10n::t("gearServiceBeforePurchase"); }));
        // The focus is still in the field, which shows that typing cleared the message and not
        // leaving the field.
        QCOMPARE(harness.focusedKey(), input);
        QVERIFY2(harness.text(value).contains(QStringLiteral("2023")), qPrintable(harness.text(value)));
        // The refused save sent nothing, and neither did typing the new day, since the save button
        // was not pressed again.
        QCOMPARE(f.fake.count("POST", "/me/equipment/i1/service-log"), 0);
        navigator.closeAll();
        QVERIFY(harness.waitFor([&] { return *shown.done; }));
    }

    // The calendar beside a service entry's date picks it: the dialog steps aside for the
    // picker, comes back with the picked day and its other input, and saves that day. The
    // item's and the entry's notes take Enter as a new line, not as the end of the form.
    void theServiceDateComesFromTheCalendar() {
        EquipmentFixture f;
        f.fake.route("GET", "/me/equipment/i1/service-log", FakeReply::json(200, "[]"));
        // A new entry starts at today, so one step left in the calendar gives this day. It is
        // worked out once and used for the fake answer and for all comparisons.
        const QDate yesterday = QDate::currentDate().addDays(-1);
        f.fake.route("POST", "/me/equipment/i1/service-log",
                     FakeReply::json(201, "{\"id\":\"e1\",\"serviced_on\":\"" +
                                              yesterday.toString(Qt::ISODate).toUtf8() + "\"}"));
        testing::QmlHarness harness(QSize(900, 1400));
        AppNavigator navigator;
        QVERIFY2(harness.hostNavigator(&navigator), qPrintable(harness.error()));
        EquipmentItem item;
        item.id = QStringLiteral("i1");
        item.name = QStringLiteral("Regulator");
        item.secondHand = true;
        auto shown = testing::startViewTask(showEquipmentEditor(f.services(), item));
        QVERIFY(harness.waitForShown(QStringLiteral("equipment-service-add")));
        QVERIFY(harness.waitFor([&] { return f.fake.count("GET", "/me/equipment/i1/service-log") == 1; }));
        QVERIFY(harness.type(QStringLiteral("personal-equipment-note"), QStringLiteral("Bought in Dahab")));
        harness.press(Qt::Key_Return);
        // Had Enter submitted the form, the note would not be there to take this second line.
        QVERIFY(harness.type(QStringLiteral("personal-equipment-note"), QStringLiteral("second stage new")));
        QCOMPARE(harness.text(QStringLiteral("personal-equipment-note")), QStringLiteral("Bought in Dahab\nsecond stage new"));
        QVERIFY(harness.click(QStringLiteral("equipment-service-add")));
        QVERIFY(harness.waitForShown(QStringLiteral("equipment-service-date-input")));
        // Filled in before the calendar opens, so that the check after the picker has closed can
        // show it was kept.
        QVERIFY(harness.type(QStringLiteral("equipment-service-what"), QStringLiteral("Yearly check")));
        QVERIFY(harness.click(QStringLiteral("equipment-service-date-pick")));
        QVERIFY(harness.waitForShown(QStringLiteral("equipment-service-date-picker-days")));
        // The dialog really goes away while the picker is open; it is not just covered by it.
        QVERIFY(!harness.isShown(QStringLiteral("equipment-service-what")));
        // Left moves from today to the day before, and Return takes that day.
        harness.press(Qt::Key_Left);
        harness.press(Qt::Key_Return);
        QVERIFY(harness.waitForShown(QStringLiteral("equipment-service-what")));
        // The picked day arrives in the input as ISO text, the same form a typed day can have.
        QCOMPARE(harness.text(QStringLiteral("equipment-service-date-input")), yesterday.toString(Qt::ISODate));
        QCOMPARE(harness.text(QStringLiteral("equipment-service-what")), QStringLiteral("Yearly check"));
        QVERIFY(harness.type(QStringLiteral("equipment-service-notes"), QStringLiteral("Filter")));
        harness.press(Qt::Key_Return);
        QVERIFY(harness.type(QStringLiteral("equipment-service-notes"), QStringLiteral("O-rings")));
        // Enter in the notes did not save the entry or close its dialog.
        QVERIFY(harness.isShown(QStringLiteral("equipment-service-what")));
        QVERIFY(harness.click(QStringLiteral("equipment-service-save")));
        // Waits for the request to be recorded, because first() on an empty list below is not
        // allowed.
        QVERIFY(harness.waitFor([&] { return f.fake.count("POST", "/me/equipment/i1/service-log") == 1; }));
        const FakeRequest sent = f.fake.requests("POST", "/me/equipment/i1/service-log").first();
        QVERIFY2(sent.body.contains(yesterday.toString(Qt::ISODate).toUtf8()), sent.body.constData());
        QVERIFY2(sent.body.contains("Yearly check"), sent.body.constData());
        // In this raw string \n is a backslash and an n, which is how JSON writes the line break
        // between the two typed lines.
        QVERIFY2(sent.body.contains(R"("Filter\nO-rings")"), sent.body.constData());
        navigator.closeAll();
        QVERIFY(harness.waitFor([&] { return *shown.done; }));
    }
};

PELARVINDE_TEST(EquipmentScreenTest)
#include "tst_equipmentscreen.moc"
