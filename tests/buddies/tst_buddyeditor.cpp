// The buddy editor against a fake service, in a window: one buddy per save when the
// portrait fails after the buddy was made, what the save sends, the checks before it, and
// a contact card read in and written out.
#include "../shellsheets/sheettask.h"
#include "buddiesfixture.h"
#include "data/dateformat.h"
#include "features/buddies/editor/buddyeditorstate.h"
#include "l10n/uicopy.h"
#include "taskwait.h"
#include "testpictures.h"
#include "testregistry.h"
#include "widgets/media/mediaviews.h"

#include <QFile>
#include <QQuickItem>
#include <QImage>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QTest>

using testing::BuddiesFixture;
using testing::FakeReply;

namespace {

// Runs the editor for a new buddy and stores what the page returned. Nothing is written until the
// page ends, so a test must wait for page.done before it reads *result. The session comes by value
// because a coroutine keeps its parameters across suspension, where a reference could outlive its
// source; the api pointer is not owned and must last as long as the page.
QCoro::Task<> editorRun(HttpPelarvindeApi *api, Session session, std::shared_ptr<bool> result) {
    *result = co_await showBuddyEditorPage(api, std::move(session));
}

// Opens the page on an existing buddy and drops the returned value, so a test that uses it can
// only learn from page.done that the page has ended. The buddy is moved into the page's call and
// is not usable here afterwards.
QCoro::Task<> editorOf(HttpPelarvindeApi *api, Session session, BuddyFiche buddy) {
    co_await showBuddyEditorPage(api, std::move(session), std::move(buddy));
}

} // namespace

// Each window test builds its own BuddiesFixture, sets the fake replies and dialog answers before
// the page starts, then drives the page by object name as a user would. The page runs as a task,
// so each of these tests ends by closing it and waiting for page.done while the fixture still
// exists. The picker start rule is tested by itself, from a table and with no window.
class BuddyEditorTest : public QObject {
    Q_OBJECT
private slots:
    // A binding that reads a value it cannot use fails only with this warning.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral("TypeError"))); }

