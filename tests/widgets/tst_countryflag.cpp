// A country's flag beside a place name: the picture when it loads, else the flag's emoji
// (the one given, or the one of the code), else an empty square keeping the row's shape.
#include "l10n/uicopy.h"
#include "qmlharness.h"
#include "testregistry.h"

#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using testing::QmlHarness;

class CountryFlagTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // An empty "shown" means that no emoji appears and the empty square is expected instead.
    void aFlagThatCannotLoadShowsItsEmoji_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("emoji");
        QTest::addColumn<QString>("shown");
        // As the globe's place line and the search rows give it: a code alone.
        QTest::newRow("a code alone") << QStringLiteral(" nl ") << QString() << QStringLiteral("🇳🇱");
        QTest::newRow("upper case") << QStringLiteral("EG") << QString() << QStringLiteral("🇪🇬");
        // The given emoji wins: without it, the code NL would show the Dutch flag.
        QTest::newRow("the emoji given") << QStringLiteral("NL") << QStringLiteral("🏳") << QStringLiteral("🏳");
        // Three letters are not a country code here, so no emoji can be made from them.
        QTest::newRow("no country") << QStringLiteral("NLD") << QString() << QString();
    }
    void aFlagThatCannotLoadShowsItsEmoji() {
        QFETCH(QString, code);
        QFETCH(QString, emoji);
        QFETCH(QString, shown);
        QmlHarness harness(QSize(300, 100));
        // A flag image service that has no such picture.
        const QString nowhere = QUrl::fromLocalFile(QStringLiteral("/no/such/flag.png")).toString();
        QVERIFY2(harness.loadData("import QtQuick\nimport Pelarvinde\nItem { property alias flag: f\n"
                                  "  CountryFlag { id: f; size: 16 } }"),
                 qPrintable(harness.error()));
        // The fixture sets no objectName, so this key comes from the component itself, as do those
        // of its image and emoji.
        QQuickItem *flag = harness.find(QStringLiteral("country-flag"));
        QVERIFY(flag);
        flag->setProperty("code", code);
        flag->setProperty("emoji", emoji);
        // Spaces do not count: " nl " trims to two letters and gets the address of a picture that
        // does not exist, while "NLD" gets no address. The rows thus cover both a failed load and
        // no picture at all.
        flag->setProperty("url", code.trimmed().size() == 2 ? nowhere : QString());
        // A failed load can be noticed some time after the address is set, so the emoji is looked
        // at only once the image is out of view.
        QVERIFY(harness.waitFor([&] { return !harness.isShown(QStringLiteral("country-flag-image")); }));
        harness.settle();
        if (shown.isEmpty()) {
            QVERIFY(!harness.isShown(QStringLiteral("country-flag-emoji")));
            // The empty square keeps its place.
            QCOMPARE(flag->width(), 16.0);
        } else {
            QVERIFY(harness.isShown(QStringLiteral("country-flag-emoji")));
            QCOMPARE(harness.text(QStringLiteral("country-flag-emoji")), shown);
            QVERIFY(flag->width() > 0);
        }
    }

    // A screen reader names the country in the interface language, not the code's letters.
    void aFlagIsHeardAsItsCountry_data() {
        // The code may be in lower case with spaces around it. One that no country has is heard as
        // its own letters in capitals, so "zz" gives "ZZ".
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("heard");
        QTest::newRow("English") << QStringLiteral("en") << QStringLiteral("BQ")
                                 << QStringLiteral("Bonaire, Sint Eustatius and Saba");
        QTest::newRow("Dutch, lower case") << QStringLiteral("nl") << QStringLiteral(" nl ") << QStringLiteral("Nederland");
        QTest::newRow("no such country") << QStringLiteral("en") << QStringLiteral("zz") << QStringLiteral("ZZ");
    }
    void aFlagIsHeardAsItsCountry() {
        QFETCH(QString, language);
        QFETCH(QString, code);
        QFETCH(QString, heard);
        // The language is bound for the whole process, not for one harness, so the earlier one is
        // kept to be put back.
        const QString before = UiCopy::boundLanguage();
        UiCopy::bind(language);
        QmlHarness harness(QSize(300, 100));
        QVERIFY2(harness.loadData("import QtQuick\nimport Pelarvinde\nItem { CountryFlag { size: 16; code: \"" +
                                  code.toUtf8() + "\" } }"),
                 qPrintable(harness.error()));
        const QString name = testing::nameAScreenReaderHears(harness.find(QStringLiteral("country-flag")));
        // Put back before the comparison, because QCOMPARE leaves the function when it fails and a
        // line after it would not run. The name has been read by then, while the row's language
        // was still bound.
        UiCopy::bind(before);
        QCOMPARE(name, heard);
    }

    // The code NL could give an emoji too, so this also shows that the emoji stays away once there
    // is a picture.
    void aFlagThatLoadsShowsThePicture() {
        QTemporaryDir dir;
        QImage picture(40, 27, QImage::Format_RGB32);
        picture.fill(Qt::red);
        const QString path = dir.filePath(QStringLiteral("nl.png"));
        QVERIFY(picture.save(path));
        QmlHarness harness(QSize(300, 100));
        QVERIFY2(harness.loadData("import QtQuick\nimport Pelarvinde\nItem { CountryFlag { size: 16; code: \"NL\"; url: \"" +
                                  QUrl::fromLocalFile(path).toString().toUtf8() + "\" } }"),
                 qPrintable(harness.error()));
        QVERIFY(harness.waitForShown(QStringLiteral("country-flag-image")));
        QVERIFY(!harness.isShown(QStringLiteral("country-flag-emoji")));
        // The width follows from the size alone, 16 * 1.4 = 22.4. The picture's own shape, 40 by
        // 27, would have given about 23.7.
        QCOMPARE(harness.find(QStringLiteral("country-flag"))->width(), 16 * 1.4);
    }
};

PELARVINDE_TEST(CountryFlagTest)
#include "tst_countryflag.moc"
