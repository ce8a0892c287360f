// From the globe, the diver opens each page and sheet that the more sheet, the navigation
// and the globe's species chip lead to: none lets the globe, the shell or the sheet it came
// from show through where it paints, in either theme, at both window sizes.
#include "journey.h"
#include "qmlharness.h"
#include "root/pelarvindeappstate.h"
#include "testregistry.h"
#include "theme/themecontroller.h"
#include "widgets/navigator/appnavigator.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using journeys::Journey;

namespace {

// Where the top route paints: its overlay's glass column, else its view, short of the
// rounded corners all round.
QRectF pagesPaintedArea(NavigatorRoute *route) {
    QQuickItem *view = route->outer();
    QRectF area = view->mapRectToScene(view->boundingRect());
    if (QQuickItem *glass = testing::findKeyedItem(view, QStringLiteral("overlay-glass")))
        area = glass->mapRectToScene(glass->property("area").toRectF());
    const qreal corner = 32;
    return area.adjusted(corner, corner, -corner, -corner);
}

} // namespace

class PagesJourney : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyPageHidesWhatLiesBeneath_data() {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("dark");
        QTest::newRow("1600x1000 light") << QSize(1600, 1000) << false;
        QTest::newRow("900x700 dark") << QSize(900, 700) << true;
    }
    void everyPageHidesWhatLiesBeneath() {
        QFETCH(QSize, window);
        QFETCH(bool, dark);
        Journey j;
        QVERIFY2(j.startService(), j.why());
        const QString email = QStringLiteral("pages@example.org");
        const QString token = j.createAccount(email);
        QVERIFY2(!token.isEmpty(), j.why());
        QVERIFY2(!j.createDive(token, 18, 42).isEmpty(), j.why());
        QVERIFY2(j.launch(window), j.why());
        QVERIFY2(j.signIn(email), j.why());
        j.acknowledgeMilestones();
        if (dark) j.state().theme()->setMode(ThemeController::Mode::Dark);
        AppNavigator *navigator = AppNavigator::current();
        QVERIFY(navigator);

        // How the diver gets there from the globe: the more sheet's row, or a key of its own.
        const QStringList ways = {QStringLiteral("more-horizon"),        QStringLiteral("more-dashboard"),
                                  QStringLiteral("more-stats"),          QStringLiteral("more-personal"),
                                  QStringLiteral("more-equipment"),      QStringLiteral("more-slideshow"),
                                  QStringLiteral("more-print"),          QStringLiteral("more-new-operator"),
                                  QStringLiteral("more-new-category"),   QStringLiteral("more-new-trip"),
                                  QStringLiteral("more-logbook-settings"), QStringLiteral("nav-new-dive"),
                                  QStringLiteral("nav-new-site"),        QStringLiteral("layer-species")};
        QStringList seeThrough;
        for (const QString &way : ways) {
            QVERIFY2(j.waitFor([&] { return navigator->depth() == 0; }), qPrintable(way));
            // A compact window folds the globe's extra layer chips behind a chip of their own.
            if (way == QStringLiteral("layer-species") && !j.isShown(way))
                QVERIFY2(j.press(QStringLiteral("globe-layer-more")), j.why());
            if (way.startsWith(QLatin1String("more-"))) {
                QVERIFY2(j.openMore(), j.why());
                QVERIFY2(j.waitShown(way), j.why());
            }
            QVERIFY2(j.press(way), j.why());
            // The page it opened, come to rest: faded in, its answers shown.
            NavigatorRoute *route = nullptr;
            QVERIFY2(j.waitFor([&] {
                         route = navigator->top();
                         return route && route->key() != QStringLiteral("more-sheet") && route->outer() &&
                                route->outer()->parentItem() && route->outer()->parentItem()->parentItem() &&
                                route->outer()->parentItem()->parentItem()->opacity() == 1;
                     }),
                     qPrintable(way));
            j.wait(1200);
            QQuickItem *frame = route->outer()->parentItem()->parentItem();
            const QRectF area = pagesPaintedArea(route);
            const int through = testing::seeThroughPixels(frame, area);
            if (through != 0) {
                seeThrough << QStringLiteral("%1 (%2 pixels)").arg(way).arg(through);
                j.shoot(QStringLiteral("pages-through-") + way);
            }
            // Back to the globe.
            for (int i = 0; i < 3 && navigator->depth() > 0; ++i) {
                j.key(Qt::Key_Escape);
                j.waitFor([&] { return navigator->depth() == 0; }, 3000);
            }
        }
        QVERIFY2(seeThrough.isEmpty(), qPrintable(seeThrough.join(QStringLiteral("; "))));
    }
};

PELARVINDE_TEST(PagesJourney)
#include "tst_pages.moc"
