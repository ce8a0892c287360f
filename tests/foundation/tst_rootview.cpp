#include "rootview.h"
#include "testregistry.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>

class RootViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void loadsBrandedWindow() {
        QQmlApplicationEngine engine;
        QVERIFY(loadRootView(engine));
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
        QVERIFY(window);
        QCOMPARE(window->title(), QStringLiteral("Pelarvinde"));
        auto *wordmark = window->findChild<QQuickItem *>(QStringLiteral("brand-wordmark"));
        QVERIFY(wordmark);
        QVERIFY(wordmark->isVisible());
    }
};

PELARVINDE_TEST(RootViewTest)
#include "tst_rootview.moc"
