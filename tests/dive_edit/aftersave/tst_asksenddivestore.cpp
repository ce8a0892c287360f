/*
 * Checks a yes/no choice kept in the platform's preferences under a key made from an optional user
 * id. A choice that was never saved reads as true. The FakePlatform has to exist before a store
 * loads or saves, because its preferences are the storage that the stores read and the tests write
 * to directly.
 */
#include "fakeplatform.h"
#include "features/dive_edit/aftersave/asksenddivestore.h"
#include "testregistry.h"

using testing::FakePlatform;

class AskSendDiveStoreTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void keys_data() {
        QTest::addColumn<std::optional<QString>>("user");
        QTest::addColumn<QString>("key");
        QTest::newRow("a user") << std::optional<QString>("u1") << "ask_send_dive_after_save_u1";
        QTest::newRow("spaces around the id")
            << std::optional<QString>(" u1 ") << "ask_send_dive_after_save_u1";
        QTest::newRow("a blank id") << std::optional<QString>("  ") << "ask_send_dive_after_save";
        QTest::newRow("no user") << std::optional<QString>() << "ask_send_dive_after_save";
    }
    void keys() {
        QFETCH(std::optional<QString>, user);
        QFETCH(QString, key);
        QCOMPARE(AskSendDiveStore(user).key(), key);
    }

    void eachUserKeepsTheirOwnChoice() {
        FakePlatform platform;
        const AskSendDiveStore ana(QStringLiteral("ana"));
        const AskSendDiveStore bo(QStringLiteral("bo"));
        QVERIFY(ana.load());
        ana.save(false);
        QVERIFY(!ana.load());
        QVERIFY(bo.load());
        QVERIFY(AskSendDiveStore(std::nullopt).load());
        // The id is trimmed for the key, so this store reads the false that ana saved.
        QVERIFY(!AskSendDiveStore(QStringLiteral(" ana ")).load());
        ana.save(true);
        QVERIFY(ana.load());
    }

    void storedValuesOfAnotherForm() {
        FakePlatform platform;
        const AskSendDiveStore store(QStringLiteral("u1"));
        // What an INI-backed store gives back after a restart.
        platform.preferences.setValue(store.key(), QStringLiteral("false"));
        QVERIFY(!store.load());
        platform.preferences.setValue(store.key(), QStringLiteral("true"));
        QVERIFY(store.load());
        // The number 0 does not read as false: load() answers true, as it does for a key never
        // written. The text "false" does turn the choice off.
        platform.preferences.setValue(store.key(), 0);
        QVERIFY(store.load());
    }
};

PELARVINDE_TEST(AskSendDiveStoreTest)
#include "tst_asksenddivestore.moc"
