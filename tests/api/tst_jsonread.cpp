#include "api/jsonfull.h"
#include "api/jsonread.h"
#include "testregistry.h"

namespace {
Json parse(const char *text) { return Json::parse(text); }

struct Item {
    QString id;
    static Item fromJson(const Json &j) { return {JsonFields(j, "Item").requiredText("id")}; }
};
} // namespace

class JsonReadTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void absentAndNullGiveDefaults()
    {
        const Json j = parse(R"({"n": null})");
        JsonFields f(j, "T");
        QVERIFY(!f.text("n"));
        QVERIFY(!f.text("missing"));
        QCOMPARE(f.integerOr("n", 7), 7);
        QCOMPARE(f.flag("n", true), true);
        QVERIFY(f.textList("n").isEmpty());
        QCOMPARE(f.anyTextOrNull("missing"), QStringLiteral("null"));
    }

    void wrongTypesFail_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("integer rejects 3.0") << "integer" << QByteArray("3.0");
        QTest::newRow("integer rejects exponent") << "integer" << QByteArray("1e3");
        QTest::newRow("integer rejects text") << "integer" << QByteArray(R"("3")");
        QTest::newRow("text rejects number") << "text" << QByteArray("3");
        QTest::newRow("flag rejects text") << "flag" << QByteArray(R"("true")");
        QTest::newRow("number rejects text") << "number" << QByteArray(R"("1.5")");
        QTest::newRow("list rejects text") << "list" << QByteArray(R"("a")");
        QTest::newRow("instant rejects number") << "instant" << QByteArray("5");
        QTest::newRow("required instant rejects garbage") << "requiredInstant" << QByteArray(R"("soon")");
        QTest::newRow("required text rejects null") << "requiredText" << QByteArray("null");
    }
    void wrongTypesFail()
    {
        QFETCH(QString, rule);
        QFETCH(QByteArray, value);
        const Json j = Json::parse(("{\"k\": " + value + "}").toStdString());
        JsonFields f(j, "T");
        QVERIFY_THROWS_EXCEPTION(JsonReadError, [&] {
            if (rule == "integer") f.integer("k");
            else if (rule == "text") f.text("k");
            else if (rule == "flag") f.optionalFlag("k");
            else if (rule == "number") f.number("k");
            else if (rule == "list") f.textList("k");
            else if (rule == "instant") f.instant("k");
            else if (rule == "requiredInstant") f.requiredInstant("k");
            else if (rule == "requiredText") f.requiredText("k");
        }());
    }

    void lenientRules()
    {
        const Json j = parse(R"({"id": 17, "t": true, "f": 3.9, "neg": -3.9, "s": "  x  ", "blank": "  ",
                                 "ids": [3, null, "a", 2.5], "when": "yesterday", "num": 12.0})");
        JsonFields f(j, "T");
        QCOMPARE(*f.anyText("id"), QStringLiteral("17"));
        QCOMPARE(*f.anyText("t"), QStringLiteral("true"));
        QCOMPARE(*f.anyText("num"), QStringLiteral("12.0"));
        QCOMPARE(*f.truncated("f"), 3);
        QCOMPARE(*f.truncated("neg"), -3);
        QCOMPARE(*f.trimmed("s"), QStringLiteral("x"));
        QVERIFY(!f.trimmed("blank"));
        QVERIFY(!f.trimmed("id"));
        QCOMPARE(f.textList("ids"), (QStringList{"3", "null", "a", "2.5"}));
        QVERIFY(!f.instant("when"));
        QVERIFY(!f.trueOnly("s"));
        QVERIFY(f.trueOnly("t"));
        QCOMPARE(*f.number("id"), 17.0);
    }

    void recordListsSkipNonObjectsButFailOnBadObject()
    {
        const Json ok = parse(R"({"items": [{"id": "a"}, 3, "x", null, {"id": "b"}]})");
        const auto items = JsonFields(ok, "L").records<Item>("items");
        QCOMPARE(items.size(), 2);
        QCOMPARE(items[1].id, QStringLiteral("b"));
        const Json bad = parse(R"({"items": [{"id": "a"}, {"id": 3}]})");
        QVERIFY_THROWS_EXCEPTION(JsonReadError, JsonFields(bad, "L").records<Item>("items"));
        QVERIFY_THROWS_EXCEPTION(JsonReadError, JsonFields(ok, "L").recordsEach<Item>("items"));
        QVERIFY_THROWS_EXCEPTION(JsonReadError, JsonFields(parse("[]"), "L"));
    }

    void sharedLooseReaders()
    {
        QCOMPARE(json::detail(R"({"detail":"MFA required"})"), QStringLiteral("MFA required"));
        for (const char *body : {"[1]", "null", "{}", "not json", R"({"detail": null})"})
            QCOMPARE(json::detail(body), QString());
        QCOMPARE(json::detail(R"({"detail":[1,2]})"), QStringLiteral("[1,2]"));

        const Json j = parse(R"({"e": "", "n": 5, "bad": "no date", "z": "2024-05-01T08:30:00Z",
                                 "three": 3, "s": "12.5", "comma": "12,5", "t": true, "pad": "  word ", "blank": "   "})");
        QVERIFY(!json::date(&j["e"]));
        QVERIFY(!json::date(&j["n"]));
        QVERIFY(!json::date(&j["bad"]));
        QCOMPARE(json::date(&j["z"])->toIsoUtc(), QStringLiteral("2024-05-01T08:30:00.000Z"));
        QCOMPARE(*json::lenientDouble(&j["three"]), 3.0);
        QCOMPARE(*json::lenientDouble(&j["s"]), 12.5);
        QVERIFY(!json::lenientDouble(&j["comma"]));
        QVERIFY(!json::lenientDouble(&j["t"]));
        QVERIFY(!json::lenientDouble(nullptr));
        QCOMPARE(*json::blankToNull(&j["pad"]), QStringLiteral("word"));
        QVERIFY(!json::blankToNull(&j["blank"]));
        QVERIFY(!json::blankToNull(&j["three"]));
    }
};

PELARVINDE_TEST(JsonReadTest)
#include "tst_jsonread.moc"
