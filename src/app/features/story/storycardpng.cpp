/*
 * Turns one story card into PNG bytes in three stages: decode the pictures on the media worker
 * pool, draw the card through Qt Quick, then encode the drawing on the same pool.
 * buildStoryCardPng runs the stages in that order and gathers what the drawing needs in one
 * StoryCardInputs value. The drawing uses a QML engine and a window, which belong to the GUI
 * thread, so only work on bytes and QImage values goes to the pool. Pictures that are absent or
 * unreadable travel on as null images, while a card that cannot be drawn throws.
 */
#include "features/story/storycardpng.h"

#include "api/records/apiexception.h"
#include "l10n/uicopy.h"
#include "media/mediaworkers.h"

#include <QBuffer>
#include <QDebug>
#include <QImageReader>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtConcurrent/QtConcurrentRun>
#include <memory>
#include <qcoro/qcorofuture.h>

using l10n::t;

QImage decodeStoryStillNow(const std::optional<QByteArray> &bytes) {
    if (!bytes || bytes->isEmpty()) return {};
    QBuffer buffer;
    buffer.setData(*bytes);
    if (!buffer.open(QIODevice::ReadOnly)) return {};
    QImageReader reader(&buffer);
    // Applies the orientation stored in the picture's metadata, so a photo taken with the camera
    // on its side is drawn upright.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    return image;
}

QCoro::Task<QImage> decodeStoryStill(std::optional<QByteArray> bytes) {
    if (!bytes || bytes->isEmpty()) co_return QImage();
    co_return co_await QtConcurrent::run(&mediaWorkers(), [](QByteArray data) { return decodeStoryStillNow(data); },
                                         *bytes);
}

QImage renderStoryCard(QQmlEngine *engine, const StoryCardInputs &inputs) {
    if (!engine || !inputs.view) throw ApiException(t("storyCardRenderFailed"));
    const StoryAspectInfo size = storyAspectInfo(inputs.aspect);
    const QSize pixels(size.width * storyCardPixelRatio, size.height * storyCardPixelRatio);

    QQuickWindow window;
    window.setColor(Qt::transparent);
    window.resize(pixels);
    // Declared before the component and the item, so it is destroyed after them on every way out,
    // the throws included: the item is handed a plain pointer to it.
    StoryCardFace face;
    face.setInputs(inputs);
    QQmlComponent component(engine);
    component.setData("import QtQuick\nimport Pelarvinde\nStoryCardPanel {}\n",
                      QUrl(QStringLiteral("qrc:/story/storycardrender.qml")));
    std::unique_ptr<QObject> made(component.createWithInitialProperties(
        {{QStringLiteral("face"), QVariant::fromValue(&face)},
         {QStringLiteral("renderScale"), double(storyCardPixelRatio)}}));
    auto *item = qobject_cast<QQuickItem *>(made.get());
    if (!item) {
        qWarning().noquote() << "story card:" << component.errorString();
        throw ApiException(t("storyCardRenderFailed"));
    }
    // Laid out at the logical size, drawn three times as large.
    item->setSize(QSizeF(size.width, size.height));
    // Scaling from the top left keeps the corner at 0,0. From the default centre origin, a 360 by
    // 450 item at scale 3 would start at -360,-450 and fall partly outside the window.
    item->setTransformOrigin(QQuickItem::TopLeft);
    item->setScale(storyCardPixelRatio);
    item->setParentItem(window.contentItem());
    QImage image = window.grabWindow();
    // The item leaves the window and is destroyed while the window and the face still exist.
    item->setParentItem(nullptr);
    made.reset();
    if (image.isNull()) throw ApiException(t("storyCardRenderFailed"));
    // A screen of its own pixel ratio would grab more pixels than the card has.
    if (image.size() != pixels)
        image = image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The pixel count is final here. A ratio kept from the screen would make the image report a
    // smaller logical size than its pixels.
    image.setDevicePixelRatio(1);
    return image;
}

QByteArray encodeStoryPng(const QImage &image) {
    QByteArray out;
    QBuffer buffer(&out);
    // A light compression level: the default spent most of the card's time squeezing the
    // backdrop's pixels for a file a third smaller.
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG", 60)) return {};
    return out;
}

QCoro::Task<QByteArray> buildStoryCardPng(QQmlEngine *engine, StoryCardPngInputs in) {
    // The engine can be destroyed while the pictures decode. The check after both waits turns that
    // into an exception instead of a use of a dead pointer.
    const QPointer<QQmlEngine> alive(engine);
    StoryCardInputs inputs;
    const std::optional<QByteArray> backdropBytes = in.backdrop ? in.backdrop : in.brandBackdrop;
    inputs.backdrop = co_await decodeStoryStill(backdropBytes);
    inputs.wordmark = co_await decodeStoryStill(in.wordmark);
    if (!alive) throw ApiException(t("storyCardRenderFailed"));
    inputs.view = std::move(in.view);
    inputs.aspect = in.aspect;
    inputs.kind = in.kind;
    inputs.showPin = in.satellite;
    inputs.showName = in.showName;
    inputs.showBuddies = in.showBuddies;
    inputs.showProfile = in.showProfile;
    inputs.showNumber = in.showNumber;
    QImage image = renderStoryCard(alive, inputs);
    // Lets go of the decoded pictures before the encoding, which needs only the drawn image.
    inputs = StoryCardInputs();
    co_return co_await QtConcurrent::run(&mediaWorkers(), [](QImage drawn) { return encodeStoryPng(drawn); },
                                         std::move(image));
}