    // The buddy is made, its portrait refused: the page stays, and the next save changes
    // that buddy instead of making another.
    void aFailedPortraitLeavesOneBuddy() {
        BuddiesFixture f;
        QVERIFY2(f.hosted, qPrintable(f.harness.error()));
        QTemporaryDir dir;
        const QString photo = dir.filePath(QStringLiteral("kim.png"));
        QImage image(64, 64, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QVERIFY(image.save(photo));
        // Queued before the page opens: the fake dialog hands out this answer when the pick button
        // is pressed, and an empty queue later shows that it was taken.
        f.platform.fileDialogs.nextOpen << QStringList{photo};
        f.fake.route("POST", "/buddies", FakeReply::json(201, R"({"id":"b9","name":"Kim"})"));
        f.fake.route("PATCH", "/buddies/b9", FakeReply::json(200, R"({"id":"b9","name":"Kim de Wit"})"));
        // Both media routes answer 500, so creating the buddy succeeds and storing the portrait
        // does not.
        f.fake.route("POST", "/media/upload", FakeReply::json(500, "{}"));
        f.fake.route("POST", "/media/intents", FakeReply::json(500, "{}"));
        auto result = std::make_shared<bool>(false);
        auto page = testing::startViewTask(editorRun(f.api.get(), f.session, result));
        QVERIFY(f.harness.waitForShown(QStringLiteral("buddy-editor-name")));
        QCOMPARE(f.harness.text(QStringLiteral("buddy-editor-title")), l10n::t("diveNewBuddy"));
        // Saving with no name must fail on the page itself. The error is compared straight after
        // the click with no wait, so it cannot depend on a reply from the service.
        QVERIFY(f.harness.click(QStringLiteral("buddy-editor-save")));
        QCOMPARE(f.harness.text(QStringLiteral("buddy-editor-error")), l10n::t("enterName"));
        QVERIFY(f.harness.type(QStringLiteral("buddy-editor-name"), QStringLiteral("Kim")));
        QVERIFY(f.harness.type(QStringLiteral("buddy-editor-email"), QStringLiteral("kim@")));
        QVERIFY(f.harness.click(QStringLiteral("buddy-editor-save")));
        QCOMPARE(f.harness.text(QStringLiteral("buddy-editor-error")), l10n::t("contactEmailInvalid"));
        QVERIFY(f.harness.type(QStringLiteral("buddy-editor-email"), QStringLiteral("example.org")));
        QVERIFY(f.harness.click(QStringLiteral("buddy-editor-avatar-pick")));
        QVERIFY(f.harness.waitFor([&] { return f.platform.fileDialogs.nextOpen.isEmpty(); }));
        // Comes after the wait for the empty queue: save was already usable before the pick, so on
        // its own this condition could pass before the dialog had even been asked.
        QVERIFY(f.harness.waitFor([&] { return f.harness.property(QStringLiteral("buddy-editor-save"), "enabled").toBool(); }));
        QVERIFY(f.harness.click(QStringLiteral("buddy-editor-save")));
        // Waits for the error as well as the request, because the creation is counted before the
        // portrait has had time to fail.
        QVERIFY(f.harness.waitFor([&] { return f.fake.count("POST", "/buddies") == 1 && !f.harness.text(QStringLiteral("buddy-editor-error")).isEmpty(); }));
        // The title has changed from new to edit, which shows that the page now holds the buddy it
        // made.
        QCOMPARE(f.harness.text(QStringLiteral("buddy-editor-title")), l10n::t("editBuddy"));
        QVERIFY(f.harness.type(QStringLiteral("buddy-editor-name"), QStringLiteral(" de Wit")));
        QVERIFY(f.harness.click(QStringLiteral("buddy-editor-save")));
        QVERIFY(f.harness.waitFor([&] { return f.fake.count("PATCH", "/buddies/b9") == 1; }));
        // Counted after the PATCH has gone out, so a second creation by the second save would show
        // here as 2.
        QCOMPARE(f.fake.count("POST", "/buddies"), 1);
        const QString sent = QString::fromUtf8(f.fake.requests("POST", "/buddies").first().body);
        QVERIFY2(sent.contains(QStringLiteral("\"email\":\"kim@example.org\"")), qPrintable(sent));
        // The page must still be open at this point, since the Escape below is what is meant to
        // end it.
        QVERIFY(!*page.done);
        f.harness.press(Qt::Key_Escape);
        QVERIFY(f.harness.waitFor([&] { return *page.done; }));
        // Leaving with Escape gives false, even though a buddy was created along the way.
        QVERIFY(!*result);
    }

    // The buddy's own portrait opens enlarged from its larger picture, not from the small
    // one in the row; a portrait picked in the page opens as it was picked.
    void thePortraitOpensLarge() {
        BuddiesFixture f;
        QVERIFY2(f.hosted, qPrintable(f.harness.error()));
        // Declared after f and therefore destroyed before it, which matters because the first
        // function reads f through a reference.
        MediaViewsContextScope media(MediaViewsContext{[&f] { return f.api.get(); }, [] { return QStringLiteral("tok"); }});
        // Three widths tell the pictures apart: 40 for the one the service holds, 8 for the small
        // one kept in the buddy, 20 for the file picked later.
        f.fake.route("GET", "/media/m5/content", FakeReply::text(200, testing::pngBytes(40, 30), "image/png"));
        QTemporaryDir dir;
        const QString photo = dir.filePath(QStringLiteral("new.png"));
        QVERIFY(QImage::fromData(testing::pngBytes(20, 20)).save(photo));
        BuddyFiche kim;
        kim.id = QStringLiteral("b5");
        kim.name = QStringLiteral("Kim");
        kim.avatarMediaId = QStringLiteral("m5");
        kim.avatarBytes = testing::pngBytes(8, 8);
        auto page = testing::startViewTask(editorOf(f.api.get(), f.session, kim));
        QVERIFY(f.harness.waitForShown(QStringLiteral("buddy-editor-avatar")));
        // Opens the portrait, reads its width and closes it again. The width is awaited because
        // the viewer can appear before its picture has loaded, and it is read before closing
        // because the item then goes away. The last wait lets the old viewer vanish, so that a
        // second call cannot measure the earlier picture.
        const auto opensAt = [&](int width) {
            if (!f.harness.click(QStringLiteral("buddy-editor-avatar"))) return false;
            const bool shown = f.harness.waitFor([&] {
                return f.harness.isShown(QStringLiteral("site-photo-viewer-image")) &&
                       f.harness.property(QStringLiteral("site-photo-viewer-image"), "implicitWidth").toInt() > 0;
            });
            const int seen = f.harness.property(QStringLiteral("site-photo-viewer-image"), "implicitWidth").toInt();
            if (!shown || !f.harness.click(QStringLiteral("site-photo-viewer-close"))) return false;
            if (!f.harness.waitFor([&] { return !f.harness.find(QStringLiteral("site-photo-viewer-image")); }))
                return false;
            return seen == width;
        };
        // A width of 8 here would mean the row's small picture had been enlarged instead of m5
        // being fetched.
        QVERIFY(opensAt(40));
        f.platform.fileDialogs.nextOpen << QStringList{photo};
        QVERIFY(f.harness.click(QStringLiteral("buddy-editor-avatar-pick")));
        QVERIFY(f.harness.waitFor([&] { return f.platform.fileDialogs.nextOpen.isEmpty(); }));
        // An empty mediaId shows that the picked file has replaced m5 in the row; opening the
        // portrait sooner could still show the stored picture.
        QVERIFY(f.harness.waitFor([&] {
            return f.harness.property(QStringLiteral("buddy-editor-avatar"), "mediaId").toString().isEmpty();
        }));
        QVERIFY(opensAt(20));
        f.harness.press(Qt::Key_Escape);
        QVERIFY(f.harness.waitFor([&] { return *page.done; }));
    }

    // A portrait dialog that cannot be shown says so in the failure line, and the page
    // stays ready to save.
    void aPortraitDialogThatFailsSaysSo() {
        BuddiesFixture f;
        QVERIFY2(f.hosted, qPrintable(f.harness.error()));
        f.platform.fileDialogs.failOpen = true;
        auto result = std::make_shared<bool>(false);
        auto page = testing::startViewTask(editorRun(f.api.get(), f.session, result));
        QVERIFY(f.harness.waitForShown(QStringLiteral("buddy-editor-name")));
        QVERIFY(f.harness.type(QStringLiteral("buddy-editor-name"), QStringLiteral("Kim")));
        QVERIFY(f.harness.click(QStringLiteral("buddy-editor-avatar-pick")));
        QVERIFY(f.harness.waitFor([&] {
            return f.harness.text(QStringLiteral("buddy-editor-error")) == l10n::t("errorLoginFailed");
        }));
        // Both buttons must work again after the failure; a busy state left set by the pick would
        // lock the user out of saving or trying again.
        QVERIFY(f.harness.property(QStringLiteral("buddy-editor-save"), "enabled").toBool());
        QVERIFY(f.harness.property(QStringLiteral("buddy-editor-avatar-pick"), "enabled").toBool());
        f.harness.press(Qt::Key_Escape);
        QVERIFY(f.harness.waitFor([&] { return *page.done; }));
    }

    // A card read in fills what it holds and keeps the rest; the card written out holds
    // what the page shows, in a file of its own.
    void aContactCardInAndOut() {
        BuddiesFixture f;
        QVERIFY2(f.hosted, qPrintable(f.harness.error()));
        QTemporaryDir dir;
        const QString in = dir.filePath(QStringLiteral("in.vcf"));
        QFile file(in);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Two cards in one file make the page ask which one to take. The address parts are split
        // by semicolons: two empty, then street, city, two empty and the country, here in small
        // letters to be compared with the written card.
        file.write("BEGIN:VCARD\nFN:Zoë Ångström\nADR:;;Kade 1;Malmö;;;se\nEND:VCARD\n"
                   "BEGIN:VCARD\nFN:Second\nEND:VCARD\n");
        file.close();
        f.platform.fileDialogs.nextOpen << QStringList{in};
        const QString out = dir.filePath(QStringLiteral("out.vcf"));
        f.platform.fileDialogs.nextSave << out;
        auto result = std::make_shared<bool>(false);
        auto page = testing::startViewTask(editorRun(f.api.get(), f.session, result));
        QVERIFY(f.harness.waitForShown(QStringLiteral("buddy-editor-name")));
        // Typed before the import and absent from the card, so it must still be there afterwards.
        QVERIFY(f.harness.type(QStringLiteral("buddy-editor-professional-agency"), QStringLiteral("SSI")));
        QVERIFY(f.harness.click(QStringLiteral("buddy-editor-icard-import")));
        QVERIFY(f.harness.waitForShown(QStringLiteral("buddy-icard-from-file")));
        QVERIFY(f.harness.click(QStringLiteral("buddy-icard-from-file")));
        QVERIFY(f.harness.waitForShown(QStringLiteral("buddy-icard-pick-0")));
        QVERIFY(f.harness.click(QStringLiteral("buddy-icard-pick-0")));
        QVERIFY(f.harness.waitFor([&] { return f.harness.text(QStringLiteral("buddy-editor-name")) == QStringLiteral("Zoë Ångström"); }));
        QCOMPARE(f.harness.text(QStringLiteral("buddy-editor-city")), QStringLiteral("Malmö"));
        QCOMPARE(f.harness.text(QStringLiteral("buddy-editor-professional-agency")), QStringLiteral("SSI"));
        // The card gives only the code "se" and the page shows a text for it, so this checks just
        // that something is shown; the code itself is checked in the written card.
        QVERIFY(!f.harness.text(QStringLiteral("buddy-editor-country")).isEmpty());
        // Nothing has been saved at this point, so the card is built from the fields on the page
        // and not from a stored buddy.
        QVERIFY(f.harness.click(QStringLiteral("buddy-editor-icard-export")));
        QVERIFY(f.harness.waitFor([&] { return QFile::exists(out); }));
        QCOMPARE(f.platform.fileDialogs.saveAsked.last().suggestedName, QStringLiteral("Zoë Ångström.vcf"));
        QFile written(out);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QByteArray bytes = written.readAll();
        // Compared as bytes: the city in UTF-8, where ö is C3 B6, the country raised from "se" to
        // "SE", a home type added, and the line ended by CR LF although the card read in used LF
        // alone.
        QVERIFY2(bytes.contains("ADR;TYPE=HOME:;;Kade 1;Malm\xC3\xB6;;;SE\r\n"), bytes.constData());
        f.harness.press(Qt::Key_Escape);
        QVERIFY(f.harness.waitFor([&] { return *page.done; }));
    }

    // The birthday is picked: it opens thirty years back, offers nothing after today,
    // takes a typed day, and is sent with the save; Escape keeps it, the clear button
    // takes it away.
    void aBirthdayIsPicked() {
        BuddiesFixture f;
        QVERIFY2(f.hosted, qPrintable(f.harness.error()));
        f.fake.route("POST", "/buddies", FakeReply::json(201, R"({"id":"b9","name":"Kim"})"));
        auto result = std::make_shared<bool>(false);
        auto page = testing::startViewTask(editorRun(f.api.get(), f.session, result));
        QVERIFY(f.harness.waitForShown(QStringLiteral("buddy-editor-name")));
        QVERIFY(f.harness.type(QStringLiteral("buddy-editor-name"), QStringLiteral("Kim")));
        QCOMPARE(f.harness.text(QStringLiteral("buddy-editor-birthday-value")), l10n::t("notSpecified"));
        QVERIFY(!f.harness.isShown(QStringLiteral("buddy-editor-birthday-clear")));
        // Read once, so that the default day, the item names built from it and the day after today
        // all start from the same date.
        const QDate today = QDate::currentDate();
        // The row lies below the window's fold: the keyboard reaches it, and the form
        // scrolls it into view.
        const auto press = [&](const char *key) {
            f.harness.find(QString::fromLatin1(key))->forceActiveFocus(Qt::TabFocusReason);
            f.harness.press(Qt::Key_Space);
        };
        QQuickItem *row = f.harness.find(QStringLiteral("buddy-editor-birthday"));
        QQuickItem *list = f.harness.find(QStringLiteral("buddy-editor-list"));
        row->forceActiveFocus(Qt::TabFocusReason);
        // The row's place is measured in the list's own coordinates, so it changes as the form
        // scrolls. The row counts as visible only when it fits whole: in a list 600 high, a row 48
        // high may start at 552 but not at 553.
        QVERIFY(f.harness.waitFor([&] {
            const double top = row->mapToItem(list, QPointF(0, 0)).y();
            return top >= 0 && top + row->height() <= list->height();
        }));
        press("buddy-editor-birthday");
        QVERIFY(f.harness.waitForShown(QStringLiteral("buddy-editor-birthday-days")));
        // Day items are named by their ISO date: with today at 2026-03-05 this ends in
        // "day-1996-03-05".
        const QString thirtyBack = QStringLiteral("buddy-editor-birthday-day-") + today.addYears(-30).toString(Qt::ISODate);
        QVERIFY(f.harness.property(thirtyBack, "cursor").toBool());
        // Enter takes that day; the clear button takes it away again.
        f.harness.press(Qt::Key_Return);
        QVERIFY(f.harness.waitForShown(QStringLiteral("buddy-editor-birthday-clear")));
        // Noon stays clear of midnight, where a shift of time zone could turn the day into its
        // neighbour.
        QCOMPARE(f.harness.text(QStringLiteral("buddy-editor-birthday-value")),
                 formatDate(QDateTime(today.addYears(-30), QTime(12, 0))));
        press("buddy-editor-birthday-clear");
        QCOMPARE(f.harness.text(QStringLiteral("buddy-editor-birthday-value")), l10n::t("notSpecified"));
        press("buddy-editor-birthday");
        QVERIFY(f.harness.waitForShown(thirtyBack));
        // After clearing, the picker starts thirty years back again, as it does for a buddy with
        // no birthday.
        QVERIFY(f.harness.property(thirtyBack, "cursor").toBool());
        // Selects the whole field first so that the new day replaces the old text; typing alone
        // would add to it. Returns whether the typing worked, and the caller checks whether the
        // day was accepted.
        const auto typeDay = [&](const QDate &day) {
            f.harness.find(QStringLiteral("buddy-editor-birthday-date"))->forceActiveFocus();
            f.harness.press(Qt::Key_A, Qt::ControlModifier);
            return f.harness.type(QStringLiteral("buddy-editor-birthday-date"), day.toString(Qt::ISODate));
        };
        // Tomorrow is the first day past the upper limit: the error shows and the picker's save is
        // off.
        QVERIFY(typeDay(today.addDays(1)));
        QVERIFY(f.harness.isShown(QStringLiteral("buddy-editor-birthday-date-error")));
        QVERIFY(!f.harness.find(QStringLiteral("buddy-editor-birthday-save"))->isEnabled());
        // The two sides of the lower limit: 1919-12-31 is refused, and 1920-01-01, one day later,
        // is accepted.
        QVERIFY(typeDay(QDate(1919, 12, 31)));
        QVERIFY(f.harness.isShown(QStringLiteral("buddy-editor-birthday-date-error")));
        QVERIFY(typeDay(QDate(1920, 1, 1)));
        QVERIFY(!f.harness.isShown(QStringLiteral("buddy-editor-birthday-date-error")));
        // At 1920-01-01 nothing earlier can be chosen, so the button for going back is off.
        QVERIFY(!f.harness.find(QStringLiteral("buddy-editor-birthday-previous"))->isEnabled());
        f.harness.press(Qt::Key_Return);
        QVERIFY(f.harness.waitFor([&] { return !f.harness.isShown(QStringLiteral("buddy-editor-birthday-days")); }));
        const QString shown = formatDate(QDateTime(QDate(1920, 1, 1), QTime(12, 0)));
        QCOMPARE(f.harness.text(QStringLiteral("buddy-editor-birthday-value")), shown);
        // Opened again on the birthday; Escape leaves it.
        press("buddy-editor-birthday");
        QVERIFY(f.harness.waitForShown(QStringLiteral("buddy-editor-birthday-day-1920-01-01")));
        QVERIFY(f.harness.property(QStringLiteral("buddy-editor-birthday-day-1920-01-01"), "cursor").toBool());
        // Moves the cursor off the birthday before leaving, so the unchanged value below proves
        // that Escape drops the move and not merely that nothing had changed.
        f.harness.press(Qt::Key_Right);
        f.harness.press(Qt::Key_Escape);
        QVERIFY(f.harness.waitFor([&] { return !f.harness.isShown(QStringLiteral("buddy-editor-birthday-days")); }));
        QCOMPARE(f.harness.text(QStringLiteral("buddy-editor-birthday-value")), shown);
        // That Escape closed only the picker; the editor under it must stay open.
        QVERIFY(f.harness.isShown(QStringLiteral("buddy-editor-page")));
        QVERIFY(f.harness.click(QStringLiteral("buddy-editor-save")));
        // With no portrait to store, a successful creation closes the page by itself, and the
        // result is true.
        QVERIFY(f.harness.waitFor([&] { return *page.done; }));
        QVERIFY(*result);
        const QString sent = QString::fromUtf8(f.fake.requests("POST", "/buddies").first().body);
        QVERIFY2(sent.contains(QStringLiteral("\"birthday\":\"1920-01-01\"")), qPrintable(sent));
    }

    // Each row gives today, the birthday held, and the day the picker should open on. An invalid
    // QDate() stands for no birthday.
    void birthdayPickerStart_data() {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("birthday");
        QTest::addColumn<QDate>("start");
        QTest::newRow("thirty years back") << QDate(2026, 3, 5) << QDate() << QDate(1996, 3, 5);
        // Thirty years before 2024-02-29 falls in 1994, which has no 29 February, so the start is
        // the 28th.
        QTest::newRow("29 February") << QDate(2024, 2, 29) << QDate() << QDate(1994, 2, 28);
        // A birthday outside the range moves to the nearer end, here 1920-01-01; the next row does
        // the same at the upper end, which is today.
        QTest::newRow("before 1920") << QDate(2026, 1, 1) << QDate(1901, 6, 1) << QDate(1920, 1, 1);
        QTest::newRow("after today") << QDate(2026, 1, 1) << QDate(2030, 6, 1) << QDate(2026, 1, 1);
        QTest::newRow("kept") << QDate(2026, 1, 1) << QDate(1980, 5, 17) << QDate(1980, 5, 17);
    }
    void birthdayPickerStart() {
        QFETCH(QDate, today);
        QFETCH(QDate, birthday);
        QFETCH(QDate, start);
        // Turns the table's invalid date into an empty optional, the form in which the function
        // takes a missing birthday.
        const std::optional<QDate> current = birthday.isValid() ? std::optional<QDate>(birthday) : std::nullopt;
        // Today is passed in and not read from the clock, so the fixed dates in the table hold on
        // whatever day the test runs.
        QCOMPARE(BuddyEditorState::birthdayPickerStart(today, current), start);
    }
};

PELARVINDE_TEST(BuddyEditorTest)
#include "tst_buddyeditor.moc"
