#include "rootview.h"

#include "theme/backdropimages.h"
#include "widgets/globe/globecellphotos.h"
#include "widgets/globe/globeringimages.h"

#include <QQmlApplicationEngine>
#include <QUrl>

void prepareEngine(QQmlEngine &engine) {
    // The module's files sit under the resource root.
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.addImageProvider(QLatin1String(BackdropImageProvider::providerId), new BackdropImageProvider);
    engine.addImageProvider(QLatin1String(GlobeRingImageProvider::providerId), new GlobeRingImageProvider);
    engine.addImageProvider(QLatin1String(GlobeCellPhotoProvider::providerId), new GlobeCellPhotoProvider(engine.networkAccessManagerFactory()));
}

bool loadRootView(QQmlApplicationEngine &engine) {
    prepareEngine(engine);
    engine.load(QUrl(QStringLiteral("qrc:/Pelarvinde/PelarvindeApp.qml")));
    return !engine.rootObjects().isEmpty();
}
