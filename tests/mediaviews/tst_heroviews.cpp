/*
 * Checks the collapsing header of a record page and the tile that shows a running upload. The
 * header tests scroll or resize a loaded page and read the resulting heights, fonts and
 * visibility. The tile tests hold an upload open with a gate, so the tile can be observed while
 * busy, and then open the gate and await the upload before the objects it uses go away. The two
 * pure functions for height and openness are tested directly with edge values.
 */
#include "fakeplatform.h"
#include "fakeservice.h"
#include "l10n/uicopy.h"
#include "media/uploadtilestate.h"
#include "offline/mediauploadboard.h"
#include "qmlharness.h"
#include "taskwait.h"
#include "testregistry.h"
#include "widgets/media/mediaviews.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <limits>
#include <qcoro/qcorosignal.h>

using namespace testing;

namespace {

// Stands in for a transfer that lasts until the test opens the gate. The check comes first because
// waiting for a signal that has already been emitted would not end. The gate is held by pointer
// and has to outlive the coroutine.
QCoro::Task<> heldTileUpload(ReplyGate *gate) {
    if (!gate->isOpen()) co_await qCoro(gate, &ReplyGate::opened);
}

// Shared by the two header tests. The 2000 px rectangle gives enough content to scroll the header
// fully shut, the title is too long for its line, and the top label is made of blanks.
const QByteArray heroView =
    "import QtQuick\nimport Pelarvinde\n"
    "CollapsingRecordHeroScroll { objectName: 'hero-scroll'; anchors.fill: parent; heroFraction: 0.6\n"
    " title: 'A very long title of a dive at the northern end of the reef wall, far too long for one line'\n"
    " topLabel: '   '; kindIcon: 'photo'; hasPrevious: true; hasNext: true\n"
    " leadingAction: Component { Rectangle { objectName: 'hero-close'; width: 40; height: 40 } }\n"
    " Rectangle { width: 360; height: 2000; color: 'gray' } }";

} // namespace

class HeroViewsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void openHeights() {
        const double unbounded = std::numeric_limits<double>::infinity();
        // The open height is the available height times the fraction, but at least 56: 700 × 0.6 =
        // 420, while 200 × 0.25 = 50 is raised to 56. An infinite or undefined height gives 168
        // whatever the fraction.
        const QList<std::tuple<double, double, double>> cases{
            {700, 0.6, 420},
            {700, 0.25, 175},
            {200, 0.25, 56},
            {unbounded, 0.6, 168},
            {std::numeric_limits<double>::quiet_NaN(), 0.25, 168}};
        for (const auto &[available, fraction, open] : cases)
            QCOMPARE(heroOpenHeight(available, fraction), open);
        // A header that cannot open never changes.
        QCOMPARE(heroOpenness(0, 56), 0.0);
        // The first argument is how far the page has been scrolled. From 420 down to 56 there are
        // 364 px of collapse, so 500 is beyond the end and stays at 0 instead of turning negative.
        QCOMPARE(heroOpenness(0, 420), 1.0);
        QCOMPARE(heroOpenness(500, 420), 0.0);
    }

    // Scrolls one page through its open, nearly half open and collapsed states by setting
    // contentY, settling after each change so that bindings and layout have caught up before
    // anything is read.
    void theHeroCollapsesIntoTheTitleBar() {
        QmlHarness harness(QSize(360, 700));
        QVERIFY2(harness.loadData(heroView), qPrintable(harness.error()));
        QQuickItem *scroll = harness.root();
        harness.settle();
        // The window is 700 px high and the fraction is 0.6, hence 420.
        QCOMPARE(harness.property(QStringLiteral("record-hero"), "height").toDouble(), 420.0);
        QVERIFY(harness.isShown(QStringLiteral("record-photo-prev")));
        QVERIFY(harness.isShown(QStringLiteral("record-photo-next")));
        QVERIFY(harness.isShown(QStringLiteral("record-photo-fin"))); // no photo: the brand icon
        QVERIFY(harness.isShown(QStringLiteral("hero-close")));
        QVERIFY(!harness.isShown(QStringLiteral("record-hero-location"))); // a blank line shows nothing
        QCOMPARE(harness.property(QStringLiteral("record-hero-title"), "font").value<QFont>().pixelSize(),
                 22);
        QVERIFY(harness.property(QStringLiteral("record-hero-title"), "truncated").toBool());

        // 45 % open hides the arrows; 46 % shows them again. E − 56 is 364 px of collapse.
        scroll->setProperty("contentY", 364 * 0.55);
        harness.settle();
        QVERIFY(!harness.isShown(QStringLiteral("record-photo-prev")));
        QVERIFY(!harness.property(QStringLiteral("record-photo-banner"), "enabled").toBool());
        scroll->setProperty("contentY", 364 * 0.54);
        harness.settle();
        QVERIFY(harness.isShown(QStringLiteral("record-photo-next")));

        // Fully collapsed: the 56 px bar with a 16 px title and the close button.
        scroll->setProperty("contentY", 800);
        harness.settle();
        QCOMPARE(harness.property(QStringLiteral("record-hero"), "height").toDouble(), 56.0);
        QCOMPARE(harness.property(QStringLiteral("record-hero-title"), "font").value<QFont>().pixelSize(),
                 16);
        QVERIFY(harness.isShown(QStringLiteral("hero-close")));
        QCOMPARE(harness.property(QStringLiteral("record-photo-banner"), "opacity").toDouble(), 0.0);
    }

    // The open height follows the frame as the window grows and shrinks.
    void theHeroFollowsTheFramesHeight() {
        QmlHarness harness(QSize(360, 700));
        QVERIFY2(harness.loadData(heroView), qPrintable(harness.error()));
        harness.settle();
        const auto heroHeight = [&] { return harness.property(QStringLiteral("record-hero"), "height").toDouble(); };
        QCOMPARE(heroHeight(), 420.0);
        // 500 × 0.6 = 300, and 80 × 0.6 = 48 is raised to the 56 px minimum. Returning to 700
        // shows that the small window left nothing behind.
        for (const auto &[windowHeight, open] : QList<std::pair<int, double>>{{500, 300.0}, {80, 56.0}, {700, 420.0}}) {
            harness.window()->resize(360, windowHeight);
            // A resize may take effect some time after the call, so the height is waited for and
            // not read at once.
            QVERIFY2(harness.waitFor([&] { return heroHeight() == open; }), qPrintable(QString::number(heroHeight())));
        }
    }

    // Neither hasPrevious nor hasNext is set here, so both arrows have to be absent by default
    // while the icon still fills the empty banner.
    void aBannerWithoutActionsShowsNoArrows() {
        QmlHarness harness(QSize(360, 300));
        QVERIFY(harness.loadData(
            "import QtQuick\nimport Pelarvinde\nRecordPhotoBanner { anchors.fill: parent }"));
        QVERIFY(harness.isShown(QStringLiteral("record-photo-fin")));
        QVERIFY(!harness.isShown(QStringLiteral("record-photo-prev")));
        QVERIFY(!harness.isShown(QStringLiteral("record-photo-next")));
    }

    // Follows one upload from idle to finished: the tile has no width before it, shows a bar and a
    // percentage during it, and hides the bar again afterwards.
    void theUploadTileTakesRoomOnlyWhileUploading() {
        FakePlatform platform;
        UiCopy::bind(QStringLiteral("en"));
        MediaUploadBoard board(MediaUploadTimings{60'000, 10, 10});
        // The tile's state points at the board and the QML at the state. Declared in this order,
        // they are destroyed in reverse, each user before what it uses.
        UploadTileState tile(&board);
        QmlHarness harness(QSize(400, 300));
        QVERIFY2(
            harness.loadData("import QtQuick\nimport Pelarvinde\nItem { property alias upload: t.upload\n"
                             " UploadProgressTile { id: t; objectName: 'tile' } }",
                             {{QStringLiteral("upload"), QVariant::fromValue(&tile)}}),
            qPrintable(harness.error()));
        QCOMPARE(harness.property(QStringLiteral("tile"), "implicitWidth").toDouble(), 0.0);
        QVERIFY(!harness.isShown(QStringLiteral("video-compress-progress")));
        ReplyGate gate;
        // The upload stays unfinished as long as the gate is closed, which keeps the tile on
        // screen for the checks that follow.
        auto upload = board.trackUpload([&gate] { return heldTileUpload(&gate); }, QStringLiteral("a.jpg"));
        QVERIFY(harness.waitForShown(QStringLiteral("video-compress-progress")));
        board.reportPercent(42);
        QVERIFY(harness.waitFor([&] {
            return harness.text(QStringLiteral("media-upload-label")) ==
                   UiCopy::t(QStringLiteral("mediaUploading")) + " 42%";
        }));
        // The file's name was handed to the board, yet with this single upload the tile shows no
        // line for it.
        QVERIFY(!harness.isShown(QStringLiteral("media-upload-file-line")));
        QCOMPARE(harness.property(QStringLiteral("video-compress-progress"), "width").toDouble(), 136.0);
        gate.open();
        // Runs the upload to its end while the gate and the board still exist; the coroutine holds
        // a pointer to the gate.
        await(std::move(upload));
        QVERIFY(harness.waitFor([&] { return !harness.isShown(QStringLiteral("video-compress-progress")); }));
    }

    // The tile's label, which the state words, follows a change of language while it shows.
    void theUploadLabelFollowsTheLanguage_data() {
        // A percent of -1 means that no share is reported at all, so the label is expected to be
        // the bare words with no suffix.
        QTest::addColumn<int>("percent");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("before a share is known") << -1 << QString();
        QTest::newRow("with its share") << 42 << QStringLiteral(" 42%");
    }
    void theUploadLabelFollowsTheLanguage() {
        QFETCH(int, percent);
        QFETCH(QString, suffix);
        FakePlatform platform;
        UiCopy::bind(QStringLiteral("en"));
        MediaUploadBoard board(MediaUploadTimings{60'000, 10, 10});
        UploadTileState tile(&board);
        QmlHarness harness(QSize(400, 300));
        QVERIFY2(harness.loadData("import QtQuick\nimport Pelarvinde\nUploadProgressTile { objectName: 'tile' }",
                                  {{QStringLiteral("upload"), QVariant::fromValue(&tile)}}),
                 qPrintable(harness.error()));
        ReplyGate gate;
        auto upload = board.trackUpload([&gate] { return heldTileUpload(&gate); }, QStringLiteral("a.jpg"));
        QVERIFY(harness.waitForShown(QStringLiteral("media-upload-label")));
        if (percent >= 0) board.reportPercent(percent);
        const auto label = [&] { return harness.text(QStringLiteral("media-upload-label")); };
        QVERIFY(harness.waitFor([&] { return label() == UiCopy::t(QStringLiteral("mediaUploading")) + suffix; }));
        const QString english = label();
        UiCopy::bind(QStringLiteral("nl"));
        const QString dutch = UiCopy::t(QStringLiteral("mediaUploading")) + suffix;
        // If both languages had the same words, the wait below would pass without the label having
        // changed.
        QVERIFY(dutch != english);
        QVERIFY2(harness.waitFor([&] { return label() == dutch; }), qPrintable(label()));
        // The language is bound for the whole process, so going back to English also undoes the
        // change for whatever runs next. The label has to follow this second switch too.
        UiCopy::bind(QStringLiteral("en"));
        QVERIFY(harness.waitFor([&] { return label() != dutch; }));
        gate.open();
        await(std::move(upload));
    }
};

PELARVINDE_TEST(HeroViewsTest)
#include "tst_heroviews.moc"
