#include "copykeyscan.h"
#include "testregistry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

QMap<QString, QStringList> scanOne(const QString &fileName, const QString &text,
                                   const QSet<QString> &notKeys = {}) {
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(QStringLiteral("api")));
    QFile file(dir.filePath(fileName));
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write(text.toUtf8());
    file.close();
    return copyscan::usedKeys(dir.path(), notKeys);
}

} // namespace

class CopyKeyScanTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void findsTheKeysOfEveryKindOfUse_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("UiCopy::t forms") << "api/a.cpp"
                                         << "UiCopy::t(QStringLiteral(\"buddy\"));\nUiCopy::t(u\"diver\", "
                                            "{{QStringLiteral(\"name\"), n}});"
                                         << QStringList{"buddy", "diver"};
        QTest::newRow("of and translate take the key second")
            << "api/a.cpp"
            << "UiCopy::of(this, QStringLiteral(\"site\"));\nUiCopy::translate(\"de\", \"school\");"
            << QStringList{"school", "site"};
        QTest::newRow("both sides of a choice") << "api/a.cpp"
                                                << "UiCopy::t(isVideo ? QStringLiteral(\"errVideoTooLarge\") "
                                                   ": QStringLiteral(\"errMediaTooLarge\"));"
                                                << QStringList{"errMediaTooLarge", "errVideoTooLarge"};
        QTest::newRow("the shared helper, qualified and taken in")
            << "api/a.cpp"
            << "using l10n::t;\nt(\"oneSite\");\nl10n::t(\"nSites\", {{\"count\", c}});\nt(frozen ? \"a\" : "
               "\"b\");"
            << QStringList{"a", "b", "nSites", "oneSite"};
        QTest::newRow("a t of another kind is no lookup") << "api/a.cpp"
                                                          << "x.t(\"alpha\");\nt(\"beta\");" << QStringList{};
        QTest::newRow("keys kept for later")
            << "api/a.cpp"
            << "const char *keys[] = {l10n::copyKey(\"ocean\"), copyKey(\"lake\")};"
            << QStringList{"lake", "ocean"};
        QTest::newRow("camel case literals anywhere")
            << "api/a.cpp"
            << "refuse(r, \"errDiveSave\");\nconst char *k = \"errPhotoMissing\";"
            << QStringList{"errDiveSave", "errPhotoMissing"};
        QTest::newRow("families are not keys")
            << "api/a.cpp"
            << "UiCopy::t(QStringLiteral(\"cond_\") + value);\nUiCopy::t(\"ms\" + code);" << QStringList{};
        QTest::newRow("JSON keys and comments are not keys")
            << "api/a.cpp"
            << "f.text(\"display_name\");\n// t(\"oldKey\") \"aComment\"\n/* \"blockKey\" */"
            << QStringList{};
        QTest::newRow("QML") << "api/Page.qml"
                             << "Text { text: Copy.t(\"accept\", {name: \"x\"}) }\nText { text: Copy.t(done "
                                "? \"yes\" : \"no\") }\n"
                                "Text { objectName: \"logbook-row\"; text: \"notAKey\" }"
                             << QStringList{"accept", "no", "yes"};
    }
    void findsTheKeysOfEveryKindOfUse() {
        QFETCH(QString, file);
        QFETCH(QString, text);
        QFETCH(QStringList, keys);
        keys.sort();
        QCOMPARE(scanOne(file, text).keys(), keys);
    }

    void namesThatAreNoKeysCanBeSetAside() {
        const auto used =
            scanOne(QStringLiteral("api/a.cpp"), QStringLiteral("kind(\"createDive\", \"errX\");"),
                    {QStringLiteral("createDive")});
        QCOMPARE(used.keys(), QStringList{"errX"});
        QCOMPARE(used.value(QStringLiteral("errX")), QStringList{"api/a.cpp"});
    }

    void readsTheGeneratedTextsOfQml() {
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("Login.qml")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(
            "Button { text: Copy.gen.loginPassword }\nText { text: Copy.gen.offlinePendingSync(3) }\n");
        file.close();
        QCOMPARE(copyscan::generatedTextsRead(dir.path()).keys(),
                 (QStringList{"loginPassword", "offlinePendingSync"}));
    }
};

PELARVINDE_TEST(CopyKeyScanTest)
#include "tst_copykeyscan.moc"
