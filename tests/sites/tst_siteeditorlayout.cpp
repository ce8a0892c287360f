// The site editor's form in a small window as the diver fills it in: its rows keep apart
// while they show, and what scrolls out of the form leaves nothing of itself behind: the
// window as drawn equals the window drawn anew, the photo buttons and the country label
// gone from across the altitude row, the map's pin from outside the form.
#include "api/httppelarvindeapi.h"
#include "api/records/session.h"
#include "fakeplatform.h"
#include "fakeservice.h"
#include "features/sites/editor/siteeditorpagestate.h"
#include "offline/offlineengine.h"
#include "qmlharness.h"
#include "testregistry.h"
#include "widgets/navigator/appnavigator.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <algorithm>
#include <memory>

using testing::FakeReply;
using testing::QmlHarness;

namespace {

// The part of the item inside the form's scrolled view, in the window; empty when it
// lies wholly outside the view or is hidden.
QRectF siteFormShownPart(QmlHarness &harness, QQuickItem *item, QQuickItem *view) {
    if (!item || !harness.isShown(item->objectName())) return {};
    return item->mapRectToScene(item->boundingRect()) & view->mapRectToScene(view->boundingRect());
}

int siteFormPixelsApart(const QImage &a, const QImage &b, const QRect &within) {
    int apart = 0;
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))}) > 8)
                ++apart;
        }
    return apart;
}

} // namespace

class SiteEditorLayoutTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void whatScrollsAwayLeavesNothingBehind() {
        testing::FakePlatform platform;
        testing::FakeService fake;
        QVERIFY(fake.start());
        fake.route("GET", "/operators/directory/nearby", FakeReply::json(200, R"({"items":[]})"));
        HttpPelarvindeApi::Options options;
        options.baseUrl = fake.baseUrl().toString();
        OfflineEngine outbox;
        HttpPelarvindeApi api(QStringLiteral("macos"), &outbox, options);
        Session session;
        session.accessToken = QStringLiteral("tok");
        session.userId = QStringLiteral("u1");
        SiteEditorServices services;
        services.api = &api;
        services.session = [session] { return session; };

        QmlHarness harness(QSize(900, 700));
        AppNavigator navigator;
        QVERIFY(harness.hostNavigator(&navigator));
        QCoro::Task<bool> shown = showSiteEditorPage(services);
        QVERIFY(harness.waitForShown(QStringLiteral("new-site-page")));
        // The form's scrolled view: the flickable that holds the form.
        QQuickItem *view = harness.find(QStringLiteral("new-site-page-form"));
        while (view && !view->inherits("QQuickFlickable")) view = view->parentItem();
        QVERIFY(view);
        const QStringList rows = {QStringLiteral("site-editor-photo-pick"), QStringLiteral("site-editor-library-media"),
                                  QStringLiteral("site-editor-label-country"), QStringLiteral("site-editor-alt-0..850"),
                                  QStringLiteral("site-editor-alt-850..1650"), QStringLiteral("site-editor-map")};
        const auto rowsApart = [&]() -> QString {
            for (int i = 0; i < rows.size(); ++i)
                for (int k = i + 1; k < rows.size(); ++k) {
                    const QRectF a = siteFormShownPart(harness, harness.find(rows[i]), view);
                    const QRectF b = siteFormShownPart(harness, harness.find(rows[k]), view);
                    if (!a.isEmpty() && !b.isEmpty() && a.intersects(b)) return rows[i] + QStringLiteral(" meets ") + rows[k];
                }
            return {};
        };
        // Drawn anew: the whole window, not the parts that changed.
        const auto drawnAnew = [&] {
            QQuickItem *page = harness.root();
            page->setOpacity(0.99);
            harness.settle();
            page->setOpacity(1);
            harness.settle();
            return harness.grab();
        };
        const QRect form = view->mapRectToScene(view->boundingRect()).toAlignedRect() & QRect(QPoint(), QSize(900, 700));

        QCOMPARE(rowsApart(), QString());
        // The name typed, then the position pasted, which scrolls the form to the field and
        // the photo buttons and the country label out of it; then the map scrolled past too.
        QVERIFY(harness.type(QStringLiteral("site-editor-name"), QStringLiteral("Oosterschelde, Zeelandbrug")));
        QVERIFY(harness.type(QStringLiteral("site-editor-coord-paste"), QStringLiteral("51.6266, 3.9280")));
        QVERIFY(harness.waitForShown(QStringLiteral("site-editor-map")));
        // Nothing that moves by itself while the pictures are compared: no blinking cursor.
        harness.clearFocus();
        for (const qreal down : {0.0, 200.0}) {
            view->setProperty("contentY", view->property("contentY").toReal() + down);
            QTest::qWait(400);
            harness.settle();
            QCOMPARE(rowsApart(), QString());
            const QImage drawn = harness.grab();
            const QImage anew = drawnAnew();
            const int apart = siteFormPixelsApart(drawn, anew, form);
            if (apart > 0) {
                drawn.save(QStringLiteral("/tmp/site-editor-drawn.png"));
                anew.save(QStringLiteral("/tmp/site-editor-anew.png"));
            }
            QVERIFY2(apart == 0, qPrintable(QStringLiteral("%1 pixels of the form differ at %2").arg(apart).arg(down)));
        }

        // The map scrolled until its pin lies under the footer: nothing of the pin shows
        // outside the form, where it is drawn as it is with the pin hidden.
        QQuickItem *pin = harness.find(QStringLiteral("site-map-pin"));
        QVERIFY(pin);
        const qreal below = pin->mapToScene(QPointF(0, 0)).y() - (form.bottom() + 12);
        view->setProperty("contentY", view->property("contentY").toReal() + below);
        QTest::qWait(400);
        harness.settle();
        const QRectF pinAt = pin->mapRectToScene(pin->boundingRect());
        QVERIFY2(pinAt.top() > form.bottom(), qPrintable(QStringLiteral("the pin at %1").arg(pinAt.top())));
        const QImage withPin = harness.grab();
        pin->setOpacity(0);
        harness.settle();
        const QImage withoutPin = harness.grab();
        pin->setOpacity(1);
        const QRect outside = pinAt.toAlignedRect().adjusted(-4, -4, 4, 4) & QRect(QPoint(), QSize(900, 700));
        QCOMPARE(siteFormPixelsApart(withPin, withoutPin, outside), 0);
    }
};

PELARVINDE_TEST(SiteEditorLayoutTest)
#include "tst_siteeditorlayout.moc"
