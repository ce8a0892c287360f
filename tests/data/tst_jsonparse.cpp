#include "data/jsonparse.h"
#include "testregistry.h"

#include <QTest>
#include <nlohmann/json.hpp>
#include <string>

namespace {

std::string nested(int depth, char open, char close, const std::string &inner = "1") {
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += open == '{' ? "{\"k\":" : std::string(1, open);
    text += inner;
    text.append(std::size_t(depth), close);
    return text;
}

} // namespace

class JsonParseTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // What the program's own JSON type writes must be what the library's ordered type
    // writes for the same text, byte for byte: key order, repeated keys, 3 against 3.0,
    // escapes and both the compact and the indented form.
    void writesWhatTheLibrarysOrderedTypeWrites_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("key order") << QByteArray(R"({"z":1,"a":2,"m":{"y":true,"b":null}})");
        QTest::newRow("integer and real") << QByteArray(R"({"int":3,"real":3.0,"neg":-0.0,"big":1e300,
            "tiny":5e-324,"u":18446744073709551615,"i":-9223372036854775808,"d":0.1})");
        QTest::newRow("repeated key keeps its first place, last value")
            << QByteArray(R"({"a":1,"b":2,"a":3})");
        QTest::newRow("texts") << QByteArray(
            "[\"\xC3\xA9\\u00e9\\n\\t\\\"\\\\\\/\", \"\\ud83d\\ude00\", \"\"]");
        QTest::newRow("a list answer with its total after the rows")
            << QByteArray(R"({"items":[{"id":"1","n":[1,2.5]},{"id":"2","n":[]}],"total":2})");
        QTest::newRow("empty containers") << QByteArray(R"({"a":{},"b":[],"c":[{}]})");
        QTest::newRow("scalar") << QByteArray(" 12 ");
    }
    void writesWhatTheLibrarysOrderedTypeWrites() {
        QFETCH(QByteArray, text);
        Json ours;
        QVERIFY(parseJsonText(text, ours));
        const auto reference = nlohmann::ordered_json::parse(text.toStdString());
        QCOMPARE(QByteArray::fromStdString(ours.dump()), QByteArray::fromStdString(reference.dump()));
        QCOMPARE(QByteArray::fromStdString(ours.dump(2)), QByteArray::fromStdString(reference.dump(2)));
    }

    // Members built one by one keep their order, and lookups, erasure and replacement
    // behave as a map's would.
    void objectsBehaveAsOrderedMaps() {
        Json o = Json::object();
        o["b"] = 1;
        o["a"] = 2.0;
        o["c"] = "x";
        o["a"] = 3;
        QCOMPARE(QByteArray::fromStdString(o.dump()), QByteArray(R"({"b":1,"a":3,"c":"x"})"));
        QVERIFY(o.contains("c"));
        QCOMPARE(o.count(std::string("b")), std::size_t(1));
        QCOMPARE(o.erase("b"), std::size_t(1));
        QCOMPARE(o.erase("nothing"), std::size_t(0));
        o.erase(o.find("c"));
        o.emplace("d", Json::array({1, 2}));
        o.update(Json{{"e", false}, {"a", nullptr}});
        QCOMPARE(QByteArray::fromStdString(o.dump()), QByteArray(R"({"a":null,"d":[1,2],"e":false})"));
        QVERIFY(o == Json::parse(R"({"a":null,"d":[1,2],"e":false})"));
        QVERIFY(o != Json::parse(R"({"d":[1,2],"a":null,"e":false})"));
        const Json &c = o;
        QVERIFY_THROWS_EXCEPTION(Json::out_of_range, (void)c.at("missing"));
    }

    // Growing an object moves its members: a large value already in it is not copied
    // when later keys arrive.
    void growingAnObjectMovesItsMembers() {
        Json page = Json::object();
        page["items"] = std::string(100000, 'r');
        const char *rows = page["items"].get_ref<const std::string &>().data();
        for (int i = 0; i < 200; ++i)
            page["key" + std::to_string(i)] = i;
        QCOMPARE(page["items"].get_ref<const std::string &>().data(), rows);
        page.erase("key0");
        QCOMPARE(page["items"].get_ref<const std::string &>().data(), rows);
    }

    void refusesTextsThatAreNotOneValue_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("blank") << QByteArray("  ");
        QTest::newRow("cut short") << QByteArray(R"({"a":[1,)");
        QTest::newRow("two values") << QByteArray("{} {}");
        QTest::newRow("trailing garbage") << QByteArray("[1] x");
        QTest::newRow("invalid utf-8") << QByteArray("\"\xC3\x28\"");
        QTest::newRow("comment") << QByteArray("[1] // no");
    }
    void refusesTextsThatAreNotOneValue() {
        QFETCH(QByteArray, text);
        Json out = Json::object();
        QVERIFY(!parseJsonText(text, out));
        QVERIFY(out.is_null());
    }

    // Deep nesting is refused while it is read, before a value exists that copying,
    // comparing or writing would overflow the stack on.
    void capsTheNestingDepth_data() {
        QTest::addColumn<int>("depth");
        QTest::addColumn<char>("open");
        QTest::addColumn<bool>("accepted");
        for (const char open : {'[', '{'}) {
            const QByteArray kind = open == '[' ? "lists " : "objects ";
            QTest::newRow(kind + "at the limit") << kJsonMaxDepth << open << true;
            QTest::newRow(kind + "one beyond") << kJsonMaxDepth + 1 << open << false;
            QTest::newRow(kind + "90,000 deep") << 90000 << open << false;
        }
    }
    void capsTheNestingDepth() {
        QFETCH(int, depth);
        QFETCH(char, open);
        QFETCH(bool, accepted);
        const std::string text = nested(depth, open, open == '[' ? ']' : '}');
        Json value;
        QCOMPARE(parseJsonText(text, value), accepted);
        if (!accepted) {
            QVERIFY(value.is_null());
            return;
        }
        const Json copy = value; // recursion bounded by the cap
        QCOMPARE(copy.dump().size(), text.size());
    }

    void countsItsParses() {
        const quint64 before = jsonParseCount();
        Json value;
        parseJsonText(QByteArray("[1]"), value);
        parseJsonText(QByteArray("no"), value);
        QCOMPARE(jsonParseCount() - before, quint64(2));
    }
};

PELARVINDE_TEST(JsonParseTest)
#include "tst_jsonparse.moc"
