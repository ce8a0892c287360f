#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "api/records/diveschool.h"
#include "fakeplatform.h"
#include "l10n/uicopy.h"
#include "testregistry.h"

class DiveSchoolTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void defaultsFromIdAlone() {
        const DiveSchool s = DiveSchool::fromJson(Json::parse(R"({"id": "op1"})"));
        QCOMPARE(s.id, QStringLiteral("op1"));
        QCOMPARE(s.name, QString());
        QCOMPARE(s.diveCount, 0);
        QVERIFY(!s.city && !s.rating && !s.lastPriceAmount && !s.lastPriceCurrency);
    }

    void readsEveryField() {
        const DiveSchool s = DiveSchool::fromJson(Json::parse(R"({"id": "op1", "name": "Blue Reef",
            "city": "Dahab", "country": "EG", "rating": 4, "shop_url": "shop.html", "last_price_amount": 45,
            "last_price_currency": "EUR", "dive_count": 12, "latitude": "28.5", "longitude": 34.5,
            "opening_hours": "8-18", "directory": {"primary_id": 77, "sources": [{"provider": "osm", "id": 3}, 1],
            "attribution": "OSM", "fetched_at": "not a date"}})"));
        QCOMPARE(s.name, QStringLiteral("Blue Reef"));
        QCOMPARE(*s.rating, 4);
        QCOMPARE(*s.lastPriceAmount, 45.0);
        QCOMPARE(s.diveCount, 12);
        QCOMPARE(*s.shopUrl, QStringLiteral("shop.html"));
    }

    void refusals_data() {
        QTest::addColumn<QByteArray>("object");
        QTest::addColumn<bool>("fails");
        QTest::newRow("no id") << QByteArray(R"({"name": "x"})") << true;
        QTest::newRow("dive count 2.5") << QByteArray(R"({"id": "a", "dive_count": 2.5})") << true;
        QTest::newRow("rating 4.0") << QByteArray(R"({"id": "a", "rating": 4.0})") << true;
        QTest::newRow("phone as number") << QByteArray(R"({"id": "a", "phone": 123})") << true;
        QTest::newRow("latitude as decimal text")
            << QByteArray(R"({"id": "a", "latitude": "52.1"})") << false;
        QTest::newRow("latitude as word") << QByteArray(R"({"id": "a", "latitude": "north"})") << true;
        QTest::newRow("opening hours as list") << QByteArray(R"({"id": "a", "opening_hours": []})") << true;
        QTest::newRow("directory as text is ignored")
            << QByteArray(R"({"id": "a", "directory": "x"})") << false;
        QTest::newRow("directory sources not a list")
            << QByteArray(R"({"id": "a", "directory": {"sources": "osm"}})") << true;
        QTest::newRow("directory source provider as number")
            << QByteArray(R"({"id": "a", "directory": {"sources": [{"provider": 1}]}})") << true;
        QTest::newRow("directory attribution as number")
            << QByteArray(R"({"id": "a", "directory": {"attribution": 2}})") << true;
    }
    void refusals() {
        QFETCH(QByteArray, object);
        QFETCH(bool, fails);
        const Json j = Json::parse(object.toStdString());
        if (fails)
            QVERIFY_THROWS_EXCEPTION(JsonReadError, DiveSchool::fromJson(j));
        else
            DiveSchool::fromJson(j);
    }

    void toJsonWritesEveryEditableKeyInOrder() {
        DiveSchool s;
        s.id = QStringLiteral("op1");
        s.name = QStringLiteral("Blue Reef");
        s.city = QStringLiteral("Dahab");
        s.rating = 5;
        s.shopUrl = QStringLiteral("shop.html");
        s.lastPriceAmount = 40;
        s.lastPriceCurrency = QStringLiteral("EUR");
        s.diveCount = 3;
        QCOMPARE(QByteArray::fromStdString(s.toJson().dump()),
                 QByteArray(
                     R"({"name":"Blue Reef","address":null,"city":"Dahab","country":null,"phone":null,)"
                     R"("email":null,"website":null,"notes":null,"rating":5,"agency_number":null,)"
                     R"("parties":null,"video":null,"main_language":null,"shop_type":null,)"
                     R"("tank_filling":null,"camera_rental":null,"second_language":null,"group_size":null,)"
                     R"("gear_rental":null,"education":null,"third_language":null,"shop_url":"shop.html"})"));
    }

    void subtitleJoinsThePresentParts() {
        testing::FakePlatform platform;
        UiCopy::bind(QStringLiteral("en"));
        const QString dot = QStringLiteral(" \u00B7 ");
        DiveSchool school;
        school.city = QStringLiteral("Dahab");
        school.diveCount = 1;
        QCOMPARE(school.subtitle(),
                 QStringLiteral("Dahab") + dot + UiCopy::t(QStringLiteral("logbookOneDive")));
        school.city = QString();
        school.diveCount = 4;
        QCOMPARE(school.subtitle(), UiCopy::diveCountLabel(4));
        school.country = QStringLiteral("EG");
        school.lastPriceAmount = 45.0;
        school.lastPriceCurrency = QStringLiteral("EUR");
        const QStringList parts = school.subtitle().split(dot);
        QCOMPARE(parts.size(), 3);
        QCOMPARE(parts[0], QStringLiteral("EG"));
        QVERIFY(parts[2].contains(QStringLiteral("45")));
    }
};

PELARVINDE_TEST(DiveSchoolTest)
#include "tst_diveschool.moc"
