#include "media/imageadjust.h"

#include "media/imagecodec.h"
#include "media/mediaworkers.h"

#include <QFuture>
#include <QTransform>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>
#include <qcoro/qcorofuture.h>
#include <stdexcept>

namespace {

int roundHalfUp(double value) {
    return int(std::floor(value + 0.5));
}

struct AdjustOutcome {
    QByteArray png;
    std::string error;
};

AdjustOutcome adjustOnWorker(CropFractions crop, int quarterTurns, QImage source) {
    try {
        return {applyImageAdjustNow(crop, quarterTurns, source), {}};
    } catch (const std::exception &e) {
        return {{}, e.what()};
    }
}

} // namespace

QImage rotateUiImage(const QImage &source, int quarterTurns) {
    const int turns = ((quarterTurns % 4) + 4) % 4;
    if (turns == 0 || source.isNull()) return source;
    // Whole quarter turns move pixels without resampling.
    return source.transformed(QTransform().rotate(90.0 * turns));
}

QImage cropUiImage(const QImage &source, const CropFractions &crop) {
    const int W = source.width();
    const int H = source.height();
    if (W <= 0 || H <= 0) return source;
    const int x = qBound(0, roundHalfUp(crop.left * W), W - 1);
    const int y = qBound(0, roundHalfUp(crop.top * H), H - 1);
    const int w = qBound(1, roundHalfUp((crop.right - crop.left) * W), W - x);
    const int h = qBound(1, roundHalfUp((crop.bottom - crop.top) * H), H - y);
    if (x == 0 && y == 0 && w == W && h == H) return source;
    return source.copy(x, y, w, h);
}

QByteArray encodePng(const QImage &image) {
    QByteArray bytes = encodePngBytes(image);
    if (bytes.isEmpty()) throw std::runtime_error("png encode failed");
    return bytes;
}

QByteArray applyImageAdjustNow(CropFractions crop, int quarterTurns, const QImage &source) {
    // Intermediate images are released as this scope ends; the source is the caller's.
    const QImage turned = rotateUiImage(source, quarterTurns);
    const QImage cropped = cropUiImage(turned, crop);
    return encodePng(cropped);
}

QCoro::Task<QByteArray> applyImageAdjust(CropFractions crop, int quarterTurns, QImage source) {
    const AdjustOutcome outcome =
        co_await QtConcurrent::run(&mediaWorkers(), &adjustOnWorker, crop, quarterTurns, std::move(source));
    if (!outcome.error.empty()) throw std::runtime_error(outcome.error);
    co_return outcome.png;
}

QCoro::Task<QImage> decodeUiImage(QByteArray bytes) {
    co_return co_await QtConcurrent::run(&mediaWorkers(), &decodeUprightImage, std::move(bytes));
}

QString pngFilename(const QString &name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) return QStringLiteral("photo.png");
    const auto dot = trimmed.lastIndexOf(QLatin1Char('.'));
    return (dot > 0 ? trimmed.left(dot) : trimmed) + QStringLiteral(".png");
}
