// Stands in for the application library in the host's tests: it writes what the host's
// services hand it to the file named by PELARVINDE_PROBE_LOG, shows a window, and closes it
// when the link "pelarvinde://probe/close" arrives.
#include "appentry.h"
#include "platform/applinkshub.h"
#include "platform/lifecycle.h"
#include "platform/platformservices.h"

#include <QFile>
#include <QGuiApplication>
#include <QWindow>

namespace {

void note(const QByteArray &line) {
    QFile log(qEnvironmentVariable("PELARVINDE_PROBE_LOG"));
    if (log.open(QIODevice::Append)) log.write(line + '\n');
}

} // namespace

extern "C" int pelarvinde_app_run(const platform::Services *services) {
    if (!services || services->abi != platform::Services::currentAbi || !services->appLinks) return 4;
    QWindow window;
    window.setTitle(QStringLiteral("Pelarvinde probe"));
    window.resize(320, 200);
    window.show();
    const auto initial = services->appLinks->initialLink();
    note("initial " + (initial ? initial->toEncoded() : QByteArray("none")));
    services->appLinks->listen([&window](const QUrl &url) {
        note("link " + url.toEncoded());
        if (url == QUrl(QStringLiteral("pelarvinde://probe/close"))) window.close();
    });
    if (services->lifecycle) services->lifecycle->resumed.add([] { note("resumed"); });
    note("ready");
    return QGuiApplication::exec();
}
