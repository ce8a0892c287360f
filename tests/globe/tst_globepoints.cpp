// The points the globe places: a new list keeps the rows of points that stay (their views
// are reused), tells what changed, and the placement follows the projection.
#include "testregistry.h"
#include "widgets/globe/globecontroller.h"
#include "widgets/globe/globepointmodel.h"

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
};

PELARVINDE_TEST(GlobePointsTest)
#include "tst_globepoints.moc"
