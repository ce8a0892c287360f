// The points the globe places: a new list keeps the rows of points that stay (their views
// are reused), tells what changed, and the placement follows the projection.
#include "qmlharness.h"
#include "testregistry.h"
#include "widgets/globe/globecontroller.h"
#include "widgets/globe/globepointmodel.h"
#include "widgets/globe/globeringimages.h"
#include "widgets/navigator/appnavigator.h"

#include <QAccessible>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QSGRendererInterface>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <functional>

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

// A crowd of plain cells over a dark sea, the way the globe stacks them: own sites (z 1) over
// the others, of several colours.
QList<GlobePoint> crowd() {
    QRandomGenerator rng(11);
    const QList<QColor> colours{QColor(0x2e, 0xe6, 0xff), QColor(0xff, 0x8a, 0x3d), QColor(0x9b, 0xe1, 0x5d)};
    QList<GlobePoint> points;
    for (int i = 0; i < 140; ++i) {
        GlobePoint p = point(QStringLiteral("c%1").arg(i, 3, 10, QLatin1Char('0')), rng.bounded(4) == 0 ? 1 : 0, false,
                             rng.bounded(50.0) - 25, rng.bounded(70.0) - 35);
        p.colour = colours[rng.bounded(int(colours.size()))];
        p.label = p.id;
        points << p;
    }
    return points;
}

// The crowd drawn by the views alone, or with the plain cells drawn by the globe's layers.
constexpr const char *crowdScene = R"(import QtQuick
import Pelarvinde
Item {
    id: root
    required property GlobeController controller
    required property bool layered
    Rectangle { anchors.fill: parent; color: "#0b3d5c" }
    GlobeCellLayer { anchors.fill: parent; points: root.controller.points; level: 0; visible: root.layered }
    GlobeCellLayer { anchors.fill: parent; z: 1; points: root.controller.points; level: 1; visible: root.layered }
    Repeater {
        model: root.controller.points
        delegate: GlobePointView { layered: root.layered }
    }
})";

