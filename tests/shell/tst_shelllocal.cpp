#include "../localservice/servicerunner.h"
#include "fakeplatform.h"
#include "root/pelarvindeappstate.h"
#include "rootview.h"
#include "taskwait.h"
#include "testregistry.h"
#include "theme/apptheme.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace testing;

namespace {
QQuickItem *shownItem(QQmlApplicationEngine &engine, const char *key) {
    auto *item = engine.rootObjects().value(0)->findChild<QQuickItem *>(QString::fromLatin1(key));
    return item && item->isVisible() && item->width() > 0 ? item : nullptr;
}
} // namespace

// The window against the real service program: the demo account signs in to the shell
// and signs out to the login page.
class ShellLocalTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theDemoAccountSignsInToTheShellAndOut() {
        FakePlatform platform;
        LocalService service;
        QVERIFY2(service.start(0, {QStringLiteral("--seed-demo")}), qPrintable(service.output()));
        const auto demo = QRegularExpression(QStringLiteral("demo account: (\\S+) password: (\\S+)"))
                              .match(service.output());
        QVERIFY2(demo.hasMatch(), qPrintable(service.output()));
        QTemporaryDir videos;
        PelarvindeAppState::Options options;
        options.api.baseUrl = service.baseUrl();
        options.videoCacheFolder = videos.path();
        PelarvindeAppState state(std::move(options));
        QQmlApplicationEngine engine;
        AppTheme::useThemeController(engine, state.theme());
        QVERIFY(loadRootView(engine));
        state.start();
        QTRY_VERIFY_WITH_TIMEOUT(shownItem(engine, "login-page"), 15'000);

        state.signInWithPassword(demo.captured(1), demo.captured(2));
        QTRY_VERIFY_WITH_TIMEOUT(shownItem(engine, "app-shell"), 15'000);
        QTRY_VERIFY(shownItem(engine, "shell-rail"));
        QVERIFY(shownItem(engine, "globe-yield-slot"));
        const auto *name =
            engine.rootObjects().value(0)->findChild<QObject *>(QStringLiteral("identity-name"));
        QVERIFY(name);
        QCOMPARE(name->property("text").toString(), state.session().identityName());
        QVERIFY(!state.session().identityName().isEmpty());

        state.signOut();
        QTRY_VERIFY_WITH_TIMEOUT(shownItem(engine, "login-page"), 15'000);
        QTRY_VERIFY(!engine.rootObjects().value(0)->findChild<QObject *>(QStringLiteral("app-shell")));
        await(state.sessionWritesDone());
    }
};

PELARVINDE_TEST(ShellLocalTest)
#include "tst_shelllocal.moc"
