// A diver's media library from the logbook's media tab, by keyboard: an item opens in the
// media editor, its title changes, the step to the next item asks and saves; then a new
// photo from a file is added through the more sheet and shows in the tab. A video from the
// library shows its length, picture size and time as its container gives them, and plays
// in the editor.
#include "journey.h"
#include "api/httppelarvindeapi.h"
#include "l10n/uicopy.h"
#include "moviefile.h"
#include "taskwait.h"
#include "testpictures.h"
#include "testregistry.h"

#include <QBuffer>
#include <QImage>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

using journeys::Journey;

namespace {

// The editor's size line is checked against these 96 × 60 pixels, so a change here has to be made
// there too.
QByteArray journeyPng(QColor colour) {
    return testing::pngBytes(96, 60, colour);
}

// Reads the title from the service, not from the shell, within the first 200 items. An id that is
// not among them gives nullopt, which a comparison with an expected title fails on.
std::optional<QString> journeyTitleOf(Journey &j, const QString &token, const QString &id) {
    for (const LogbookMedia &m : testing::await(j.api().listLibraryMedia(token, 200)).items)
        if (m.id == id) return m.title;
    return std::nullopt;
}

} // namespace

// Both slots fill the library through the service's API before the shell is launched, so the items
// come to it as if from another device. The shell is then driven by item key and keyboard, and the
// first slot asks the service again to see that changes really arrived. Each slot has its own
// service and account, so the item counts hold whatever ran before.
class MediaLibraryJourney : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void editStepAndAdd() {
        Journey j;
        QVERIFY2(j.startService(), j.why());
        const QString email = QStringLiteral("media.library@example.org");
        const QString token = j.createAccount(email);
        QVERIFY2(!token.isEmpty(), j.why());
        // Stored one after the other: the newest shows first.
        QStringList ids;
        // Gamma goes up first and Alpha last, and each id is put in front, so ids[0] is Alpha,
        // ids[1] Beta and ids[2] Gamma: the same order as the tab's.
        for (const auto &[title, colour] : {std::pair{"Gamma", Qt::darkRed}, std::pair{"Beta", Qt::darkGreen},
                                            std::pair{"Alpha", Qt::darkBlue}}) {
            ids.prepend(testing::await(j.api().uploadLibraryMedia(token, journeyPng(colour), QStringLiteral("image/png"),
                                                                  QStringLiteral("%1.png").arg(QLatin1String(title)),
                                                                  QString::fromLatin1(title)))
                            .id);
            // Keeps the upload times apart; with equal times, which item is newest would be open.
            QTest::qWait(15);
        }
        QVERIFY2(j.launch(QSize(1600, 1000)), j.why());
        QVERIFY2(j.signIn(email), j.why());
        // The count is not checked, as this journey does not depend on how many there are.
        j.acknowledgeMilestones();

        QVERIFY2(j.openLogbook(), j.why());
        QVERIFY2(j.press(QStringLiteral("logbook-tab-media")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("logbook-media-") + ids[0]), j.why());
        QCOMPARE(j.text(QStringLiteral("logbook-media-title-") + ids[0]), QStringLiteral("Alpha"));
        j.shoot(QStringLiteral("media-tab"));

