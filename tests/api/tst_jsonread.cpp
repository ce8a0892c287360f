/*
 * Pins down how JSON values are read into Qt types and which inputs fail. The tests parse a small
 * document, wrap it in JsonFields or pass a value to a free function of the json namespace, and
 * compare what comes back. Three outcomes are kept apart: a value, an empty optional or default
 * for input that is missing or tolerated, and a JsonReadError for input the reader refuses. Two of
 * the data tables put raw JSON text under the key k and choose the reader by name.
 */
#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "testregistry.h"

#include <cmath>

namespace {
Json parse(const char *text) {
    return Json::parse(text);
}

// The smallest record the list readers can build: they use its fromJson, where requiredText makes
// a null or numeric id throw.
struct Item {
    QString id;
    static Item fromJson(const Json &j) { return {JsonFields(j, "Item").requiredText("id")}; }
};
} // namespace

class JsonReadTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void absentAndNullGiveDefaults() {
        const Json j = parse(R"({"n": null})");
        JsonFields f(j, "T");
        QVERIFY(!f.text("n"));
        QVERIFY(!f.text("missing"));
        f.checkText("n");
        f.checkText("missing");
        QCOMPARE(f.integerOr("n", 7), 7);
        QCOMPARE(f.flag("n", true), true);
        QVERIFY(f.textList("n").isEmpty());
        QCOMPARE(f.anyTextOrNull("missing"), QStringLiteral("null"));
    }

    void wrongTypesFail_data() {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QByteArray>("value");
        // The strict integer reader goes by the written form, not the value: 3.0 and 1e3 are whole
        // numbers but are refused.
        QTest::newRow("integer rejects 3.0") << "integer" << QByteArray("3.0");
        QTest::newRow("integer rejects exponent") << "integer" << QByteArray("1e3");
        QTest::newRow("integer rejects text") << "integer" << QByteArray(R"("3")");
        QTest::newRow("text rejects number") << "text" << QByteArray("3");
        QTest::newRow("text check rejects an object") << "checkText" << QByteArray("{}");
        QTest::newRow("flag rejects text") << "flag" << QByteArray(R"("true")");
        QTest::newRow("number rejects text") << "number" << QByteArray(R"("1.5")");
        QTest::newRow("list rejects text") << "list" << QByteArray(R"("a")");
        QTest::newRow("instant rejects number") << "instant" << QByteArray("5");
        // Unreadable text makes the required form throw, while plain instant returns nothing for
        // it in lenientRules.
        QTest::newRow("required instant rejects garbage") << "requiredInstant" << QByteArray(R"("soon")");
        QTest::newRow("required text rejects null") << "requiredText" << QByteArray("null");
    }
    void wrongTypesFail() {
        QFETCH(QString, rule);
        QFETCH(QByteArray, value);
        const Json j = Json::parse(("{\"k\": " + value + "}").toStdString());
        JsonFields f(j, "T");
        // The macro checks one expression, so the choice of reader is a lambda called on the spot.
        // A rule name without a branch throws nothing and fails its row.
        QVERIFY_THROWS_EXCEPTION(JsonReadError, [&] {
            if (rule == "integer")
                f.integer("k");
            else if (rule == "text")
                f.text("k");
            else if (rule == "checkText")
                f.checkText("k");
            else if (rule == "flag")
                f.optionalFlag("k");
            else if (rule == "number")
                f.number("k");
            else if (rule == "list")
                f.textList("k");
            else if (rule == "instant")
                f.instant("k");
            else if (rule == "requiredInstant")
                f.requiredInstant("k");
            else if (rule == "requiredText")
                f.requiredText("k");
        }());
    }

    void lenientRules() {
        const Json j = parse(R"({"id": 17, "t": true, "f": 3.9, "neg": -3.9, "s": "  x  ", "blank": "  ",
                                 "ids": [3, null, "a", 2.5], "when": "yesterday", "num": 12.0})");
        JsonFields f(j, "T");
        QCOMPARE(*f.anyText("id"), QStringLiteral("17"));
        QCOMPARE(*f.anyText("t"), QStringLiteral("true"));
        QCOMPARE(*f.anyText("num"), QStringLiteral("12.0"));
        // Truncation goes toward zero: 3.9 gives 3 and -3.9 gives -3, where rounding down would
        // give -4.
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

    void recordListsSkipNonObjectsButFailOnBadObject() {
        const Json ok = parse(R"({"items": [{"id": "a"}, 3, "x", null, {"id": "b"}]})");
        // Five elements go in and two come out; the number, text and null are skipped, so the
        // object at position 4 ends up at index 1.
        const auto items = JsonFields(ok, "L").records<Item>("items");
        QCOMPARE(items.size(), 2);
        QCOMPARE(items[1].id, QStringLiteral("b"));
        // An object is not skipped when it is bad: the numeric id makes Item::fromJson throw, and
        // that ends the whole read.
        const Json bad = parse(R"({"items": [{"id": "a"}, {"id": 3}]})");
        QVERIFY_THROWS_EXCEPTION(JsonReadError, JsonFields(bad, "L").records<Item>("items"));
        // recordsEach refuses the very list that records accepted, since it does not skip elements
        // that are not objects.
        QVERIFY_THROWS_EXCEPTION(JsonReadError, JsonFields(ok, "L").recordsEach<Item>("items"));
        QVERIFY_THROWS_EXCEPTION(JsonReadError, JsonFields(parse("[]"), "L"));
    }

    void sharedLooseReaders() {
        QCOMPARE(json::detail(R"({"detail":"MFA required"})"), QStringLiteral("MFA required"));
        // A list, a bare null, a missing or null detail and text that is not JSON must all give an
        // empty string without throwing, so callers can pass in a raw body.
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
        // The decimal sign is a point: 12,5 is turned down as a whole, not read as 12.
        QVERIFY(!json::lenientDouble(&j["comma"]));
        QVERIFY(!json::lenientDouble(&j["t"]));
        QVERIFY(!json::lenientDouble(nullptr));
        QCOMPARE(*json::blankToNull(&j["pad"]), QStringLiteral("word"));
        QVERIFY(!json::blankToNull(&j["blank"]));
        QVERIFY(!json::blankToNull(&j["three"]));
    }

    void idsNeverReadAsNull() {
        const Json j = parse(R"({"id": 17, "none": null, "ids": [3, null, "a"], "names": [null]})");
        JsonFields f(j, "T");
        QCOMPARE(f.anyId("id"), QStringLiteral("17"));
        QCOMPARE(f.anyId("none"), QString());
        QCOMPARE(f.anyId("missing"), QString());
        // A null keeps its place as an empty id, so later entries hold their positions and no id
        // can read as the word null.
        QCOMPARE(f.idList("ids"), (QStringList{"3", "", "a"}));
        // Texts that are not ids keep the word.
        QCOMPARE(f.textList("names"), QStringList{"null"});
    }

    void strictVariants_data() {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("fails");
        QTest::newRow("lenient number, decimal text") << "lenientNumber" << QByteArray(R"("12.5")") << false;
        QTest::newRow("lenient number, number") << "lenientNumber" << QByteArray("3") << false;
        // The same text gives nothing in json::lenientDouble, but the field reader throws.
        QTest::newRow("lenient number, comma text") << "lenientNumber" << QByteArray(R"("12,5")") << true;
        QTest::newRow("lenient number, flag") << "lenientNumber" << QByteArray("true") << true;
        QTest::newRow("texts only, all texts") << "strictTextList" << QByteArray(R"(["a", "b"])") << false;
        // textList turns such elements into text; strictTextList fails the whole list over one of
        // them.
        QTest::newRow("texts only, a number") << "strictTextList" << QByteArray(R"(["a", 1])") << true;
        QTest::newRow("texts only, a null") << "strictTextList" << QByteArray("[null]") << true;
        QTest::newRow("required object, present") << "requiredObject" << QByteArray("{}") << false;
        QTest::newRow("required object, null") << "requiredObject" << QByteArray("null") << true;
        QTest::newRow("required object, text") << "requiredObject" << QByteArray(R"("x")") << true;
        // One past the largest signed 64-bit value, 2^63 - 1, which the next row still accepts.
        QTest::newRow("integer beyond 64 bits") << "integer" << QByteArray("9223372036854775808") << true;
        QTest::newRow("integer at the top") << "integer" << QByteArray("9223372036854775807") << false;
        QTest::newRow("truncated beyond 64 bits") << "truncated" << QByteArray("1e300") << true;
        // -2^63 is the smallest value that fits and a double holds it exactly, so the range check
        // must let it through.
        QTest::newRow("truncated at the bottom")
            << "truncated" << QByteArray("-9223372036854775808.0") << false;
    }
    void strictVariants() {
        QFETCH(QString, rule);
        QFETCH(QByteArray, value);
        QFETCH(bool, fails);
        const Json j = Json::parse(("{\"k\": " + value + "}").toStdString());
        JsonFields f(j, "T");
        // A new rule needs a branch here: without one nothing is read, and a row that expects
        // success would pass.
        auto read = [&] {
            if (rule == "lenientNumber")
                (void)f.lenientNumber("k");
            else if (rule == "strictTextList")
                (void)f.strictTextList("k");
            else if (rule == "requiredObject")
                (void)f.requiredObject("k");
            else if (rule == "integer")
                (void)f.integer("k");
            else if (rule == "truncated")
                (void)f.truncated("k");
        };
        if (fails)
            QVERIFY_THROWS_EXCEPTION(JsonReadError, read());
        else
            read();
    }

    void lenientNumberValues() {
        const Json j = parse(R"({"s": "12.5", "n": 3})");
        JsonFields f(j, "T");
        QCOMPARE(*f.lenientNumber("s"), 12.5);
        QCOMPARE(*f.lenientNumber("n"), 3.0);
        QVERIFY(!f.lenientNumber("missing"));
    }

    void realText_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // A whole number keeps one decimal, so a real stays distinguishable from an integer.
        QTest::newRow("whole") << 18.0 << "18.0";
        QTest::newRow("half") << 18.5 << "18.5";
        QTest::newRow("tenth") << 0.1 << "0.1";
        QTest::newRow("negative") << -2.25 << "-2.25";
        QTest::newRow("not a number") << std::nan("") << "NaN";
        QTest::newRow("infinite") << -double(INFINITY) << "-Infinity";
    }
    void realText() {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(json::realText(value), text);
    }

    // Keys are read out of order, repeated and with a miss in between: no lookup, found or not,
    // may influence the next.
    void lookupOrderDoesNotMatter() {
        const Json j = parse(R"({"a": "1", "b": "2", "c": "3"})");
        JsonFields f(j, "T");
        QCOMPARE(*f.text("c"), QStringLiteral("3"));
        QCOMPARE(*f.text("a"), QStringLiteral("1"));
        QCOMPARE(*f.text("b"), QStringLiteral("2"));
        QCOMPARE(*f.text("c"), QStringLiteral("3"));
        QVERIFY(!f.text("d"));
        QCOMPARE(*f.text("a"), QStringLiteral("1"));
        QCOMPARE(*f.text("a"), QStringLiteral("1"));
    }

    void countMaps() {
        const Json j = parse(R"({"c": {"heart": 2.9, "thumb": 1, "wow": null}, "bad": {"heart": "2"},
                                 "list": [1], "odd": {"heart": 2.9, "thumb": "3", "x": true, "big": 1e300}})");
        JsonFields f(j, "T");
        // counts cuts 2.9 down to 2 and reads a null as 0 but keeps its key.
        QCOMPARE(f.counts("c").entries,
                 (QList<QPair<QString, qint64>>{{"heart", 2}, {"thumb", 1}, {"wow", 0}}));
        QCOMPARE(f.counts("c").value("thumb"), 1);
        QCOMPARE(f.counts("c").value("none"), 0);
        QVERIFY(f.counts("missing").isEmpty());
        QVERIFY_THROWS_EXCEPTION(JsonReadError, f.counts("bad"));
        QVERIFY_THROWS_EXCEPTION(JsonReadError, f.counts("list"));
        // numbersOnly drops entries instead of failing: the text, the flag and 1e300, which
        // exceeds 64 bits, go, and just heart stays.
        QCOMPARE(f.numbersOnly("odd").entries, (QList<QPair<QString, qint64>>{{"heart", 2}}));
        QVERIFY(f.numbersOnly("list").isEmpty());
        QVERIFY(f.numbersOnly("bad").isEmpty());
    }

    void looseElementsAndTexts() {
        const Json j = parse(R"({"years": [2024, 2023.9, "2022", null, -1.5], "s": "", "n": 5, "t": "x"})");
        JsonFields f(j, "T");
        // Text and null are left out and fractions are cut toward zero, so five elements give
        // 2024, 2023 and -1.
        QCOMPARE(f.wholeNumbers("years"), (QList<qint64>{2024, 2023, -1}));
        QVERIFY(f.wholeNumbers("missing").isEmpty());
        QVERIFY_THROWS_EXCEPTION(JsonReadError, f.wholeNumbers("t"));
        QCOMPARE(*f.textOnly("s"), QString());
        QVERIFY(!f.textOnly("n"));
        QVERIFY(!f.textOnly("missing"));
    }

    void fieldTables() {
        struct Row {
            std::optional<QString> a;
            std::optional<QString> b;
            std::optional<double> x;
            std::optional<double> y;
        } row;
        const Json j = parse(R"({"a": "1", "x": 2, "y": null})");
        JsonFields f(j, "T");
        // The tables pair a key with the member to fill. The missing b and the null y leave their
        // members empty.
        f.texts(row, {{"a", &Row::a}, {"b", &Row::b}});
        f.numbers(row, {{"x", &Row::x}, {"y", &Row::y}});
        QCOMPARE(*row.a, QStringLiteral("1"));
        QVERIFY(!row.b && !row.y);
        QCOMPARE(*row.x, 2.0);
        // Table reads are as strict as single ones: the number 2 is no text, and the text "1" is
        // no number.
        QVERIFY_THROWS_EXCEPTION(JsonReadError, f.texts(row, {{"x", &Row::a}}));
        QVERIFY_THROWS_EXCEPTION(JsonReadError, f.numbers(row, {{"a", &Row::x}}));
    }
};

PELARVINDE_TEST(JsonReadTest)
#include "tst_jsonread.moc"
