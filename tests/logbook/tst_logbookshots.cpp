#include "l10n/uicopy.h"
#include "logbookfixture.h"
#include "qmlharness.h"
#include "shell/globeselection.h"
#include "testregistry.h"

#include <QDir>
#include <QQuickItem>
#include <QTest>

using testing::FakeReply;
using testing::LogbookFixture;
using testing::QmlHarness;

namespace {

// A small logbook with two trips, a category, loose dives and sites.
void fillShotLogbook(LogbookFixture &f) {
    struct Row {
        const char *site;
        const char *country;
        const char *trip;
        const char *category;
        double depth;
        int minutes;
        int sac;
    };
    const Row rows[] = {
        {"Thistlegorm", "EG", "t-eg", "c-wreck", 30.4, 48, 14260},
        {"Ras Mohammed", "EG", "t-eg", nullptr, 24.0, 55, 15100},
        {"Shark Reef", "EG", "t-eg", nullptr, 27.5, 51, 0},
        {"Zeelandbrug", "NL", nullptr, nullptr, 14.2, 62, 0},
        {"Gavershoek", "NL", nullptr, "c-wreck", 18.6, 70, 16300},
        {"Blue Hole", "EG", "t-da", nullptr, 32.0, 41, 0},
        {"Canyon", "EG", "t-da", nullptr, 29.3, 46, 13800},
        {"Vobster Quay", "GB", nullptr, nullptr, 21.0, 38, 0},
    };
    const QDateTime start(QDate(2025, 10, 4), QTime(8, 30), Qt::UTC);
    int n = 1;
    for (const Row &row : rows) {
        QJsonObject dive;
        dive.insert("id", QStringLiteral("s%1").arg(n));
        dive.insert("started_at", start.addSecs(qint64(n) * 5 * 3600).toString(Qt::ISODate));
        dive.insert("number", 120 + n);
        dive.insert("duration_s", row.minutes * 60);
        dive.insert("max_depth_m", row.depth);
        dive.insert("site_name", QString::fromUtf8(row.site));
        dive.insert("site_country_code", QString::fromLatin1(row.country));
        if (row.trip) dive.insert("trip_id", QString::fromLatin1(row.trip));
        if (row.category) dive.insert("category_id", QString::fromLatin1(row.category));
        if (row.sac) dive.insert("sac_ml_min", row.sac);
        if (n == 4) dive.insert("locked", true);
        f.dives.prepend(dive);
        ++n;
    }
    f.fake.route("GET", "/trips",
                 FakeReply::json(200, "{\"items\":[{\"id\":\"t-eg\",\"name\":\"Egypt 2025\"},"
                                      "{\"id\":\"t-da\",\"name\":\"Dahab weekend\"}]}"));
    f.fake.route("GET", "/categories",
                 FakeReply::json(200, "{\"items\":[{\"id\":\"c-wreck\",\"name\":\"Wrecks\"}]}"));
    f.fake.route("GET", "/sites/mine",
                 FakeReply::json(200,
                                 "{\"items\":[{\"id\":\"p1\",\"name\":\"Thistlegorm\",\"region\":\"Red Sea\","
                                 "\"dive_count\":1},{\"id\":\"p2\",\"name\":\"Zeelandbrug\",\"region\":"
                                 "\"Oosterschelde\",\"dive_count\":1}]}"));
}

} // namespace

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
        QmlHarness harness(size, dark);
        QQuickItem *root = harness.load(QStringLiteral("LogbookPage"),
                                        {{QStringLiteral("state"), QVariant::fromValue(state.get())}});
        QVERIFY2(root, qPrintable(harness.error()));
        QVERIFY(harness.waitForShown(QStringLiteral("logbook-dive-s8")));
        QVERIFY(harness.isShown(QStringLiteral("logbook-group-t:t-da-s7")));
        harness.settle();
        const QImage shot = harness.grab();
        QCOMPARE(shot.size(), size * shot.devicePixelRatio());
        const QString folder = qEnvironmentVariable("PELARVINDE_SHOTS_DIR");
        if (!folder.isEmpty()) {
            QDir().mkpath(folder);
            const QString name = QStringLiteral("logbook-%1x%2-%3.png")
                                     .arg(size.width())
                                     .arg(size.height())
                                     .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"));
            QVERIFY(shot.save(QDir(folder).filePath(name)));
            state->setTab(LogbookPageState::sitesTab);
            harness.settle();
            QVERIFY(harness.grab().save(QDir(folder).filePath(QStringLiteral("sites-") + name)));
        }
    }
};

PELARVINDE_TEST(LogbookShotsTest)
#include "tst_logbookshots.moc"
