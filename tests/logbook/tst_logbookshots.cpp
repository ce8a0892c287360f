/*
 * Loads the logbook page from a filled fixture at several window sizes and in both themes. Each
 * row waits until a known dive and a known group are shown, checks the accessible names and grabs
 * a picture whose size must fit the window. Writing the pictures to disk is an extra step that
 * also covers the sites tab.
 */
#include "l10n/uicopy.h"
#include "logbookfixture.h"
#include "qmlharness.h"
#include "shell/globeselection.h"
#include "testregistry.h"

#include <QDir>
#include <QJsonArray>
#include <QQuickItem>
#include <QTest>

using testing::FakeReply;
using testing::LogbookFixture;
using testing::fillShotLogbook;
using testing::QmlHarness;

class LogbookShotsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { UiCopy::bind(QStringLiteral("en")); }

    // The page drawn at a large and a small size, light and dark; with
    // PELARVINDE_SHOTS_DIR set the pictures are written there to be looked at.
    void drawsInBothThemesAndSizes_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        QTest::newRow("1600x1000 light") << QSize(1600, 1000) << false;
        QTest::newRow("1600x1000 dark") << QSize(1600, 1000) << true;
        QTest::newRow("900x700 light") << QSize(900, 700) << false;
        QTest::newRow("900x700 dark") << QSize(900, 700) << true;
        QTest::newRow("600x800 light") << QSize(600, 800) << false;
    }
    void drawsInBothThemesAndSizes() {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        LogbookFixture f(0);
        fillShotLogbook(f);
        auto state = f.makeState();
        GlobeSelectionController globe; // lights one dive up
        state->setGlobe(&globe);
        globe.highlightDive(QStringLiteral("s3"), std::nullopt);
        // Declared after the state and the globe, so it is destroyed before them, while the
        // objects the page shows still exist.
        QmlHarness harness(size, dark);
        QQuickItem *root = harness.load(QStringLiteral("LogbookPage"),
                                        {{QStringLiteral("state"), QVariant::fromValue(state.get())}});
        QVERIFY2(root, qPrintable(harness.error()));
        QVERIFY(harness.waitForShown(QStringLiteral("logbook-dive-s8")));
        QVERIFY(harness.isShown(QStringLiteral("logbook-group-t:t-da-s7")));
        harness.settle();
        QVERIFY_ACCESSIBLE_NAMES(root);
        const QImage shot = harness.grab();
        // The grab is in device pixels: a 900x700 window at a ratio of 2 gives 1800x1400.
        QCOMPARE(shot.size(), size * shot.devicePixelRatio());
        const QString folder = qEnvironmentVariable("PELARVINDE_SHOTS_DIR");
        if (!folder.isEmpty()) {
            QDir().mkpath(folder);
            // Size and theme are part of the name, as in logbook-900x700-dark.png, so the rows do
            // not overwrite each other's pictures.
            const QString name = QStringLiteral("logbook-%1x%2-%3.png")
                                     .arg(size.width())
                                     .arg(size.height())
                                     .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"));
            QVERIFY(shot.save(QDir(folder).filePath(name)));
            // The switch changes the page, so it comes after the first picture is saved, and the
            // page settles again before the second grab.
            state->setTab(LogbookPageState::sitesTab);
            harness.settle();
            QVERIFY(harness.grab().save(QDir(folder).filePath(QStringLiteral("sites-") + name)));
        }
    }
};

PELARVINDE_TEST(LogbookShotsTest)
#include "tst_logbookshots.moc"
