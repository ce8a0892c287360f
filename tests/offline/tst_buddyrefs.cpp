/*
 * Checks the two functions that edit buddy references inside a JSON payload in place: one replaces
 * or removes a single id, the other drops the ids missing from a known set. Both return whether
 * they changed the payload, and the tests check that answer along with the resulting JSON.
 */
#include "api/json/jsonfull.h"
#include "offline/buddyrefs.h"
#include "testregistry.h"

namespace {
Json parsed(const QString &text) {
    return Json::parse(text.toStdString());
}
} // namespace

class BuddyRefsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rewrite_data() {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("oldId");
        QTest::addColumn<QString>("newId"); // empty: removed
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("changed");
        // The id "a" stands twice under different names, so the rows can show which name survives
        // when duplicates are merged.
        const QString aba =
            QStringLiteral("{\"buddy_ids\":[\"a\",\"b\",\"a\"],\"buddy_names\":[\"A\",\"B\",\"A2\"]}");
        QTest::newRow("a to c, the second a is a duplicate")
            << aba << "a"
            << "c"
            << "{\"buddy_ids\":[\"c\",\"b\"],\"buddy_names\":[\"A\",\"B\"]}" << true;
        // Replacing gives a, a, a; only the first stays, and its name "A" with it.
        QTest::newRow("b to a, already there") << aba << "b"
                                               << "a"
                                               << "{\"buddy_ids\":[\"a\"],\"buddy_names\":[\"A\"]}" << true;
        QTest::newRow("unknown id changes nothing, duplicates stay") << aba << "x"
                                                                     << "y" << aba << false;
        // With two ids and one name the names cannot be paired by position, so only the ids
        // change.
        QTest::newRow("names of another length are left alone")
            << "{\"buddy_ids\":[\"a\",\"b\"],\"buddy_names\":[\"A\"]}"
            << "a"
            << "c"
            << "{\"buddy_ids\":[\"c\",\"b\"],\"buddy_names\":[\"A\"]}" << true;
        // A numeric 7 in the payload matches the id "7" given as text.
        QTest::newRow("ids in any form") << "{\"buddy_ids\":[7,\"b\"]}"
                                         << "7"
                                         << "c"
                                         << "{\"buddy_ids\":[\"c\",\"b\"]}" << true;
        // Removal shortens the list but keeps the single fields' keys, with null as their value.
        QTest::newRow("removed, the single ids stay as null")
            << "{\"buddy_ids\":[\"a\"],\"divemaster_id\":\"a\",\"instructor_id\":\"b\"}"
            << "a"
            << ""
            << "{\"buddy_ids\":[],\"divemaster_id\":null,\"instructor_id\":\"b\"}" << true;
        QTest::newRow("single ids replaced") << "{\"divemaster_id\":\"a\",\"instructor_id\":\"a\"}"
                                             << "a"
                                             << "n"
                                             << "{\"divemaster_id\":\"n\",\"instructor_id\":\"n\"}" << true;
    }
    void rewrite() {
        QFETCH(QString, payload);
        QFETCH(QString, oldId);
        QFETCH(QString, newId);
        QFETCH(QString, expected);
        QFETCH(bool, changed);
        Json j = parsed(payload);
        // The table has no way to hold a missing id, so an empty newId stands for removal and
        // becomes nullopt here.
        const std::optional<QString> to = newId.isEmpty() ? std::nullopt : std::optional<QString>(newId);
        QCOMPARE(rewriteBuddyRefs(j, oldId, to), changed);
        // The expected text is parsed and dumped too, so spacing and key order in the table do not
        // matter.
        QCOMPARE(QString::fromStdString(j.dump()), QString::fromStdString(parsed(expected).dump()));
    }

    void keepKnown() {
        Json j =
            parsed(QStringLiteral("{\"buddy_ids\":[\"a\",\"gone\",\"b\"],\"buddy_names\":[\"A\",\"G\",\"B\"],"
                                  "\"divemaster_id\":\"gone2\",\"instructor_id\":\"a\"}"));
        QVERIFY(keepKnownBuddyRefs(j, {QStringLiteral("a"), QStringLiteral("b")}));
        QCOMPARE(QString::fromStdString(j.dump()),
                 QStringLiteral("{\"buddy_ids\":[\"a\",\"b\"],\"buddy_names\":[\"A\",\"B\"],"
                                "\"divemaster_id\":null,\"instructor_id\":\"a\"}"));
        // A second pass finds only known ids and nulls, so it must report no change.
        QVERIFY(!keepKnownBuddyRefs(j, {QStringLiteral("a"), QStringLiteral("b")}));
        Json none = parsed(QStringLiteral("{\"notes\":\"x\",\"divemaster_id\":null}"));
        // Even with no known ids, a payload without the lists and with a null single id has
        // nothing to drop.
        QVERIFY(!keepKnownBuddyRefs(none, {}));
    }
};

PELARVINDE_TEST(BuddyRefsTest)
#include "tst_buddyrefs.moc"
