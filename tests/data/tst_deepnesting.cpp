#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "api/records/noticerecords.h"
#include "data/divecomputers.h"
#include "data/fingerprintstore.h"
#include "data/jsonparse.h"
#include "data/libdcdump.h"
#include "data/libdcprofile.h"
#include "offline/memoryofflinestore.h"
#include "offline/offlinestatefile.h"
#include "testregistry.h"

#include <functional>

namespace {

constexpr int kDeep = 100'000;

QByteArray nestedArrays(int depth) {
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}

// A dump that would be fine but for one carried-along key nested `depth` deep.
QByteArray dumpCarrying(const QByteArray &value) {
    return R"({"format":"pelarvinde.libdc/1","serial":"S1","dives":[{"samples":[{"time_s":0,"depth_m":1}],)"
           R"("fingerprint":"ab","started_at":"2024-05-01T08:00:00","x":)" +
           value + "}]}";
}

} // namespace

// Every reader of JSON from outside meets 100,000 nested arrays, bare and inside a value it
// would otherwise take, and answers as it answers any text that is not JSON: no value that
// deep is ever built, so nothing copies, compares or writes it back out.
class DeepNestingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyReaderRefusesIt_data() {
        QTest::addColumn<std::function<bool(const QByteArray &)>>("refuses");
        // A text the reader takes, with "@" where the deep value goes.
        QTest::addColumn<QByteArray>("around");
        // How deep the whole text may nest and still be taken.
        QTest::addColumn<int>("deepest");
        using Check = std::function<bool(const QByteArray &)>;
        const QByteArray dump = dumpCarrying("@");
        const auto both = [](const char *name, const QByteArray &around, const Check &check,
                             int deepest = kJsonMaxDepth) {
            QTest::newRow(QByteArray(name) + ", bare") << check << QByteArray("@") << deepest;
            QTest::newRow(QByteArray(name) + ", inside") << check << around << deepest;
        };
        both("parse", dump, [](const QByteArray &text) {
            try {
                (void)json::parse(text);
                return false;
            } catch (const JsonReadError &) {
                return true;
            }
        });
        both("parse or null", dump, [](const QByteArray &text) { return json::parseOrNull(text).is_null(); });
        both("error detail", R"({"detail":"no","x":@})",
             [](const QByteArray &text) { return json::detail(text).isEmpty(); });
        both("dump recogniser", dump, [](const QByteArray &text) { return !looksLikeLibdcJson(text); });
        both("dump reader", dump, [](const QByteArray &text) { return !readLibdcDump(text); });
        both("dump slice", dump, [](const QByteArray &text) { return !sliceLibdcDump(text, 0); });
        both("fingerprint of a dump", dump, [](const QByteArray &text) { return !fingerprintOfDump(text, 0); });
        both("fingerprint store", R"({"S1":{"fp":"ab","at":"2024-05-01T08:00:00"},"x":@})",
             [](const QByteArray &text) { return decodeFingerprintStore(QString::fromUtf8(text)).isEmpty(); });
        both("dump parser's error", R"({"error":"bad","x":@})", [](const QByteArray &text) {
            return helperError(text, QStringLiteral("stopped")) == QLatin1String("stopped");
        });
        both("offline state file", R"({"dives":[{"id":"d1","started_at":"2024-05-01T08:30:00.000Z"}],"x":@})",
             [](const QByteArray &text) {
                 MemoryOfflineStore store;
                 return !readStateFile(text, store) && store.dives().isEmpty();
             },
             kJsonStoredMaxDepth);
        both("notice payload", R"({"dive_id":"d1","x":@})", [](const QByteArray &text) {
            Json notice = Json::object();
            notice["id"] = "n1";
            notice["kind"] = "chat";
            notice["payload"] = text.toStdString();
            return AppNotification::fromJson(notice).payload.get() == Json::object();
        });
    }
    void everyReaderRefusesIt() {
        QFETCH(std::function<bool(const QByteArray &)>, refuses);
        QFETCH(QByteArray, around);
        const auto at = around.indexOf('@');
        // Shallow, the text around is taken; 100,000 deep, it is refused.
        if (around != "@") QVERIFY(!refuses(QByteArray(around).replace(at, 1, "[[1]]")));
        QVERIFY(refuses(QByteArray(around).replace(at, 1, nestedArrays(kDeep))));
    }

    // Each reader takes a text exactly as deep as its limit and refuses one a level deeper:
    // the limit is the shared one, the program's own state file alone keeps a margin.
    void everyReaderHoldsTheLimit_data() { everyReaderRefusesIt_data(); }
    void everyReaderHoldsTheLimit() {
        QFETCH(std::function<bool(const QByteArray &)>, refuses);
        QFETCH(QByteArray, around);
        QFETCH(int, deepest);
        if (around == "@") QSKIP("a bare list is nothing any of these readers takes");
        const auto at = around.indexOf('@');
        const QByteArray before = around.left(at);
        const int outside =
            int(before.count('{') + before.count('[') - before.count('}') - before.count(']'));
        const auto nestedTo = [&](int depth) {
            return QByteArray(around).replace(at, 1, nestedArrays(depth - outside));
        };
        QVERIFY(!refuses(nestedTo(deepest)));
        QVERIFY(refuses(nestedTo(deepest + 1)));
    }

    // The same dump nested as deep as a reader takes is read and written back whole, so
    // the refusal above is the depth's and nothing else's.
    void theLimitItselfIsTaken() {
        const QByteArray dump = dumpCarrying(nestedArrays(kJsonMaxDepth - 3));
        QVERIFY(looksLikeLibdcJson(dump));
        QVERIFY(readLibdcDump(dump));
        QVERIFY(fingerprintOfDump(dump, 0));
        const auto slice = sliceLibdcDump(dump, 0);
        QVERIFY(slice);
        QCOMPARE(json::parse(slice->bytes)["dives"][0]["x"].dump(), nestedArrays(kJsonMaxDepth - 3).toStdString());
        QVERIFY(!looksLikeLibdcJson(dumpCarrying(nestedArrays(kJsonMaxDepth - 2))));
    }
};

PELARVINDE_TEST(DeepNestingTest)
#include "tst_deepnesting.moc"
