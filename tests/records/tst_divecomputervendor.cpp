/*
 * Checks how a dive computer vendor is read from JSON, first in its accepted forms and then with a
 * table of texts that must each end in JsonReadError.
 */
#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "api/records/divecomputervendor.h"
#include "testregistry.h"

class DiveComputerVendorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void reads() {
        const auto v = DiveComputerVendor::fromJson(
            Json::parse(R"({"id":"shearwater","label":"Shearwater","models":["Perdix",2,null]})"));
        QCOMPARE(v.id, QStringLiteral("shearwater"));
        QCOMPARE(v.label, QStringLiteral("Shearwater"));
        // Entries that are not text are kept as their JSON text, null included, so the list keeps
        // all three places.
        QCOMPARE(v.models, (QStringList{"Perdix", "2", "null"}));
        // The list of models may be missing, but a value that is not a list is refused below.
        QVERIFY(DiveComputerVendor::fromJson(Json::parse(R"({"id":"a","label":"A"})")).models.isEmpty());
    }

    void fails_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("no id") << QByteArray(R"({"label":"A"})");
        // Unlike a model entry, a numeric id is not turned into text.
        QTest::newRow("id not text") << QByteArray(R"({"id":1,"label":"A"})");
        QTest::newRow("label null") << QByteArray(R"({"id":"a","label":null})");
        QTest::newRow("models not a list") << QByteArray(R"({"id":"a","label":"A","models":"x"})");
        QTest::newRow("not an object") << QByteArray(R"(["a"])");
    }
    void fails() {
        QFETCH(QByteArray, json);
        QVERIFY_THROWS_EXCEPTION(JsonReadError,
                                 DiveComputerVendor::fromJson(Json::parse(json.toStdString())));
    }
};

PELARVINDE_TEST(DiveComputerVendorTest)
#include "tst_divecomputervendor.moc"
