// The points the globe places: a new list keeps the rows of points that stay (their views
// are reused), tells what changed, and the placement follows the projection.
#include "testregistry.h"
#include "widgets/globe/globecontroller.h"
#include "widgets/globe/globepointmodel.h"
#include "widgets/globe/globeringimages.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

namespace {

GlobePoint point(const QString &id, int z = 0, bool selected = false, double lat = 0, double lon = 0) {
    GlobePoint p;
    p.id = id;
    p.z = z;
    p.selected = selected;
    p.latitude = lat;
    p.longitude = lon;
    return p;
}

QVariant role(const GlobePointModel &m, int row, GlobePointModel::Role r) {
    return m.data(m.index(row), r);
}

} // namespace

class GlobePointsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aNewListKeepsTheRowsThatStay() {
        GlobePointModel model;
        model.setPoints({point(QStringLiteral("a")), point(QStringLiteral("b")), point(QStringLiteral("c"))});
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        // "a" is selected and drawn last; "c" goes, "d" comes.
        model.setPoints({point(QStringLiteral("b")), point(QStringLiteral("d")), point(QStringLiteral("a"), 10, true)});
        QCOMPARE(reset.count(), 0);
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(removed.count(), 1);
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(role(model, 2, GlobePointModel::KeyRole).toString(), QStringLiteral("a"));
        QCOMPARE(role(model, 2, GlobePointModel::SelectedRole).toBool(), true);
        QCOMPARE(role(model, 2, GlobePointModel::ZRole).toInt(), 10);
        QCOMPARE(role(model, 0, GlobePointModel::KeyRole).toString(), QStringLiteral("b"));
    }

    void theFarSideIsHidden() {
        GlobeController globe;
        globe.viewBuilt(400, 400);
        globe.setBaseRadius(100);
        globe.replacePoints({point(QStringLiteral("front"), 0, false, 0, 10), point(QStringLiteral("back"), 0, false, 0, 170)});
        const GlobePointModel &m = *globe.points();
        QVERIFY(role(m, 0, GlobePointModel::ShownRole).toBool());
        QVERIFY(!role(m, 1, GlobePointModel::ShownRole).toBool());
        QVERIFY(std::abs(role(m, 0, GlobePointModel::XRole).toDouble() - (200 + 100 * std::sin(10 * M_PI / 180))) < 1e-9);
        QSignalSpy moved(globe.points(), &QAbstractItemModel::dataChanged);
        globe.turnTo({0, 170}, false);
        QVERIFY(!role(m, 0, GlobePointModel::ShownRole).toBool());
        QVERIFY(role(m, 1, GlobePointModel::ShownRole).toBool());
        QCOMPARE(moved.count(), 1);
        // A tap off the sphere has no position; one on it picks where it lands.
        QVERIFY(!globe.pick(QPointF(5, 5), QSizeF(400, 400)));
        const auto at = globe.pick(QPointF(200, 200), QSizeF(400, 400));
        QVERIFY(at && std::abs(at->longitude - 170) < 1e-9 && std::abs(at->latitude) < 1e-9);
        const auto there = globe.project(20, 150, QSizeF(400, 400));
        const auto back = globe.pick(*there, QSizeF(400, 400));
        QVERIFY(back && std::abs(back->latitude - 20) < 1e-9 && std::abs(back->longitude - 150) < 1e-9);
    }

    // A spin moves the views that attached themselves, without a change note per row; a
    // point whose view is gone is told through the model again.
    void anAttachedViewIsMovedDirectly() {
        GlobeController globe;
        globe.viewBuilt(400, 400);
        globe.setBaseRadius(100);
        globe.replacePoints({point(QStringLiteral("front"), 0, false, 0, 10), point(QStringLiteral("back"), 0, false, 0, 170)});
        auto *front = new QQuickItem;
        front->setSize(QSizeF(100, 100));
        QQuickItem back;
        back.setSize(QSizeF(20, 20));
        globe.points()->attachCell(QStringLiteral("front"), front);
        globe.points()->attachCell(QStringLiteral("back"), &back);
        QSignalSpy moved(globe.points(), &QAbstractItemModel::dataChanged);
        globe.turnTo({0, 170}, false);
        QCOMPARE(moved.count(), 0);
        QVERIFY(!front->isVisible() && !front->isEnabled());
        QVERIFY(back.isVisible() && back.isEnabled());
        QCOMPARE(back.position(), QPointF(190, 190));
        const GlobePointModel &m = *globe.points();
        QVERIFY(role(m, 1, GlobePointModel::ShownRole).toBool());
        delete front;
        globe.turnTo({0, 10}, false);
        QCOMPARE(moved.count(), 1);
        QVERIFY(!back.isVisible());
        globe.points()->detachCell(QStringLiteral("back"), &back);
        globe.turnTo({0, 170}, false);
        QCOMPARE(moved.count(), 2);
    }

    void theRingPictureDrawsWhatItsAddressSays() {
        const QImage plain = GlobeRingImageProvider::draw(QStringLiteral("#163044/#f4fbff/4/60"), QSize(60, 60));
        QCOMPARE(plain.size(), QSize(60, 60));
        QCOMPARE(plain.pixelColor(30, 1), QColor(0xf4, 0xfb, 0xff));
        QCOMPARE(plain.pixelColor(30, 30), QColor(0x16, 0x30, 0x44));
        QCOMPARE(plain.pixelColor(1, 1).alpha(), 0);
        // With a colour the diver glyph is drawn in it across the middle.
        const QImage glyph = GlobeRingImageProvider::draw(QStringLiteral("#163044/#f4fbff/4/60/#ff0000"), QSize(120, 120));
        int red = 0;
        for (int x = 20; x < 100; ++x)
            for (int y = 20; y < 100; ++y)
                if (glyph.pixelColor(x, y).red() > 200 && glyph.pixelColor(x, y).green() < 80) ++red;
        QVERIFY2(red > 100, qPrintable(QString::number(red)));
        for (const char *bad : {"", "#163044/#f4fbff/4", "#163044/#f4fbff/40/60", "nope/#f4fbff/4/60",
                                "#163044/#f4fbff/4/60/nope", "#163044/#f4fbff/4/9000", "#163044/#f4fbff/-1/60"})
            QVERIFY2(GlobeRingImageProvider::draw(QLatin1String(bad), QSize()).isNull(), bad);
    }
};

PELARVINDE_TEST(GlobePointsTest)
#include "tst_globepoints.moc"