        // The list takes the focus on its first row; Return opens it.
        j.shown(QStringLiteral("logbook-list"))->forceActiveFocus(Qt::TabFocusReason);
        j.key(Qt::Key_Return);
        QVERIFY2(j.waitShown(QStringLiteral("media-editor-") + ids[0]), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("media-editor-picture")), j.why());
        // The title has the focus as soon as the editor opens, so a diver at the keyboard can
        // change it straight away.
        QCOMPARE(j.focusedKey(), QStringLiteral("media-editor-title"));
        QCOMPARE(j.text(QStringLiteral("media-editor-title")), QStringLiteral("Alpha"));
        QVERIFY2(j.text(QStringLiteral("media-editor-exif")).startsWith(QStringLiteral("Size 96 × 60")),
                 qPrintable(j.text(QStringLiteral("media-editor-exif"))));
        j.shoot(QStringLiteral("media-editor"));

        // The field already holds "Alpha", so it is retyped: the result must be exactly "Alpha
        // reef", with nothing left of the old text around it.
        QVERIFY2(j.retype(QStringLiteral("media-editor-title"), QStringLiteral("Alpha reef")), j.why());
        QVERIFY2(j.press(QStringLiteral("media-step-down")), j.why());
        // With a changed title the step must ask first and not move on, or the change would be
        // lost without a word.
        QVERIFY2(j.waitShown(QStringLiteral("media-step-unsaved")), j.why());
        j.shoot(QStringLiteral("media-editor-step-question"));
        QVERIFY2(j.press(QStringLiteral("media-step-save")), j.why());
        // Saving answers the question and also carries out the step that was asked for, so Beta
        // opens with no second press.
        QVERIFY2(j.waitShown(QStringLiteral("media-editor-") + ids[1]), j.why());
        QCOMPARE(j.text(QStringLiteral("media-editor-title")), QStringLiteral("Beta"));
        // Asked without waiting: by the time the next item is shown, the title must already be
        // stored.
        QCOMPARE(journeyTitleOf(j, token, ids[0]), std::optional<QString>(QStringLiteral("Alpha reef")));
        // Back up: the saved title stands in the list the editor steps through.
        QVERIFY2(j.press(QStringLiteral("media-step-up")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("media-editor-") + ids[0]), j.why());
        QCOMPARE(j.text(QStringLiteral("media-editor-title")), QStringLiteral("Alpha reef"));
        j.key(Qt::Key_Escape);
        // Nothing has changed since the save, so Escape closes the editor without a question.
        QVERIFY2(j.waitGone(QStringLiteral("edit-media-page")), j.why());
        // A save while stepping counts: the tab reads its list again.
        QVERIFY2(j.waitFor([&] { return j.text(QStringLiteral("logbook-media-title-") + ids[0]) == QStringLiteral("Alpha reef"); }),
                 j.why());

        // A new photo from a file, through the more sheet.
        QTemporaryDir folder;
        // The folder is deleted with its contents when the slot ends, so the file is there for as
        // long as the shell may read it.
        const QString photo = folder.filePath(QStringLiteral("manta.jpg"));
        // The size differs from the 96 × 60 of the uploads, so the size line below can only
        // describe this photo.
        QImage picture(120, 80, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QVERIFY(picture.save(photo, "JPEG"));
        QVERIFY2(j.openMore(), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("more-new-media")), j.why());
        QVERIFY2(j.press(QStringLiteral("more-new-media")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("new-media-page")), j.why());
        // The page is left to come to rest before its accessibility is checked.
        QVERIFY2(j.waitSteady(QStringLiteral("new-media-page")), j.why());
        QVERIFY2(j.accessible(QStringLiteral("media-library")), j.why());
        // Before a file is picked the facts area holds a prompt, which the photo's size replaces
        // afterwards.
        QCOMPARE(j.text(QStringLiteral("media-editor-exif")), UiCopy::t(QStringLiteral("pickFileForExif")));
        j.platform.fileDialogs.nextOpen << QStringList{photo};
        QVERIFY2(j.press(QStringLiteral("media-editor-pick")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("media-editor-picture")), j.why());
        QVERIFY2(j.text(QStringLiteral("media-editor-exif")).startsWith(QStringLiteral("Size 120 × 80")),
                 qPrintable(j.text(QStringLiteral("media-editor-exif"))));
        QVERIFY2(j.type(QStringLiteral("media-editor-title"), QStringLiteral("Manta")), j.why());
        j.shoot(QStringLiteral("media-editor-new"));
        // The focus is still in the title just typed, and Return there saves the item and closes
        // the page.
        j.key(Qt::Key_Return);
        QVERIFY2(j.waitGone(QStringLiteral("new-media-page")), j.why());
        // The service gives the new item its id, which the test never sees, so the row is found by
        // its title.
        QVERIFY2(j.waitFor([&] {
            for (const QString &key : j.shownKeys(QStringLiteral("logbook-media-title-")))
                if (j.text(key) == QStringLiteral("Manta")) return true;
            return false;
        }),
                 j.why());
        // Three uploads and one new photo make four. A photo sent twice, or a changed title stored
        // as a new item, would make five.
        QCOMPARE(testing::await(j.api().listLibraryMedia(token, 200)).items.size(), 4);

        // A small window: the rows and the editor still fit.
        j.window()->resize(QSize(900, 700));
        QVERIFY2(j.waitShown(QStringLiteral("logbook-media-edit-") + ids[1]), j.why());
        j.shoot(QStringLiteral("media-tab-small"));
        // Opens the item by the row's edit button this time, which must still be within reach in
        // the small window.
        QVERIFY2(j.press(QStringLiteral("logbook-media-edit-") + ids[1]), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("media-editor-picture")), j.why());
        j.shoot(QStringLiteral("media-editor-small"));
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("edit-media-page")), j.why());
    }

    void aVideoShowsItsFactsAndPlays() {
        Journey j;
        QVERIFY2(j.startService(), j.why());
        const QString email = QStringLiteral("media.video@example.org");
        const QString token = j.createAccount(email);
        QVERIFY2(!token.isEmpty(), j.why());
        // A phone's clip held upright, uploaded from another device.
        testing::MovieFile movie = testing::phoneMovie();
        // Replaces the clip's tracks with a single picture track, stored as 1920 × 1080 and marked
        // as turned. The editor must apply the turn and give 1080 × 1920.
        movie.tracks = {testing::MovieTrack{1920, 1080, true, "vide"}};
        const QString id = testing::await(j.api().uploadLibraryMedia(token, testing::movieFile(movie),
                                                                     QStringLiteral("video/mp4"),
                                                                     QStringLiteral("manta.mp4"),
                                                                     QStringLiteral("Manta pass")))
                               .id;
        QVERIFY2(j.launch(QSize(1600, 1000)), j.why());
        QVERIFY2(j.signIn(email), j.why());
        j.acknowledgeMilestones();
        QVERIFY2(j.openLogbook(), j.why());
        QVERIFY2(j.press(QStringLiteral("logbook-tab-media")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("logbook-media-") + id), j.why());
        QVERIFY2(j.press(QStringLiteral("logbook-media-edit-") + id), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("edit-media-page")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("media-editor-video")), j.why());
        // Asked once the video is shown: the icon must not be there in place of the picture.
        QVERIFY(!j.isShown(QStringLiteral("media-editor-video-icon")));
        // The container gives its time in UTC and the editor shows it in local time, so the
        // expected text is worked out in the zone of the machine. One hour ahead of UTC, 09:05
        // reads "Mar 12, 2024 10:05".
        const QString taken = QDateTime(QDate(2024, 3, 12), QTime(9, 5), Qt::UTC)
                                  .toLocalTime()
                                  .toString(QStringLiteral("MMM d, yyyy HH:mm"));
        const QString facts = j.text(QStringLiteral("media-editor-exif"));
        // Fixes the first three lines and their order. Only the start and the end of the text are
        // compared, so other facts may stand between them.
        QVERIFY2(facts.startsWith(QStringLiteral("Taken ") + taken + QStringLiteral("\nSize 1080 × 1920\nDuration 13 s\n")),
                 qPrintable(facts));
        // The wording comes from the shell's own copy, so rewording it there does not break this
        // check.
        QVERIFY2(facts.endsWith(UiCopy::t(QStringLiteral("sourceVideoFile"))), qPrintable(facts));
        j.shoot(QStringLiteral("media-editor-video"));
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("edit-media-page")), j.why());
    }
};

PELARVINDE_TEST(MediaLibraryJourney)
#include "tst_medialibrary.moc"
