/*
 * Holds the program's JSON reader and value type to what the nlohmann library makes of the same
 * text, and checks the limits the program adds. Texts go through parseJsonText, and the value or
 * refusal that comes back is compared with the library's result or with one written in the row.
 * Where one top-level list is diverted from the tree, EventText receives its events and turns them
 * back into text that a row can state.
 */
#include "data/jsonparse.h"
#include "jsonlibraryread.h"
#include "testregistry.h"

#include <QTest>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

// Wraps inner in depth containers: depth 2 gives [[1]] for '[' and {"k":{"k":1}} for '{'. The
// caller must pass the matching close and a depth of zero or more, since a negative one would
// become a huge count in the size_t cast.
std::string nested(int depth, char open, char close, const std::string &inner = "1") {
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += open == '{' ? "{\"k\":" : std::string(1, open);
    text += inner;
    text.append(std::size_t(depth), close);
    return text;
}

// Writes the events it receives back as compact JSON text.
class EventText final : public JsonEvents {
public:
    std::string written;
    // Refuses the text at the first value of this key.
    std::string refuseAt;

    bool null() override { return value("null"); }
    bool boolean(bool v) override { return value(v ? "true" : "false"); }
    bool integer(qint64 v) override { return value(std::to_string(v)); }
    // The u tells which callback a number came through, so 3 sent as unsigned (3u) cannot pass for
    // 3 sent as signed.
    bool unsignedInteger(quint64 v) override { return value(std::to_string(v) + "u"); }
    bool real(double v) override { return value(Json(v).dump()); }
    bool text(std::string_view v) override { return value(Json(std::string(v)).dump()); }
    bool startObject() override { return open("{"); }
    // Writes the member's comma itself and sets m_afterKey, so the value that follows adds none. A
    // refused key is still written; the false returned is what stops the reader.
    bool key(std::string_view name) override {
        if (!m_first.back()) written += ',';
        m_first.back() = false;
        written += Json(std::string(name)).dump() + ":";
        m_afterKey = true;
        return name != refuseAt;
    }
    bool endObject() override { return close("}"); }
    bool startArray() override { return open("["); }
    bool endArray() override { return close("]"); }

private:
    // The separator has to come first, as it decides by what is already written at this level.
    // Returning true here leaves key() as the only callback that can refuse.
    bool value(const std::string &v) {
        separate();
        written += v;
        return true;
    }
    // separate() must run before the push: the comma belongs to the enclosing level, and the new
    // level starts out empty.
    bool open(const char *bracket) {
        separate();
        written += bracket;
        m_first.push_back(true);
        return true;
    }
    // Once the container's flag is popped, size 1 means only the base entry is left, so a
    // top-level list has just ended and gets its space. Each close needs its open, or the base
    // entry would be popped too.
    bool close(const char *bracket) {
        written += bracket;
        m_first.pop_back();
        if (m_first.size() == 1) written += ' ';
        return true;
    }
    // Writes a comma unless this is a member's value or the first item of its level. For [1,2],
    // the 1 finds the flag true and clears it, and the 2 finds it false and gets the comma.
    void separate() {
        if (m_afterKey) {
            m_afterKey = false;
            return;
        }
        // Lists at the top stand apart, one for each time the key came.
        if (m_first.size() > 1 && !m_first.back()) written += ',';
        m_first.back() = false;
    }
    // One flag for each open container, above a base entry for the top; true until something is
    // written at that level. The braces make a vector of one element, true.
    std::vector<bool> m_first{true};
    bool m_afterKey = false;
};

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
        // Two of the whole numbers are 2^64-1 and -2^63, the ends of the unsigned and signed
        // 64-bit ranges, and -0.0 has to keep its sign.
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
        // The key is there already, so the new value takes over its second place, and its type
        // turns from real to integer: 3, not 3.0.
        o["a"] = 3;
        QCOMPARE(QByteArray::fromStdString(o.dump()), QByteArray(R"({"b":1,"a":3,"c":"x"})"));
        QVERIFY(o.contains("c"));
        QCOMPARE(o.count(std::string("b")), std::size_t(1));
        QCOMPARE(o.erase("b"), std::size_t(1));
        QCOMPARE(o.erase("nothing"), std::size_t(0));
        o.erase(o.find("c"));
        o.emplace("d", Json::array({1, 2}));
        // At this point the object holds a and d. The update overwrites a where it stands and
        // appends e, which gives a, d, e and not the order of the argument.
        o.update(Json{{"e", false}, {"a", nullptr}});
        QCOMPARE(QByteArray::fromStdString(o.dump()), QByteArray(R"({"a":null,"d":[1,2],"e":false})"));
        QVERIFY(o == Json::parse(R"({"a":null,"d":[1,2],"e":false})"));
        // Equality counts the order of members: the same three with d first are a different
        // object.
        QVERIFY(o != Json::parse(R"({"d":[1,2],"a":null,"e":false})"));
        const Json &c = o;
        QVERIFY_THROWS_EXCEPTION(Json::out_of_range, (void)c.at("missing"));
    }

    // Growing an object moves its members: a large value already in it is not copied
    // when later keys arrive.
    void growingAnObjectMovesItsMembers() {
        Json page = Json::object();
        // A text this long lives in heap storage, which a move hands over and a copy would
        // allocate anew, so an unchanged data pointer shows that no copy was made.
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
        // Starts as an object, so the null check shows that a refusal overwrites the old value
        // instead of leaving it.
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
            // The cap is inclusive and counts containers only: kJsonMaxDepth of them around the 1
            // pass, one more fails.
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
        // nested() writes no blanks, so the compact dump has the length of the text: three lists
        // give [[[1]]], 7 bytes both ways.
        QCOMPARE(copy.dump().size(), text.size());
    }

    // The reader is the program's own, for speed; what it accepts, refuses and makes of a
    // text is the library's: number types and ranges, escapes and surrogates, UTF-8, the
    // byte order mark and every way a text can be malformed.
    void readsAsTheLibraryDoes_data() {
        QTest::addColumn<QByteArray>("text");
        // Valid and malformed texts stand together without an expected outcome, because the
        // library supplies it for each. Several sit on either side of a boundary, such as
        // 18446744073709551615 and the number after it.
        const QList<QByteArray> texts{
            "0", "-0", "-0.0", "1", "-1", "18446744073709551615", "18446744073709551616", "-9223372036854775808",
            "-9223372036854775809", "1.5", "1e2", "1E+2", "1e-2", "0.1e1", "123456789012345678901234567890",
            "0.30000000000000004", "1e400", "-1e400", "1e-400", "4.9e-324", "2.2250738585072011e-308", "01", "-",
            "1.", "1.e3", ".5", "+1", "1e", "1e+", "0x1", "NaN", "Infinity", "-Infinity", "true", "false", "null",
            "tru", "truex", "nulll", " [ 1 , 2 ]\t\r\n", "[1,]", "[,1]", "[1 2]", "{\"a\":1,}", "{\"a\" 1}", "{1:2}",
            "{\"a\":1,\"b\":[true,{\"c\":null}],\"a\":2}", "{}", "[]", "[[],{}]", "\"\\u00e9\\u00C9\"",
            "\"\\uD83D\\uDE00\"", "\"\\ud83d\"", "\"\\ude00\"", "\"\\ud83d\\u0041\"", "\"\\ud83d\\\\ude00\"",
            "\"\\uZZZZ\"", "\"\\u12\"", "\"\\x\"", "\"\t\"", "\"\x7f\"", "\"\xC3\xA9\"", "\"\xC0\x80\"",
            "\"\xC2\x80\"", "\"\xDF\xBF\"", "\"\xE0\x80\x80\"", "\"\xE0\xA0\x80\"", "\"\xED\x9F\xBF\"",
            "\"\xED\xA0\x80\"", "\"\xEF\xBF\xBF\"", "\"\xF0\x8F\xBF\xBF\"", "\"\xF0\x9F\x98\x80\"",
            "\"\xF4\x8F\xBF\xBF\"", "\"\xF4\x90\x80\x80\"", "\"\xF5\x80\x80\x80\"", "\"\xE2\x82\"", "\"\x80\"",
            "\xEF\xBB\xBF[1]", "\xEF\xBB[1]", " \xEF\xBB\xBF[1]", "\"a\\/b\\\"c\"", "\"\\b\\f\\n\\r\\t\"",
            "\"\\u0000\"", "\"unterminated", "{\"k\\u00e9y\":1}", "{\"a\":}", "[1]]", "\xC3\xA9",
            "", " ", "\f1", "\v1", "[1\f]", "[1\v]", "1 ", "9223372036854775807", "9223372036854775808",
            "-18446744073709551616", "1e00000000000000000000000002", "0.00000000000000000000000000001e300",
            "1.7976931348623157e308", "1.7976931348623159e308", "-0e-0", "0E0", "-01", "00", "1.0e+",
            "[-]", "[1e]", "{\"a\":-}", "\"\\u00\"", "\"\\uD83D\\uDE0\"", "\"\\\"", "[\"a\" \"b\"]",
            "{\"\":{\"\":[]}}", "{\"a\":1 \"b\":2}", "{\"a\":[1,{\"b\":null}]}x", "[1,2,3"};
        for (const QByteArray &text : texts)
            QTest::newRow(text.toPercentEncoding().constData()) << text;
        // Plain characters are passed over several at a time: a byte that ends the run,
        // at every place within and past such a stretch, and before the closing quote.
        for (const QByteArray &odd : {QByteArray("\\n"), QByteArray("\x01"), QByteArray("\x1f"), QByteArray("\x7f"),
                                      QByteArray("\xC3\xA9"), QByteArray("\x80"), QByteArray("\xF0\x9F\x98\x80"),
                                      QByteArray("\"")})
            for (int at = 0; at <= 17; ++at) {
                // There are 17 plain characters in all: at 3, three a's, the odd bytes, then
                // fourteen b's. When the odd byte is a quote the string ends early and the rest is
                // left over, which makes the text malformed.
                const QByteArray text = '"' + QByteArray(at, 'a') + odd + QByteArray(17 - at, 'b') + '"';
                QTest::newRow(("run " + odd.toPercentEncoding() + " at " + QByteArray::number(at)).constData()) << text;
                QTest::newRow(("run " + odd.toPercentEncoding() + " ending at " + QByteArray::number(at)).constData())
                    << '"' + QByteArray(at, 'a') + odd + '"';
            }
        // The size is passed because a QByteArray made from a plain literal would stop at the
        // first NUL.
        QTest::newRow("a NUL in a string") << QByteArray("\"a\0b\"", 5);
        QTest::newRow("a NUL after the value") << QByteArray("[1]\0", 4);
        QTest::newRow("a NUL, then more") << QByteArray("[1] \0[2]", 8);
        QTest::newRow("a NUL in a list") << QByteArray("[1,\0]", 6);
    }
    void readsAsTheLibraryDoes() {
        QFETCH(QByteArray, text);
        // An empty result means that both agree. The view carries its size, so bytes after a NUL
        // reach the reader too.
        const QString problem = testing::readsAsTheLibrary(std::string_view(text.constData(), std::size_t(text.size())));
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    // A text cut anywhere (an answer that stopped arriving) is refused as the library
    // refuses it, never read past its end.
    void truncatedTextsReadAsTheLibraryDoes() {
        const QByteArrayList texts{
            "{\"a\":[1,-2.5e-3,18446744073709551615,true,false,null],\"b\":{\"c\":\"\\u00e9\\uD83D\\uDE00\\n\"}}",
            "[\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\", -0.5E+12 , \"\\\"\\/\\\\\"]", "\xEF\xBB\xBF\"x\""};
        for (const QByteArray &text : texts) {
            // Cut into a buffer of its own, so a read past the cut is one past the buffer.
            for (qsizetype length = 0; length <= text.size(); ++length) {
                // Unlike a QByteArray, the vector puts no NUL after the last byte that could stop
                // an overrun by chance. At length 0 its data pointer may be null.
                const std::vector<char> cut(text.cbegin(), text.cbegin() + length);
                const QString problem = testing::readsAsTheLibrary(std::string_view(cut.data(), cut.size()));
                QVERIFY2(problem.isEmpty(),
                         qPrintable(QString::fromLatin1(text.left(length).toPercentEncoding()) + QStringLiteral(": ") + problem));
            }
        }
    }

    // One member of the top-level object read by events instead of the tree: only an array
    // under that key at the top, each time the key comes, its levels counted in the cap.
    void divertsOneTopLevelList_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("tree");
        // An asterisk means that the events must repeat the nested list taken from the text
        // itself.
        QTest::addColumn<QByteArray>("events"); // "-" for a text refused
        // Whole numbers that are not negative arrive as unsigned, even a small 3, hence 3u. The
        // tree keeps the key in its place with an empty list.
        QTest::newRow("the list, its place kept")
            << QByteArray(R"({"a":1,"s":[{"t":"x","v":2.5,"w":[null,true]},3,18446744073709551615],"b":[4]})")
            << QByteArray(R"({"a":1,"s":[],"b":[4]})")
            << QByteArray(R"([{"t":"x","v":2.5,"w":[null,true]},3u,18446744073709551615u] )");
        QTest::newRow("not a list stays in the tree")
            << QByteArray(R"({"s":{"x":[1]},"t":"s"})") << QByteArray(R"({"s":{"x":[1]},"t":"s"})") << QByteArray("");
        QTest::newRow("the key deeper down stays in the tree")
            << QByteArray(R"({"o":{"s":[1]},"l":[{"s":[2]}]})") << QByteArray(R"({"o":{"s":[1]},"l":[{"s":[2]}]})")
            << QByteArray("");
        QTest::newRow("a key written twice sends both lists")
            << QByteArray(R"({"s":[1],"x":0,"s":[2,-3]})") << QByteArray(R"({"s":[],"x":0})") << QByteArray("[1u] [2u,-3] ");
        QTest::newRow("a list, then a text: the text is kept")
            << QByteArray(R"({"s":[1],"s":"z"})") << QByteArray(R"({"s":"z"})") << QByteArray("[1u] ");
        // The escape stands for s, so the key has to be decoded before it is compared.
        QTest::newRow("a key spelt with an escape") << QByteArray(R"({"\u0073":[-1]})") << QByteArray(R"({"s":[]})")
                                                     << QByteArray("[-1] ");
        QTest::newRow("not an object at the top") << QByteArray(R"([{"s":[1]}])") << QByteArray(R"([{"s":[1]}])")
                                                   << QByteArray("");
        QTest::newRow("malformed after the list") << QByteArray(R"({"s":[1],)") << QByteArray("null") << QByteArray("-");
        // The test sets refuseAt to stop. One false from key() fails the whole read, though the
        // JSON is valid.
        QTest::newRow("an event refuses") << QByteArray(R"({"s":[{"ok":1,"stop":2}]})") << QByteArray("null")
                                          << QByteArray("-");
        // The outer object takes one level, so one list fewer than the cap just fits. The
        // innermost value is null because EventText would write the default 1 as 1u and no longer
        // match the text.
        const QByteArray atCap = QByteArray(R"({"s":)") + QByteArray::fromStdString(nested(kJsonMaxDepth - 1, '[', ']', "null")) + "}";
        const QByteArray beyond = QByteArray(R"({"s":)") + QByteArray::fromStdString(nested(kJsonMaxDepth, '[', ']', "null")) + "}";
        QTest::newRow("nested to the cap") << atCap << QByteArray(R"({"s":[]})") << QByteArray("*");
        QTest::newRow("nested beyond the cap") << beyond << QByteArray("null") << QByteArray("-");
    }
    void divertsOneTopLevelList() {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, tree);
        QFETCH(QByteArray, events);
        EventText diverted;
        diverted.refuseAt = "stop";
        Json out;
        const bool read = parseJsonText(std::string_view(text.constData(), std::size_t(text.size())), out, kJsonMaxDepth,
                                        "s", diverted);
        QCOMPARE(read, events != "-");
        QCOMPARE(QByteArray::fromStdString(out.dump()), tree);
        // mid(5, size - 6) cuts off the 5 characters {"s": in front and the closing brace:
        // {"s":[[null]]} has 14, and the 8 of [[null]] remain. The added space is the one close()
        // writes. For a refused text, events received before the refusal are not checked.
        if (events == "*") {
            // The whole nested list, level for level.
            QCOMPARE(QByteArray::fromStdString(diverted.written), text.mid(5, text.size() - 6) + ' ');
        } else if (read) {
            QCOMPARE(QByteArray::fromStdString(diverted.written), events);
        }
    }

    void countsItsParses() {
        const quint64 before = jsonParseCount();
        Json value;
        parseJsonText(QByteArray("[1]"), value);
        // This is not JSON: a refused text still counts as a parse.
        parseJsonText(QByteArray("no"), value);
        QCOMPARE(jsonParseCount() - before, quint64(2));
    }
};

PELARVINDE_TEST(JsonParseTest)
#include "tst_jsonparse.moc"
