/*
 * Checks that JsonBox behaves as a value: copies are independent, equality looks at content, and
 * moved-from or default boxes hold null.
 */
#include "api/json/jsonbox.h"
#include "api/json/jsonfull.h"
#include "testregistry.h"

class JsonBoxTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void copiesAreDeepAndCompareByValue() {
        JsonBox a(Json::parse(R"({"dive_type": "boat"})"));
        JsonBox b = a;
        (*b)["ppo2"] = 1.4;
        QCOMPARE(a->size(), std::size_t(1));
        QVERIFY(!(a == b));
        b->erase("ppo2");
        QVERIFY(a == b);

        JsonBox moved = std::move(b);
        QVERIFY((*moved)["dive_type"] == "boat");
        QVERIFY(b->is_null()); // a moved-from box is still usable
        // Copy assignment must also revive the moved-from box, so b compares equal to a again.
        b = a;
        QVERIFY(b == a);
        QVERIFY(JsonBox()->is_null());
        QVERIFY(JsonBox::emptyObject()->is_object());
    }
};

PELARVINDE_TEST(JsonBoxTest)
#include "tst_jsonbox.moc"
