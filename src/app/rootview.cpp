#include "rootview.h"

#include "theme/backdropimages.h"
#include "urlguard.h"
#include "widgets/globe/globecellphotos.h"
#include "widgets/globe/globeringimages.h"

#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QUrl>
#include <memory>

namespace {

// Tool tips of every control share one per engine, drawn by the toolkit's style, which would
// read markup in a tip that names a person; made plain once, before any tip shows.
void makeToolTipsPlain(QQmlEngine &engine) {
    QQmlComponent tips(&engine);
    tips.setData("import QtQuick\nimport QtQuick.Controls\n"
                 "Item { Component.onCompleted: { const shown = ToolTip.toolTip.contentItem;"
                 " if (shown && shown.textFormat !== undefined) shown.textFormat = Text.PlainText } }\n",
                 QUrl(QStringLiteral("qrc:/Pelarvinde/plaintooltips.qml")));
    const std::unique_ptr<QObject> made(tips.create());
    if (!made) qWarning().noquote() << "tool tips stay as the style draws them:" << tips.errorString();
}

} // namespace

void prepareEngine(QQmlEngine &engine) {
    // Before anything loads: the image providers below take the engine's network access.
    installUrlGuard(engine);
    // The module's files sit under the resource root.
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.addImageProvider(QLatin1String(BackdropImageProvider::providerId), new BackdropImageProvider);
    engine.addImageProvider(QLatin1String(GlobeRingImageProvider::providerId), new GlobeRingImageProvider);
    engine.addImageProvider(QLatin1String(GlobeCellPhotoProvider::providerId), new GlobeCellPhotoProvider(engine.networkAccessManagerFactory()));
    makeToolTipsPlain(engine);
}

bool loadRootView(QQmlApplicationEngine &engine) {
    prepareEngine(engine);
    engine.load(QUrl(QStringLiteral("qrc:/Pelarvinde/PelarvindeApp.qml")));
    return !engine.rootObjects().isEmpty();
}
