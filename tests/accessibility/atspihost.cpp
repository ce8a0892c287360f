// The application as a diver starts it, against the service at the address given, with the
// platform's services in memory (no keychain or portal is needed on the walk's own bus).
//   pelarvinde-atspi-host SERVICE_URL [WIDTHxHEIGHT]
#include "apprun.h"
#include "fakeplatform.h"
#include "platform/clock.h"
#include "widgets/map/tileservices.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char *argv[]) {
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: pelarvinde-atspi-host SERVICE_URL [WIDTHxHEIGHT]\n");
        return 2;
    }
    const QString base = args.at(1);
    const QStringList size = args.value(2, QStringLiteral("1600x1000")).split(QLatin1Char('x'));
    testing::FakePlatform platform;
    platform.locale = platform::FixedLocale(QStringLiteral("en_GB"), true);
    // The walk waits as a person does: timers run on the real clock.
    platform::SystemClock clock;
    platform::Services services = platform.registry();
    services.clock = &clock;
    platform.install(services);
    tileservices::setServiceBases(base, base);
    QTemporaryDir videos;
    PelarvindeAppState::Options options;
    options.api.baseUrl = base;
    options.videoCacheFolder = videos.path();
    AppRun run(std::move(options));
    if (!run.loaded() || !run.window()) {
        std::fprintf(stderr, "pelarvinde-atspi-host: the root view did not load\n");
        return 5;
    }
    run.window()->setPosition(0, 0);
    run.window()->resize(size.value(0).toInt() > 0 ? size.value(0).toInt() : 1600,
                         size.value(1).toInt() > 0 ? size.value(1).toInt() : 1000);
    run.window()->requestActivate();
    return QGuiApplication::exec();
}