QImage drawnCrowd(bool layered) {
    GlobeController globe;
    globe.viewBuilt(800, 600);
    globe.setBaseRadius(260);
    globe.replacePoints(crowd());
    testing::QmlHarness harness(QSize(800, 600));
    QQuickItem *root = harness.loadData(crowdScene, {{QStringLiteral("controller"), QVariant::fromValue(&globe)},
                                                     {QStringLiteral("layered"), layered}});
    if (!root) qWarning() << harness.error();
    harness.settle();
    return root ? harness.grab() : QImage();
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

    // The tree a screen reader is handed holds the cells drawn and none other: hidden ones
    // would all stand at one empty spot. A turn swaps which are in it.
    void onlyTheDrawnCellsAreInTheAccessibilityTree() {
        GlobeController globe;
        globe.viewBuilt(400, 400);
        globe.setBaseRadius(100);
        QList<GlobePoint> points;
        for (const auto &[id, lon] : {std::pair{"front-a", 5.0}, {"front-b", 15.0}, {"back-a", 170.0},
                                       {"back-b", 175.0}, {"back-c", -170.0}}) {
            GlobePoint p = point(QString::fromLatin1(id), 0, false, 0, lon);
            p.kind = QStringLiteral("temp");
            p.label = QString::fromLatin1(id);
            p.valueText = QStringLiteral("21");
            p.dotSize = 24;
            points << p;
        }
        globe.replacePoints(points);
        testing::QmlHarness harness(QSize(400, 400));
        QVERIFY2(harness.loadData(crowdScene, {{QStringLiteral("controller"), QVariant::fromValue(&globe)},
                                               {QStringLiteral("layered"), false}}),
                 qPrintable(harness.error()));
        harness.settle();
        if (!QAccessible::isActive()) QAccessible::setActive(true);
        // Everything in the tree, hidden or not, by the names it carries.
        const auto inTree = [&] {
            QStringList names;
            std::function<void(QAccessibleInterface *, int)> collect = [&](QAccessibleInterface *face, int depth) {
                if (!face || depth > 100) return;
                if (const QString name = face->text(QAccessible::Name); !name.isEmpty()) names << name;
                for (int i = 0; i < face->childCount(); ++i) collect(face->child(i), depth + 1);
            };
            collect(QAccessible::queryAccessibleInterface(harness.window()), 0);
            names.sort();
            return names;
        };
        QCOMPARE(inTree(), (QStringList{QStringLiteral("front-a"), QStringLiteral("front-b")}));
        globe.turnTo({0, 175}, false);
        QVERIFY(harness.waitFor([&] { return !inTree().contains(QStringLiteral("front-a")); }));
        QCOMPARE(inTree(),
                 (QStringList{QStringLiteral("back-a"), QStringLiteral("back-b"), QStringLiteral("back-c")}));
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

    // The layer draws the plain cells pixel for pixel as their views did, in the same order
    // over one another, though it leaves out the rings that the ones above hide.
    void theLayerDrawsTheCrowdAsTheViewsDo() {
        {
            testing::QmlHarness probe(QSize(10, 10));
            if (probe.window()->rendererInterface()->graphicsApi() == QSGRendererInterface::Software) {
                // The run that draws with OpenGL must not pass by skipping.
                if (qEnvironmentVariableIsSet("PELARVINDE_REQUIRE_GL")) QFAIL("no OpenGL: the layer drew nothing");
                QSKIP("the software renderer draws no custom geometry: the cells' views draw themselves there");
            }
        }
        const QImage views = drawnCrowd(false);
        const QImage layered = drawnCrowd(true);
        QVERIFY(!views.isNull() && views.size() == layered.size());
        int differing = 0, worst = 0;
        for (int y = 0; y < views.height(); ++y)
            for (int x = 0; x < views.width(); ++x) {
                const QColor a = views.pixelColor(x, y), b = layered.pixelColor(x, y);
                const int d = std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                                        std::abs(a.blue() - b.blue())});
                if (d > 0) ++differing;
                worst = std::max(worst, d);
            }
        if (differing > 0) {
            views.save(QStringLiteral("/tmp/globe-crowd-views.png"));
            layered.save(QStringLiteral("/tmp/globe-crowd-layered.png"));
        }
        // Something was drawn: the crowd covers much of the middle.
        int ringPixels = 0;
        for (int x = 200; x < 600; ++x)
            if (views.pixelColor(x, 300) != QColor(0x0b, 0x3d, 0x5c)) ++ringPixels;
        QVERIFY2(ringPixels > 200, qPrintable(QString::number(ringPixels)));
        QVERIFY2(differing == 0, qPrintable(QStringLiteral("%1 pixels differ, by up to %2").arg(differing).arg(worst)));
    }

    // A site's photo fills the disc inside its ring; the corners of the photo's square, outside
    // the ring, show the sea behind, not the photo. A photo that does not load leaves the ring as it is.
    void aSitesPhotoIsCutToTheDiscInsideItsRing() {
        QFETCH(QString, photoName);
        QFETCH(bool, shown);
        QTemporaryDir dir;
        QImage magenta(300, 200, QImage::Format_RGB32);
        magenta.fill(QColor(0xff, 0x00, 0xff));
        QVERIFY(magenta.save(dir.filePath(QStringLiteral("wide photo.png"))));
        GlobeController globe;
        globe.viewBuilt(400, 400);
        globe.setBaseRadius(150);
        GlobePoint site = point(QStringLiteral("s1"));
        site.photoUrl = QUrl::fromLocalFile(dir.filePath(photoName)).toString();
        globe.replacePoints({site});
        testing::QmlHarness harness(QSize(400, 400));
        QQuickItem *root = harness.loadData(crowdScene, {{QStringLiteral("controller"), QVariant::fromValue(&globe)},
                                                         {QStringLiteral("layered"), false}});
        QVERIFY2(root, qPrintable(harness.error()));
        const QString key = QStringLiteral("site-cell-ring");
        QVERIFY(harness.find(key));
        QVERIFY(harness.waitFor([&] { return harness.property(key, "status").toInt() != 2; })); // not loading
        QCOMPARE(harness.property(key, "status").toInt() == 1, shown); // ready
        harness.settle();
        QQuickItem *photo = harness.find(key);
        const QPointF centre = photo->mapToScene(QPointF(photo->width() / 2, photo->height() / 2));
        const double half = photo->width() / 2;
        const QImage drawn = harness.grab();
        const auto at = [&](double dx, double dy) {
            return drawn.pixelColor(int(std::lround(centre.x() + dx)), int(std::lround(centre.y() + dy)));
        };
        QCOMPARE(at(0, 0) == QColor(0xff, 0x00, 0xff), shown);
        QCOMPARE(at(half - 4, 0) == QColor(0xff, 0x00, 0xff), shown);
        for (const auto &corner : {QPointF(-1, -1), QPointF(1, -1), QPointF(-1, 1), QPointF(1, 1)})
            // The sea, perhaps under the ring's shadow: nothing of the photo.
            QVERIFY2(at(corner.x() * (half - 2), corner.y() * (half - 2)).red() < 0x40,
                     qPrintable(at(corner.x() * (half - 2), corner.y() * (half - 2)).name()));
    }
    void aSitesPhotoIsCutToTheDiscInsideItsRing_data() {
        QTest::addColumn<QString>("photoName");
        QTest::addColumn<bool>("shown");
        QTest::newRow("a wide photo") << QStringLiteral("wide photo.png") << true;
        QTest::newRow("no photo there") << QStringLiteral("missing.png") << false;
    }

    // A globe full of sites with photos fetches them all and shows each in its own cell; the
    // one whose address fails keeps its bare ring while the others show.
    void manyCellsEachShowTheirOwnPhoto() {
        QTemporaryDir dir;
        GlobeController globe;
        globe.viewBuilt(800, 600);
        globe.setBaseRadius(260);
        QList<GlobePoint> points;
        QHash<QString, QColor> colours;
        for (int i = 0; i < 24; ++i) {
            const QString id = QStringLiteral("s%1").arg(i);
            GlobePoint site = point(id, 0, false, (i / 6) * 15.0 - 22.5, (i % 6) * 15.0 - 37.5);
            const QString name = QStringLiteral("%1.png").arg(id);
            if (i != 7) {
                const QColor colour = QColor::fromHsv(i * 15, 255, 255);
                QImage photo(120, 90, QImage::Format_RGB32);
                photo.fill(colour);
                QVERIFY(photo.save(dir.filePath(name)));
                colours.insert(id, colour);
            }
            site.photoUrl = QUrl::fromLocalFile(dir.filePath(name)).toString();
            points << site;
        }
        globe.replacePoints(points);
        testing::QmlHarness harness(QSize(800, 600));
        QQuickItem *root = harness.loadData(crowdScene, {{QStringLiteral("controller"), QVariant::fromValue(&globe)},
                                                         {QStringLiteral("layered"), false}});
        QVERIFY2(root, qPrintable(harness.error()));
        const auto photos = [&] {
            QList<QQuickItem *> found, open{root};
            while (!open.isEmpty()) {
                QQuickItem *item = open.takeLast();
                if (item->objectName() == QLatin1String("site-cell-ring")) found << item;
                open << item->childItems();
            }
            return found;
        };
        QVERIFY(harness.waitFor([&] {
            const QList<QQuickItem *> all = photos();
            return all.size() == 24 && std::all_of(all.begin(), all.end(), [](QQuickItem *p) { return p->property("status").toInt() != 2; });
        }));
        harness.settle();
        const QImage drawn = harness.grab();
        int shown = 0;
        for (QQuickItem *photo : photos()) {
            // The cell's key names its site and its photo's address.
            QQuickItem *cell = photo->parentItem()->parentItem();
            const QString id = cell->objectName().section(QLatin1Char('-'), 2, 2);
            const QPointF centre = photo->mapToScene(QPointF(photo->width() / 2, photo->height() / 2));
            const QColor seen = drawn.pixelColor(int(centre.x()), int(centre.y()));
            const bool ready = photo->property("status").toInt() == 1;
            QVERIFY2(ready == colours.contains(id), qPrintable(id));
            QVERIFY2(photo->isVisible() == ready, qPrintable(id));
            if (!ready) continue;
            ++shown;
            const QColor wanted = colours.value(id);
            const int apart = std::abs(seen.red() - wanted.red()) + std::abs(seen.green() - wanted.green()) +
                              std::abs(seen.blue() - wanted.blue());
            QVERIFY2(apart <= 6, qPrintable(id + QLatin1Char(' ') + seen.name() + QLatin1Char(' ') + wanted.name()));
        }
        QCOMPARE(shown, 23);
    }

    // While the globe spins, the views of plain cells stay where they were and take no
    // input; the cell under the pointer follows the globe, and so does every cell that draws
    // itself. At rest every view stands where its point is again.
    void whileItSpinsOnlyTheCellsThatNeedItMove() {
        GlobeController globe;
        globe.viewBuilt(400, 400);
        globe.setBaseRadius(150);
        GlobePoint counted = point(QStringLiteral("counted"), 0, false, 0, 20);
        counted.badge = 4;
        const QList<GlobePoint> points{point(QStringLiteral("plain"), 0, false, 0, -20), counted,
                                       point(QStringLiteral("pointed"), 0, false, 30, 0)};
        QQuickItem plain, badge, pointed;
        for (QQuickItem *item : {&plain, &badge, &pointed}) item->setSize(QSizeF(104, 104));
        globe.points()->attachCell(QStringLiteral("plain"), &plain);
        globe.points()->attachCell(QStringLiteral("counted"), &badge);
        globe.points()->attachCell(QStringLiteral("pointed"), &pointed);
        globe.points()->setLayered(true);
        globe.replacePoints(points);
        const QPointF plainAt = plain.position();
        const auto middle = [](QQuickItem &item) { return item.position() + QPointF(52, 52); };
        const QPointF pointedAt = middle(pointed);
        globe.points()->setPointer(pointedAt.x(), pointedAt.y(), true);
        QCOMPARE(globe.points()->cellAt(pointedAt.x(), pointedAt.y()), QStringLiteral("pointed"));

        globe.startRotation(0.05);
        const QPointF badgeAt = badge.position();
        QTest::qWait(200);
        QCOMPARE(plain.position(), plainAt);
        QVERIFY(!plain.isEnabled());
        QVERIFY(badge.position() != badgeAt && badge.isEnabled());
        QVERIFY(middle(pointed) != pointedAt && pointed.isEnabled());
        // A tap on where the plain cell has gone finds it there.
        const auto now = globe.project(0, -20, QSizeF(400, 400));
        QVERIFY(now);
        QCOMPARE(globe.points()->cellAt(now->x(), now->y()), QStringLiteral("plain"));

        globe.stopRotation();
        QTRY_VERIFY(plain.isEnabled());
        QCOMPARE(middle(plain), *globe.project(0, -20, QSizeF(400, 400)));
        QCOMPARE(middle(pointed), *globe.project(30, 0, QSizeF(400, 400)));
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

    // A page or a sheet over the globe takes the pointer: a site beneath it, where the pointer
    // rests, shows no tip over what covers it, while the pointer stays or moves on it.
    void aSitesTipStaysHiddenUnderARoute() {
        GlobeController globe;
        globe.viewBuilt(400, 400);
        globe.setBaseRadius(150);
        GlobePoint site = point(QStringLiteral("blue-hole|"));
        site.label = QStringLiteral("Blue Hole");
        site.tooltip = QStringLiteral("Blue Hole \u00b7 Your dive");
        globe.replacePoints({site});
        testing::QmlHarness harness(QSize(400, 400));
        AppNavigator navigator;
        QVERIFY2(
            harness.loadData("import QtQuick\nimport Pelarvinde\n"
                             "NavigatorHost { id: root; required property GlobeController controller\n"
                             " Repeater { model: root.controller.points; delegate: GlobePointView {} } }",
                             {{QStringLiteral("navigator"), QVariant::fromValue<QObject *>(&navigator)},
                              {QStringLiteral("controller"), QVariant::fromValue(&globe)}}),
            qPrintable(harness.error()));
        harness.settle();
        QQuickItem *cell = harness.find(QStringLiteral("site-cell-blue-hole-none"));
        QVERIFY(cell);
        const QPoint on = cell->mapToScene(QPointF(cell->width() / 2, cell->height() / 2)).toPoint();
        const QPoint aside(5, 5);
        QTest::mouseMove(harness.window(), aside);
        QTest::mouseMove(harness.window(), on);
        QVERIFY(harness.waitFor([&] { return harness.shownToolTip() == site.tooltip; }));
        QTest::mouseMove(harness.window(), aside);
        QVERIFY(harness.waitFor([&] { return harness.shownToolTip().isEmpty(); }));

        RouteSpec routeSpec;
        routeSpec.typeName = QStringLiteral("BusyBlock");
        routeSpec.look.kind = NavigatorRoute::Page;
        QVERIFY(navigator.push(routeSpec));
        harness.settle();
        for (const QPoint &at : {on, on + QPoint(1, 0), on + QPoint(1, 1)}) {
            QTest::mouseMove(harness.window(), at);
            QTest::qWait(600);
            QCOMPARE(harness.shownToolTip(), QString());
        }
        navigator.back();
    }
};

PELARVINDE_TEST(GlobePointsTest)
#include "tst_globepoints.moc"
