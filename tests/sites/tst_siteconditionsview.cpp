// The site's conditions card on the screen: the now cell, every forecast day and every
// hour draw the picture of their weather, one of the set's own, with a picture for each
// kind of weather; the sea's cells draw theirs.
#include "api/records/siteconditions.h"
#include "features/sites/page/siteconditionscardstate.h"
#include "qmlharness.h"
#include "testregistry.h"

#include <QQuickItem>
#include <QSet>
#include <QTest>
#include <nlohmann/json.hpp>

using testing::QmlHarness;

namespace {

// What the keyed icon draws: its name when the icon set has strokes for it, else empty.
QString drawnGlyph(QmlHarness &harness, const QString &key) {
    QQuickItem *icon = harness.find(key);
    if (!icon || !harness.isShown(key)) return {};
    const QString name = icon->property("name").toString();
    return icon->property("strokes").toMap().contains(name) ? name : QString();
}

} // namespace

class SiteConditionsViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyCellDayAndHourDrawsItsWeather() {
        // One forecast day and one hour per kind of weather, an unlisted code and none.
        const QList<std::optional<int>> codes{0, 2, 3, 45, 55, 63, 75, 95, 58, std::nullopt};
        nlohmann::ordered_json forecast = nlohmann::ordered_json::array();
        nlohmann::ordered_json hourly = nlohmann::ordered_json::array();
        for (int i = 0; i < codes.size(); ++i) {
            nlohmann::ordered_json day{{"date", QStringLiteral("2025-07-%1").arg(i + 1, 2, 10, QLatin1Char('0')).toStdString()},
                                       {"wave_height_m", 0.4}};
            nlohmann::ordered_json hour{{"time", QStringLiteral("2025-07-01T%1:00").arg(i, 2, 10, QLatin1Char('0')).toStdString()},
                                        {"air_celsius", 20}};
            if (codes[i]) {
                day["weather_code"] = *codes[i];
                hour["weather_code"] = *codes[i];
            }
            forecast.push_back(day);
            hourly.push_back(hour);
        }
        const nlohmann::ordered_json json{{"weather_code", 61},     {"wave_height_m", 0.8}, {"wind_kmh", 14},
                                          {"surface_celsius", 18.5}, {"current_kn", 0.6},    {"current_dir_deg", 90},
                                          {"forecast", forecast},    {"hourly", hourly}};
        SiteConditionsCardState card;
        card.setConditions(SiteConditions::fromJson(json), false, false);
        QmlHarness harness(QSize(900, 1400));
        QVERIFY2(harness.load(QStringLiteral("SiteConditionsCard"), {{QStringLiteral("card"), QVariant::fromValue(&card)}}),
                 qPrintable(harness.error()));
        harness.settle();

        // The now row: the weather, the waves, the wind, the water and the current's arrow.
        QStringList now;
        for (int i = 0; i < 5; ++i) {
            const QString glyph = drawnGlyph(harness, QStringLiteral("site-detail-conditions-now-icon-%1").arg(i));
            QVERIFY2(!glyph.isEmpty(), qPrintable(QStringLiteral("now cell %1 draws no icon").arg(i)));
            now << glyph;
        }
        QCOMPARE(QSet<QString>(now.begin(), now.end()).size(), 5);

        // Each kind of weather has a picture of its own; an unlisted code and none share one.
        const auto strokesOf = [&](const QString &key) {
            QQuickItem *icon = harness.find(key);
            return icon ? icon->property("strokes").toMap().value(icon->property("name").toString()).toString() : QString();
        };
        QSet<QString> dayPictures;
        for (int i = 0; i < codes.size(); ++i) {
            const QString date = QStringLiteral("2025-07-%1").arg(i + 1, 2, 10, QLatin1Char('0'));
            const QString dayKey = QStringLiteral("site-detail-conditions-day-icon-") + date;
            const QString hourKey = QStringLiteral("site-detail-conditions-hour-icon-%1").arg(i);
            QVERIFY2(!drawnGlyph(harness, dayKey).isEmpty(), qPrintable(dayKey));
            QVERIFY2(!drawnGlyph(harness, hourKey).isEmpty(), qPrintable(hourKey));
            QCOMPARE(drawnGlyph(harness, hourKey), drawnGlyph(harness, dayKey));
            dayPictures.insert(strokesOf(dayKey));
        }
        QCOMPARE(dayPictures.size(), 9);
        QCOMPARE(drawnGlyph(harness, QStringLiteral("site-detail-conditions-day-icon-2025-07-09")),
                 drawnGlyph(harness, QStringLiteral("site-detail-conditions-day-icon-2025-07-10")));
        // The now cell's weather is the rain of its code, as the day of code 63 draws it.
        QCOMPARE(now.first(), drawnGlyph(harness, QStringLiteral("site-detail-conditions-day-icon-2025-07-06")));
    }
};

PELARVINDE_TEST(SiteConditionsViewTest)
#include "tst_siteconditionsview.moc"
