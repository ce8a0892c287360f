#include "accessibilitywalk.h"
#include "fakeplatform.h"
#include "qmlharness.h"
#include "testregistry.h"

#include <QQuickItem>
#include <QTest>

using namespace testing;

// A chat's row on the buddies sheet is read as it is shown: who wrote, then the last
// message with its creature glyphs as their names, once, never the code typed for them.
class BuddyRowReadingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aChatRowReadsItsGlyphsByNameOnce() {
        FakePlatform platform;
        QmlHarness harness(QSize(500, 200));
        QVERIFY2(harness.loadData(R"(
import QtQuick
import Pelarvinde
Column {
    width: 480
    BuddyRow {
        objectName: "chat-lotte"; width: 480; tappable: true
        title: "Lotte Bakker"; subtitle: "A :murene: here"; photo: undefined
        subtitlePieces: [{ text: "A ", glyph: "", label: "" }, { text: "", glyph: "moray", label: "chatPickMoray" },
                         { text: " here", glyph: "", label: "" }]
    }
}
)"),
                 qPrintable(harness.error()));
        QCOMPARE(nameAScreenReaderHears(harness.find(QStringLiteral("chat-lotte"))),
                 QStringLiteral("Lotte Bakker, A Moray eel here"));
        // Nothing under the row says its lines a second time, nor the glyph's code.
        const QStringList heard = accessibleNames(harness.window());
        QCOMPARE(heard.filter(QStringLiteral("Lotte Bakker")).size(), 1);
        QVERIFY2(heard.filter(QStringLiteral(":murene:")).isEmpty(), qPrintable(heard.join(QLatin1Char('|'))));
        QVERIFY2(heard.filter(QStringLiteral("moray")).isEmpty(), qPrintable(heard.join(QLatin1Char('|'))));
    }
};

PELARVINDE_TEST(BuddyRowReadingTest)
#include "tst_buddyrowreading.moc"
