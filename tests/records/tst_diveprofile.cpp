#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "api/records/diveprofile.h"
#include "testregistry.h"

class DiveProfileTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void defaults() {
        const DiveProfile p = DiveProfile::fromJson(Json::object());
        QCOMPARE(p.diveId, QString());
        QVERIFY(p.events.isEmpty() && p.points.isEmpty());
        QCOMPARE(p.sampleCount, 0);
        QVERIFY(!p.downsampled && !p.computerId && !p.label);
        QCOMPARE(p.position, 0);
    }

    void readsPointsAndEvents() {
        const DiveProfile p = DiveProfile::fromJson(Json::parse(R"({"dive_id": "d1", "computer_id": "c1",
            "sample_count": 3, "downsampled": true, "label": "Perdix", "position": 1,
            "points": [{"t": 0, "d": 0}, "x", {"t": 10, "d": 18, "c": 24.5, "p": 200}, {"t": 20}],
            "events": [{"t": 5, "name": "ascent"}, 7, {"t": 9, "type": "warning"}]})"));
        QCOMPARE(p.points.size(), 3);
        QCOMPARE(p.points[1].depthM, 18.0);
        QCOMPARE(*p.points[1].tempC, 24.5);
        QCOMPARE(*p.points[1].pressureBar, 200.0);
        QCOMPARE(p.points[2].depthM, 0.0); // no "d" is the surface
        QVERIFY(!p.points[2].tempC);
        QCOMPARE(p.events.size(), 2);
        QCOMPARE(p.events[0].type, QStringLiteral("info"));
        QCOMPARE(*p.events[0].name, QStringLiteral("ascent"));
        QCOMPARE(p.events[1].type, QStringLiteral("warning"));
    }

    void refusals_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("point time 12.5") << QByteArray(R"({"points": [{"t": 12.5}]})");
        QTest::newRow("point time 12.0") << QByteArray(R"({"points": [{"t": 12.0}]})");
        QTest::newRow("point depth as text") << QByteArray(R"({"points": [{"d": "18"}]})");
        QTest::newRow("event time as text") << QByteArray(R"({"events": [{"t": "5"}]})");
        QTest::newRow("sample count 3.0") << QByteArray(R"({"sample_count": 3.0})");
        QTest::newRow("points as object") << QByteArray(R"({"points": {}})");
        QTest::newRow("dive id as number") << QByteArray(R"({"dive_id": 4})");
    }
    void refusals() {
        QFETCH(QByteArray, text);
        QVERIFY_THROWS_EXCEPTION(JsonReadError, DiveProfile::fromJson(Json::parse(text.toStdString())));
    }

    void pointsWriteTheirOwnKeys() {
        DiveProfilePoint p;
        p.t = 10;
        p.depthM = 18;
        QCOMPARE(QByteArray::fromStdString(p.toJson().dump()), QByteArray(R"({"t":10,"d":18.0})"));
        p.tempC = 24.5;
        p.pressureBar = 200;
        QCOMPARE(QByteArray::fromStdString(p.toJson().dump()),
                 QByteArray(R"({"t":10,"d":18.0,"c":24.5,"p":200.0})"));
        QCOMPARE(DiveProfilePoint::fromJson(p.toJson()), p);
    }

    void copyWithEditedPoints() {
        const DiveProfile p = DiveProfile::fromJson(Json::parse(R"({"dive_id": "d1", "computer_id": "c1",
            "sample_count": 4000, "downsampled": true, "label": "Perdix", "position": 2,
            "events": [{"t": 5}]})"));
        QList<DiveProfilePoint> edited(250);
        for (int i = 0; i < edited.size(); ++i)
            edited[i].t = i * 10;
        const DiveProfile copy = p.copyWith(edited);
        QCOMPARE(copy.sampleCount, 250);
        QVERIFY(copy.downsampled);
        QCOMPARE(copy.points, edited);
        QCOMPARE(copy.events, p.events);
        QCOMPARE(copy.diveId, p.diveId);
        QCOMPARE(copy.computerId, p.computerId);
        QCOMPARE(copy.label, p.label);
        QCOMPARE(copy.position, 2);
    }
};

PELARVINDE_TEST(DiveProfileTest)
#include "tst_diveprofile.moc"
