// The item editor as it is drawn: its drop-down choices read as fields in either appearance.
#include "equipmentfixture.h"
#include "qmlharness.h"
#include "shownequipmenteditor.h"
#include "testregistry.h"

#include <QImage>
#include <QQuickItem>
#include <QTest>
#include <cstdlib>

using testing::EquipmentFixture;
using testing::ShownEditor;

namespace {

// The colour drawn at a point of an item, in the window's grab.
QColor drawnAt(const QImage &shot, QQuickItem *item, QPointF at) {
    const QPointF p = item->mapToScene(at) * shot.devicePixelRatio();
    return shot.pixelColor(int(p.x()), int(p.y()));
}

int distance(const QColor &a, const QColor &b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

} // namespace

class EquipmentEditorLookTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Dark, the category box stands out from the sheet by the frame of the text fields
    // beside it; light, by its fill.
    void theChoicesStandOutFromTheSheet_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void theChoicesStandOutFromTheSheet() {
        QFETCH(bool, dark);
        EquipmentFixture f;
        ShownEditor shown(f, dark);
        QVERIFY(shown.editor);
        testing::QmlHarness &harness = shown.harness;
        harness.settle();
        QQuickItem *box = harness.find(QStringLiteral("personal-equipment-category"));
        QQuickItem *field = harness.find(QStringLiteral("personal-equipment-brand"));
        QQuickItem *sheet = harness.find(QStringLiteral("equipment-editor"));
        QVERIFY(box && field && sheet);
        const QImage shot = harness.grab();
        const QColor sheetColour = drawnAt(shot, sheet, QPointF(4, box->mapToItem(sheet, QPointF(0, box->height() / 2)).y()));
        const QColor boxEdge = drawnAt(shot, box, QPointF(0.5, box->height() / 2));
        const QColor boxInside = drawnAt(shot, box, QPointF(box->width() / 2, 3));
        const QColor fieldEdge = drawnAt(shot, field, QPointF(0.5, field->height() / 2));
        if (dark) {
            QVERIFY2(distance(boxEdge, fieldEdge) <= 12,
                     qPrintable(boxEdge.name() + QStringLiteral(" against ") + fieldEdge.name()));
            QVERIFY2(distance(boxEdge, sheetColour) >= 60,
                     qPrintable(boxEdge.name() + QStringLiteral(" on ") + sheetColour.name()));
        } else {
            QVERIFY2(distance(boxInside, sheetColour) >= 12,
                     qPrintable(boxInside.name() + QStringLiteral(" on ") + sheetColour.name()));
        }
    }
};

PELARVINDE_TEST(EquipmentEditorLookTest)
#include "tst_equipmenteditorlook.moc"
