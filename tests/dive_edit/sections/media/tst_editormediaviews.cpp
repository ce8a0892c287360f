/*
 * Drives the media, sightings and profile parts of the dive editor through QML windows with key
 * presses, clicks and drops, and checks both what is shown and what the section objects hold. A
 * test builds a SheetFixture, makes a section from its services and loads a small QML wrapper that
 * binds the section to its panel; where the whole editor matters, it loads NewDivePage over a
 * NewDivePageState instead. The fixture comes first, then the section or page state, then the
 * window, so that they are destroyed in the reverse order and nothing is used after it is gone.
 * Much of the work behind the panels is asynchronous, so the checks wait for a result, or for a
 * fixed time when nothing is expected to change.
 */
#include "features/dive_edit/editor/newdivepagestate.h"
#include "features/dive_edit/profile/profilesection.h"
#include "features/dive_edit/sections/media/mediasection.h"
#include "features/dive_edit/sections/sightings/sightingssection.h"
#include "l10n/uicopy.h"
#include "offline/mediauploadboard.h"
#include "qmlharness.h"
#include "sheetfixture.h"
#include "testpictures.h"
#include "testregistry.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QAbstractItemModelTester>
#include <QMimeData>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <qcoro/qcorosignal.h>

using namespace testing;

namespace {

QByteArray viewsPng(QColor colour) {
    return testing::pngBytes(64, 48, colour);
}

// With PELARVINDE_SHOTS set to a folder, each view is also saved there as a picture.
void saveMediaShot(QmlHarness &h, const QString &name) {
    // An unset or empty variable returns before the wait below, so an ordinary run loses no time
    // here. The result of the save is ignored: a picture that cannot be written does not fail the
    // test.
    const QString folder = qEnvironmentVariable("PELARVINDE_SHOTS");
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    QTest::qWait(50);
    h.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// A window size and colour scheme to take a picture in. The suffix ends the file name, so two
// variants with the same suffix would overwrite each other's picture.
struct MediaShotVariant {
    QSize size;
    bool dark;
    QString suffix;
};

const QList<MediaShotVariant> kMediaShotVariants{{QSize(1200, 800), false, QStringLiteral("large-light")},
                                                 {QSize(1200, 800), true, QStringLiteral("large-dark")},
                                                 {QSize(420, 700), false, QStringLiteral("small-light")},
                                                 {QSize(420, 700), true, QStringLiteral("small-dark")}};

// The services hold bare pointers into the fixture and a callback that refers to it, so the
// fixture has to outlive any section built from them. The session is read at each call, so a later
// change to the fixture's session is seen.
DiveEditorServices servicesOf(SheetFixture &f) {
    DiveEditorServices services;
    services.api = f.api.get();
    services.engine = &f.outbox;
    services.session = [&f] { return f.session; };
    return services;
}

// Tabs until the keyed control holds the focus; false when it never does.
bool tabTo(QmlHarness &h, const QString &key) {
    // The focus is checked before the key is pressed, so a control that already has it costs no
    // Tab. The limit of 30 ends the search when the focus goes round without meeting the key, and
    // the check after the loop covers the last press.
    for (int i = 0; i < 30; ++i) {
        if (h.focusedKey() == key) return true;
        h.press(Qt::Key_Tab);
    }
    return h.focusedKey() == key;
}

// The wrapper's section property is filled by the map given to loadData, so the key there has to
// be "section". The panel keeps 16 pixels free on both sides: in a window 420 wide it is 388 wide.
const QByteArray kMediaView =
    "import QtQuick\nimport Pelarvinde\n"
    "Item { property var section\n"
    " DiveMediaPanel { x: 16; y: 16; width: parent.width - 32; media: section } }";
const QByteArray kSightingView =
    "import QtQuick\nimport Pelarvinde\n"
    "Item { property var section\n"
    " DiveSightingsPanel { x: 16; y: 16; width: parent.width - 32; sightings: section } }";
// The import rows and the profile panel are bound to one and the same section, so a change made
// through either shows in both.
const QByteArray kProfileView = "import QtQuick\nimport Pelarvinde\n"
                                "Item { property var section\n"
                                " Column { x: 16; y: 16; width: parent.width - 32; spacing: 12\n"
                                "  DiveImportRows { width: parent.width; profile: section }\n"
                                "  DiveProfilePanel { width: parent.width; profile: section } } }";

// A drag of the files into the middle of the item and a drop there; whether it was taken.
bool dropFilesOnto(QmlHarness &h, const QString &key, const QList<QUrl> &urls) {
    // A missing item gives false, just as a refused drop does, so a test that expects a refusal
    // cannot tell the two apart by this result alone.
    QQuickItem *target = h.find(key);
    if (!target) return false;
    QMimeData data;
    data.setUrls(urls);
    // The events go to the window and not to the item, so the point has to be in scene
    // coordinates; the window itself finds what lies under it.
    const QPoint at = target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
    // The drag has to enter before it moves and move before it drops, since the window works out
    // the receiving item along the way. The data may live on the stack because sendEvent returns
    // after the event has been handled.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(h.window(), &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(h.window(), &move);
    // A refused move ends with a leave event and no drop, so the window is not left in the middle
    // of a drag.
    if (!move.isAccepted()) {
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(h.window(), &leave);
        return false;
    }
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(h.window(), &drop);
    return drop.isAccepted();
}

// The co_return makes this a coroutine although it is never reached. Because of it the exception
// is kept in the task and comes out where the task is awaited; without it the throw would leave at
// the call itself.
QCoro::Task<std::optional<DiveComputerImport>> importSheetThatFails() {
    throw std::runtime_error("no navigator to show the sheet on");
    co_return std::nullopt;
}

// Fails in the same way as the import sheet above: at the await, not at the call.
QCoro::Task<std::optional<PlatformFile>> fileDialogThatFails() {
    throw std::runtime_error("file portal went away");
    co_return std::nullopt;
}

// The picking succeeds and the content is valid JSON, but it has neither a format nor dives, so
// the failure has to come from reading the profile and not from the dialog.
QCoro::Task<std::optional<PlatformFile>> notAProfile() {
    co_return PlatformFile{QStringLiteral("notes.json"), QString(), QByteArray("{\"hello\":1}")};
}

// The smallest useful dive: three samples a minute apart, from the surface to 10 m and back to the
// surface at 120 s.
const QByteArray kShortDump =
    R"({"format":"pelarvinde.libdc/1","dives":[{"samples":[)"
    R"({"time_s":0,"depth_m":0},{"time_s":60,"depth_m":10},{"time_s":120,"depth_m":0}]}]})";

// A profile as an HTML table instead of JSON, with two samples at 0 and 60 s. The second depth has
// a decimal comma, 12,5, so the reader has to cope with that too.
QCoro::Task<std::optional<PlatformFile>> aProfileFile() {
    co_return PlatformFile{
        QStringLiteral("dive.htm"), QString(),
        QByteArray("<html><table><tr><th>Time [sec]</th><th>Depth [m]</th></tr>"
                   "<tr><td>0</td><td>0</td></tr><tr><td>60</td><td>12,5</td></tr></table></html>")};
}

// Sets the direct flag and the dump and leaves the other fields as constructed.
QCoro::Task<std::optional<DiveComputerImport>> aProfileFromTheComputer() {
    DiveComputerImport bare;
    bare.direct = true;
    bare.dump = kShortDump;
    co_return bare;
}

// Stands in for an upload that lasts until the test opens the gate. The gate is asked first
// because a signal sent before the await would be missed and the task would then never finish. The
// gate is not owned and has to outlive the task.
QCoro::Task<> heldPanelUpload(ReplyGate *gate) {
    if (!gate->isOpen()) co_await qCoro(gate, &ReplyGate::opened);
}

} // namespace

// The private slots are the tests; a slot whose name ends in _data supplies the rows for the slot
// with the same name, which then runs once for each row.
class EditorMediaViewsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pickingSevenFilesByKeyboardFillsTheSectionAndClosesTheAddActions() {
        SheetFixture f;
        DiveMediaSection media(servicesOf(f));
        QTemporaryDir dir;
        QStringList paths;
        // One colour for each of the seven files, so the pictures differ in content and not just
        // in name.
        const QList<QColor> colours{Qt::red,     Qt::darkCyan, Qt::yellow, Qt::blue,
                                    Qt::magenta, Qt::green,    Qt::gray};
        for (int i = 0; i < 7; ++i) {
            const QString path = dir.filePath(QStringLiteral("shot%1.png").arg(i + 1));
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(viewsPng(colours[i]));
            out.close();
            paths << path;
        }
        // Set before the key press, as the dialog that Return opens takes its answer from here.
        f.platform.fileDialogs.nextOpen << paths;
        // Attached while the model is still empty, so it watches the adding and the removal
        // further down and reports a wrong model signal as a test failure.
        QAbstractItemModelTester tester(media.tiles(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QmlHarness h;
        QVERIFY2(
            h.loadData(kMediaView, {{QStringLiteral("section"), QVariant::fromValue<QObject *>(&media)}}),
            qPrintable(h.error()));
        QCOMPARE(h.text(QStringLiteral("dive-add-media")), QStringLiteral("0/6"));
        QVERIFY(!h.isShown(QStringLiteral("dive-media-prev")));

        QVERIFY(tabTo(h, QStringLiteral("dive-add-media")));
        h.press(Qt::Key_Return);
        // Seven files were picked and the cap is six, so shot7.png stays out.
        QVERIFY(h.waitFor([&] { return media.total() == 6; }));
        h.settle();
        QCOMPARE(h.text(QStringLiteral("dive-add-media")), QStringLiteral("6/6"));
        QCOMPARE(h.property(QStringLiteral("dive-add-media"), "enabled").toBool(), false);
        QCOMPARE(h.property(QStringLiteral("dive-add-library-media"), "enabled").toBool(), false);
        // The keys count from zero, so pending-5 is the sixth and last tile.
        QVERIFY(h.isShown(QStringLiteral("dive-media-pending-5")));
        QVERIFY(h.isShown(QStringLiteral("dive-media-next")));

        // The arrow keys move the staged tile; Delete removes a pending one.
        QVERIFY(tabTo(h, QStringLiteral("dive-media-strip")));
        // The stage starts at index 0, so two steps to the right bring it to index 2, which is
        // shot3.png.
        h.press(Qt::Key_Right);
        h.press(Qt::Key_Right);
        QCOMPARE(media.heroIndex(), 2);
        // The tiles that stay keep their delegates: the fourth photo's tile moves up.
        const QPointer<QQuickItem> fourth = h.find(QStringLiteral("dive-media-pending-3"));
        // The pointer becomes null when the item is destroyed. It is checked again after the
        // delete, when the same item has to answer to pending-2; a model that reset itself instead
        // of removing one row would build new items and fail there.
        QVERIFY(fourth);
        h.press(Qt::Key_Delete);
        QCOMPARE(media.total(), 5);
        // Without shot3.png the list is shot1, shot2, shot4, shot5, shot6, so index 2 now holds
        // shot4.png.
        QCOMPARE(media.pendingMedia()[2].name, QStringLiteral("shot4.png"));
        h.settle();
        QVERIFY(fourth);
        QCOMPARE(h.find(QStringLiteral("dive-media-pending-2")), fourth.data());
        QCOMPARE(h.property(QStringLiteral("dive-add-media"), "enabled").toBool(), true);
        for (const MediaShotVariant &v : kMediaShotVariants) {
            // A second window on the same section, which still holds five photos; the variants
            // change the window and not the section.
            QmlHarness shot(v.size, v.dark);
            QVERIFY(shot.loadData(kMediaView,
                                  {{QStringLiteral("section"), QVariant::fromValue<QObject *>(&media)}}));
            shot.settle();
            saveMediaShot(shot, QStringLiteral("dive-media-") + v.suffix);
        }
    }

    // The application's board, which the client's uploads report to, reaches the panel's
    // progress tile without the editor handing anything over; a board the editor gives
    // replaces it.
    void theUploadTileShowsBesideTheTilesWhileMediaUpload_data() {
        QTest::addColumn<bool>("editorBoard");
        QTest::newRow("the application's board") << false;
        QTest::newRow("the editor's board") << true;
    }
    void theUploadTileShowsBesideTheTilesWhileMediaUpload() {
        QFETCH(bool, editorBoard);
        SheetFixture f;
        UiCopy::bind(QStringLiteral("en"));
        MediaUploadBoard appBoard(MediaUploadTimings{60'000, 10, 10});
        MediaUploadBoard ownBoard(MediaUploadTimings{60'000, 10, 10});
        installUploadBoard(&appBoard);
        // The installed board is a plain pointer to a local object. The guard is declared after
        // the board and so runs before the board is destroyed, also when a failed check leaves the
        // test early.
        const auto uninstall = qScopeGuard([] { installUploadBoard(nullptr); });
        DiveMediaSection media(servicesOf(f));
        if (editorBoard) media.setUploadBoard(&ownBoard);
        // The upload is reported to the board the panel should be following in this row, so a
        // section that kept to the other one would never show the tile.
        MediaUploadBoard &board = editorBoard ? ownBoard : appBoard;
        QmlHarness h;
        QVERIFY2(
            h.loadData(kMediaView, {{QStringLiteral("section"), QVariant::fromValue<QObject *>(&media)}}),
            qPrintable(h.error()));
        h.settle();
        QVERIFY(!h.isShown(QStringLiteral("video-compress-progress")));
        ReplyGate gate;
        // The upload stops at the closed gate, which keeps the progress tile up for as long as the
        // checks and the picture need.
        auto upload = board.trackUpload([&gate] { return heldPanelUpload(&gate); }, QStringLiteral("a.jpg"));
        QVERIFY(h.waitForShown(QStringLiteral("video-compress-progress")));
        QCOMPARE(h.text(QStringLiteral("media-upload-label")), UiCopy::t(QStringLiteral("mediaUploading")));
        QVERIFY_ACCESSIBLE_NAMES(h.root());
        saveMediaShot(h, QStringLiteral("dive-media-uploading"));
        // The gate has to open before the await, or the upload would never end. The tile may go a
        // moment later than the task, so its disappearance is waited for.
        gate.open();
        await(std::move(upload));
        QVERIFY(h.waitFor([&] { return !h.isShown(QStringLiteral("video-compress-progress")); }));
    }

    // Files dropped on the stage join the pending ones under the same cap as a pick; what
    // does not fit is skipped with the drop's notice, and a read-only dive takes no drop.
    void droppedFilesAreAddedUpToTheCap_data() {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("dropped");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<int>("after");
        QTest::addColumn<bool>("skippedNote");
        QTest::newRow("two into an empty stage") << 0 << 2 << false << 2 << false;
        // Five photos and two dropped files make seven against a cap of six: drop1.png takes the
        // last place, drop2.png is skipped and the notice appears.
        QTest::newRow("two with one place left") << 5 << 2 << false << 6 << true;
        QTest::newRow("one onto a full stage") << 6 << 1 << false << 6 << true;
        QTest::newRow("read-only") << 0 << 2 << true << 0 << false;
    }
    void droppedFilesAreAddedUpToTheCap() {
        QFETCH(int, before);
        QFETCH(int, dropped);
        QFETCH(bool, readOnly);
        QFETCH(int, after);
        QFETCH(bool, skippedNote);
        SheetFixture f;
        DiveMediaSection media(servicesOf(f));
        QList<PickedImageFile> earlier;
        // These photos have identical bytes and differ by name, and the rows count on each of them
        // taking a place of its own.
        for (int i = 0; i < before; ++i)
            earlier << PickedImageFile{viewsPng(Qt::gray), QStringLiteral("old%1.png").arg(i),
                                       QStringLiteral("image/png")};
        media.appendPickedMedia(earlier);
        media.setReadOnly(readOnly);
        QTemporaryDir dir;
        QList<QUrl> urls;
        // There are two colours, so a row may drop at most two files unless this list grows with
        // it.
        const QList<QColor> colours{Qt::red, Qt::darkCyan};
        for (int i = 0; i < dropped; ++i) {
            const QString path = dir.filePath(QStringLiteral("drop%1.png").arg(i + 1));
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(viewsPng(colours[i]));
            out.close();
            urls << QUrl::fromLocalFile(path);
        }
        QmlHarness h;
        QVERIFY2(
            h.loadData(kMediaView, {{QStringLiteral("section"), QVariant::fromValue<QObject *>(&media)}}),
            qPrintable(h.error()));
        h.settle();
        // A full stage still accepts the drop and explains itself with the notice; a read-only
        // dive alone refuses it.
        QCOMPARE(dropFilesOnto(h, QStringLiteral("dive-media-stage-drop"), urls), !readOnly);
        if (after != before) QVERIFY(h.waitFor([&] { return media.total() == after; }));
        // When the count should stay as it was there is nothing to wait for, so a longer pause
        // gives a file added by mistake the time to turn up. After an expected change, a short one
        // is enough to catch one file too many.
        QTest::qWait(readOnly || after == before ? 300 : 50);
        QCOMPARE(media.total(), after);
        if (skippedNote) QVERIFY(h.waitFor([&] { return media.hasNotice(); }));
        QCOMPARE(media.noticeKey(), skippedNote ? QStringLiteral("media-drop-skipped-note") : QString());
        if (skippedNote) {
            QCOMPARE(media.noticeMessage(), UiCopy::t(QStringLiteral("mediaDropSkipped")));
            QVERIFY(h.waitForShown(QStringLiteral("media-drop-skipped-note")));
        }
        QStringList names;
        for (const PendingMedia &item : media.pendingMedia())
            names << item.name;
        // Dropped files go behind those already there, so the first lands at the index equal to
        // the old count: with five before, drop1.png is at index 5.
        if (!readOnly && after > before) QCOMPARE(names.value(before), QStringLiteral("drop1.png"));
        QCOMPARE(h.text(QStringLiteral("dive-add-media")), QStringLiteral("%1/6").arg(after));
    }

    // The wide editor's stage: the add-photo invitation while the dive has nothing, which
    // the keyboard reaches and which picks a photo; then the staged picture; a staged video
    // plays in the video player. A narrow editor has no stage (its banner shows the photo).
    void theWideEditorsStageShowsWhatIsStaged() {
        SheetFixture f;
        NewDivePageState editor(f.editorServices(), NewDivePageOptions{});
        DiveMediaSection *media = editor.media();
        QVERIFY(media);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("reef.png"));
        {
            // The block closes the file, so its bytes are on disk before the dialog's answer is
            // read.
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(viewsPng(Qt::darkCyan));
        }
        f.platform.fileDialogs.nextOpen << QStringList{path};
        {
            // The narrow window has a block of its own and is gone before the wide one loads the
            // same page state.
            QmlHarness narrow(QSize(900, 700));
            QVERIFY2(narrow.load(QStringLiteral("NewDivePage"), {{QStringLiteral("state"), QVariant::fromValue(&editor)}}),
                     qPrintable(narrow.error()));
            narrow.settle();
            QVERIFY(!narrow.isShown(QStringLiteral("dive-stage")));
        }
        QmlHarness h(QSize(1400, 900));
        QVERIFY2(h.load(QStringLiteral("NewDivePage"), {{QStringLiteral("state"), QVariant::fromValue(&editor)}}),
                 qPrintable(h.error()));
        // Laid out once more, as a window that is shown sizes its page again.
        h.settle();
        h.window()->resize(1420, 900);
        QVERIFY(h.waitForShown(QStringLiteral("dive-stage-empty")));
        QCOMPARE(h.text(QStringLiteral("dive-stage-empty-text")), UiCopy::t(QStringLiteral("noPhotoYet")));
        QVERIFY(!h.isShown(QStringLiteral("dive-stage-still")));
        QQuickItem *stage = h.find(QStringLiteral("dive-stage"));
        // Being shown is not enough: a stage squeezed to a thin strip by the second layout would
        // pass the check above and fail here.
        QVERIFY(stage->height() > 200);
        saveMediaShot(h, QStringLiteral("dive-stage-empty"));

        QVERIFY(tabTo(h, QStringLiteral("dive-stage-empty")));
        h.press(Qt::Key_Return);
        QVERIFY(h.waitFor([&] { return media->total() == 1; }));
        QVERIFY(h.waitForShown(QStringLiteral("dive-stage-still")));
        QVERIFY(!h.isShown(QStringLiteral("dive-stage-empty")));
        saveMediaShot(h, QStringLiteral("dive-stage-still"));

        // The bytes are no real film, so this checks that the video view is chosen for the item,
        // not that anything plays.
        media->appendPickedMedia({PickedImageFile{QByteArray("not really a film"), QStringLiteral("clip.mp4"),
                                                  QStringLiteral("video/mp4")}});
        // The picture picked earlier is at index 0, so the clip is at index 1, and the player's
        // key carries the same number.
        media->selectStage(1);
        QVERIFY(h.waitForShown(QStringLiteral("dive-stage-video-pending-1")));
        QVERIFY(!h.isShown(QStringLiteral("dive-stage-still")));
    }

    void aSpeciesIsFoundAndAddedWithTheKeyboardAlone() {
        SheetFixture f;
        // Two results, of which one will be added; the other is there to show that the rest of the
        // list goes away as well. The second has no vernacular name.
        f.fake.route(
            "GET", "/taxa",
            FakeReply::json(200, "{\"items\":[{\"id\":\"t1\",\"scientific_name\":\"Chelonia mydas\","
                                 "\"vernacular_nl\":\"Soepschildpad\"},{\"id\":\"t2\",\"scientific_name\":"
                                 "\"Caretta caretta\"}]}"));
        DiveSightingsSection sightings(servicesOf(f));
        QmlHarness h;
        QVERIFY2(h.loadData(kSightingView,
                            {{QStringLiteral("section"), QVariant::fromValue<QObject *>(&sightings)}}),
                 qPrintable(h.error()));
        QVERIFY(h.type(QStringLiteral("dive-taxon-search"), QStringLiteral("turtle")));
        // Typing alone sends no request; the search starts with Return.
        QCOMPARE(f.fake.count("GET", "/taxa"), 0);
        h.press(Qt::Key_Return);
        QVERIFY(h.waitForShown(QStringLiteral("dive-taxon-hit-t1")));
        QVERIFY(tabTo(h, QStringLiteral("dive-taxon-hit-t1")));
        h.press(Qt::Key_Return);
        QVERIFY(h.waitForShown(QStringLiteral("dive-sighting-t1")));
        // Adding one result closes the list and empties the search field, ready for the next
        // species.
        QVERIFY(!h.isShown(QStringLiteral("dive-taxon-hit-t2")));
        QVERIFY(h.text(QStringLiteral("dive-taxon-search")).isEmpty());
        QVERIFY(h.isShown(QStringLiteral("dive-sighting-photo-t1")));
        for (const MediaShotVariant &v : kMediaShotVariants) {
            QmlHarness shot(v.size, v.dark);
            QVERIFY(shot.loadData(kSightingView,
                                  {{QStringLiteral("section"), QVariant::fromValue<QObject *>(&sightings)}}));
            shot.settle();
            saveMediaShot(shot, QStringLiteral("dive-sightings-") + v.suffix);
        }
    }

    // While a search runs its button says so and takes no second start; a result's info
    // button opens the species' card and adds no sighting.
    void aSearchShowsItRunsAndAResultOpensItsCard() {
        SheetFixture f;
        // The reply is held back so that the busy state lasts long enough to be seen and clicked.
        f.fake.route("GET", "/taxa",
                     FakeReply::json(200, "{\"items\":[{\"id\":\"t1\",\"scientific_name\":\"Chelonia mydas\"}]}")
                         .after(300));
        DiveEditorServices services = servicesOf(f);
        QStringList cards;
        // Stands in for opening the card and records the id, which is how the test sees that the
        // right species was asked for. It has to be set before the section is built from these
        // services.
        services.openTaxon = [&cards](TaxonHit taxon) { cards << taxon.id; };
        DiveSightingsSection sightings(services);
        QmlHarness h;
        QVERIFY2(h.loadData(kSightingView,
                            {{QStringLiteral("section"), QVariant::fromValue<QObject *>(&sightings)}}),
                 qPrintable(h.error()));
        QVERIFY(h.type(QStringLiteral("dive-taxon-search"), QStringLiteral("turtle")));
        QVERIFY(h.click(QStringLiteral("dive-taxon-search-go")));
        QVERIFY(h.waitForShown(QStringLiteral("dive-taxon-search-busy")));
        QVERIFY(!h.isShown(QStringLiteral("dive-taxon-search-go")));
        (void)h.click(QStringLiteral("dive-taxon-search-busy"));
        QVERIFY(h.waitForShown(QStringLiteral("dive-taxon-info-t1")));
        QVERIFY(h.isShown(QStringLiteral("dive-taxon-search-go")));
        // The result of the click on the busy button is ignored on purpose; what counts is that
        // one request went out in the whole test so far.
        QCOMPARE(f.fake.count("GET", "/taxa"), 1);
        QVERIFY(h.click(QStringLiteral("dive-taxon-info-t1")));
        QCOMPARE(cards, QStringList{QStringLiteral("t1")});
        // Looking at the card is not choosing: no sighting is added and the result stays in the
        // list.
        QVERIFY(!h.isShown(QStringLiteral("dive-sighting-t1")));
        QVERIFY(h.isShown(QStringLiteral("dive-taxon-hit-t1")));
        QVERIFY_ACCESSIBLE_NAMES(h.root());
    }

    // An import that stops says why in the editor's footer, and may be tried again.
    void anImportThatStopsSaysWhyInTheFooter_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QString>("shown");
        // An exception from the import sheet or from the file dialog gives the same general
        // message, while a file that was read but holds no profile gets a message of its own.
        QTest::newRow("the computer import cannot open")
            << "dive-computer-import" << true << l10n::t("errorLoginFailed");
        QTest::newRow("the file dialog fails") << "dive-profile-file" << true << l10n::t("errorLoginFailed");
        QTest::newRow("a file that is no profile")
            << "dive-profile-file" << false << l10n::t("errProfileFile");
    }
    void anImportThatStopsSaysWhyInTheFooter() {
        QFETCH(QString, button);
        QFETCH(bool, fails);
        QFETCH(QString, shown);
        SheetFixture f;
        NewDivePageState editor(f.editorServices(), NewDivePageOptions{});
        editor.chooseLogLevel(QStringLiteral("professional"));
        DiveProfileSection &profile = *editor.profile();
        // The hooks are replaced on the section the editor owns, so a failure has to travel from
        // the section through the editor to reach the footer.
        profile.openComputerImport = [] { return importSheetThatFails(); };
        if (fails)
            profile.pickDumpFile = [] { return fileDialogThatFails(); };
        else
            profile.pickDumpFile = [] { return notAProfile(); };
        QmlHarness h(QSize(1280, 1600));
        QVERIFY2(h.load(QStringLiteral("NewDivePage"), {{QStringLiteral("state"), QVariant::fromValue(&editor)}}),
                 qPrintable(h.error()));
        QVERIFY(h.waitForShown(button));
        QVERIFY(!h.isShown(QStringLiteral("dive-save-error")));
        QVERIFY(h.click(button));
        QVERIFY(h.waitForShown(QStringLiteral("dive-save-error")));
        QCOMPARE(h.text(QStringLiteral("dive-save-error")), shown);

        // Tried again and taken: the profile shows, and the old failure is gone.
        profile.openComputerImport = [] { return aProfileFromTheComputer(); };
        // Both hooks now succeed, so the same button works in each row, whether it opens the
        // computer import or the file dialog.
        profile.pickDumpFile = [] { return aProfileFile(); };
        QVERIFY(h.click(button));
        QVERIFY(h.waitForShown(QStringLiteral("dive-profile-chart")));
        QVERIFY(!h.isShown(QStringLiteral("dive-save-error")));
    }

    void theProfileIsDeletedAfterAConfirmationByKeyboard() {
        SheetFixture f;
        DiveProfileSection profile(servicesOf(f));
        DiveEditorContext context;
        context.logLevel = QStringLiteral("professional");
        profile.setContext(context);
        QByteArray dump = "{\"format\":\"pelarvinde.libdc/1\",\"model\":\"Perdix\",\"dives\":[{\"samples\":[";
        // Makes 41 samples, one a minute, over 2400 s. The first and last are set to 0 because the
        // formula alone would give about 6 m there; at i = 20 it gives the deepest point, 6 + 14 =
        // 20 m.
        for (int i = 0; i <= 40; ++i) {
            if (i) dump += ',';
            const double depth = i == 0 || i == 40 ? 0 : 6 + 14 * std::sin(i / 40.0 * 3.14159);
            dump += "{\"time_s\":" + QByteArray::number(i * 60) +
                    ",\"depth_m\":" + QByteArray::number(depth) + "}";
        }
        dump += "]}]}";
        profile.applyProfileOnly(dump, QStringLiteral("Perdix"));
        QVERIFY(profile.hasProfile());
        for (const MediaShotVariant &v : kMediaShotVariants) {
            QmlHarness shot(v.size, v.dark);
            QVERIFY(shot.loadData(kProfileView,
                                  {{QStringLiteral("section"), QVariant::fromValue<QObject *>(&profile)}}));
            shot.settle();
            saveMediaShot(shot, QStringLiteral("dive-profile-") + v.suffix);
        }
        QmlHarness h;
        QVERIFY2(
            h.loadData(kProfileView, {{QStringLiteral("section"), QVariant::fromValue<QObject *>(&profile)}}),
            qPrintable(h.error()));
        QVERIFY(h.isShown(QStringLiteral("dive-profile-chart")));
        QVERIFY(h.isShown(QStringLiteral("dive-profile-file")));
        QVERIFY(h.isShown(QStringLiteral("dive-profile-table")));
        // Asks whether the table has a row with a text at all, not what the text says.
        QCOMPARE(h.property(QStringLiteral("dive-profile-row"), "text").isValid(), true);

        // Delete only opens the question; the profile stays until the yes button, which the
        // keyboard has to reach as well.
        QVERIFY(tabTo(h, QStringLiteral("dive-profile-delete")));
        h.press(Qt::Key_Return);
        QVERIFY(h.waitForShown(QStringLiteral("dive-profile-delete-confirm")));
        saveMediaShot(h, QStringLiteral("dive-profile-delete-confirm"));
        QVERIFY(tabTo(h, QStringLiteral("dive-profile-delete-confirm-yes")));
        h.press(Qt::Key_Return);
        QVERIFY(h.waitFor([&] { return !profile.hasProfile(); }));
        // The dump waiting to be saved has to go too, or a later save could bring back the deleted
        // profile. It was never sent, so the deletion makes no request.
        QVERIFY(!profile.pendingDump());
        QCOMPARE(f.fake.requests().size(), 0);
    }
};

// The moc file is included at the end because the class with Q_OBJECT is defined in this source
// file and not in a header.
PELARVINDE_TEST(EditorMediaViewsTest)
#include "tst_editormediaviews.moc"
