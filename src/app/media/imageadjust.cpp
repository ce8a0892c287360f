/*
 * Turns, crops and re-encodes a photo, and works out the geometry of the crop frame the user
 * drags. The frame is kept as fractions of the turned photo, so the same values serve the stage on
 * screen and the full-size pixels. A press is matched to a handle, drag steps change the
 * fractions, and the final fractions go to applyImageAdjust. Decoding and adjusting run on the
 * media worker pool, while the geometry functions are plain calculations without shared state.
 */
#include "media/imageadjust.h"

#include "media/imagecodec.h"
#include "media/mediaworkers.h"

#include <QFuture>
#include <QTransform>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>
#include <utility>
#include <qcoro/qcorofuture.h>
#include <stdexcept>

namespace {

// Halves go up for negative values too: 2.5 gives 3 and -0.5 gives 0.
int roundHalfUp(double value) {
    return int(std::floor(value + 0.5));
}

// Carries a worker's result across threads: the failure travels as text, and applyImageAdjust
// throws it again for its caller. An empty `error` means success.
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
    // The remainder of a negative number is negative in C++, so 4 is added before the second
    // modulo: -1 becomes 3, a turn of 270 degrees clockwise.
    const int turns = ((quarterTurns % 4) + 4) % 4;
    if (turns == 0 || source.isNull()) return source;
    // Whole quarter turns move pixels without resampling.
    return source.transformed(QTransform().rotate(90.0 * turns));
}

QImage cropUiImage(const QImage &source, const CropFractions &crop) {
    const int W = source.width();
    const int H = source.height();
    if (W <= 0 || H <= 0) return source;
    // The start is held to the last pixel, which leaves room for at least one pixel of width and
    // height. The size is then cut at the edge: for W = 101, left 0.5 and right 1, x is 51 and the
    // rounded width 51 is held to 50.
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
    // The fractions refer to the turned photo, so cropping before the turn would cut out another
    // part.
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
    // Only the last extension is replaced, and a leading dot is not taken for one: "a.tar.gz"
    // gives "a.tar.png", ".photo" gives ".photo.png".
    const auto dot = trimmed.lastIndexOf(QLatin1Char('.'));
    return (dot > 0 ? trimmed.left(dot) : trimmed) + QStringLiteral(".png");
}

QRectF fittedPhotoRect(QSizeF stage, QSizeF turnedPhoto) {
    if (stage.width() <= 0 || stage.height() <= 0 || turnedPhoto.width() <= 0 || turnedPhoto.height() <= 0)
        return {};
    // A 1000 x 500 photo on a 400 x 300 stage becomes 400 x 200, with 50 px free above and below.
    const QSizeF size = turnedPhoto.scaled(stage, Qt::KeepAspectRatio);
    return {QPointF((stage.width() - size.width()) / 2, (stage.height() - size.height()) / 2), size};
}

QRectF cropFrameOnStage(const QRectF &fitted, const CropFractions &crop) {
    return QRectF(QPointF(fitted.left() + crop.left * fitted.width(), fitted.top() + crop.top * fitted.height()),
                  QPointF(fitted.left() + crop.right * fitted.width(),
                          fitted.top() + crop.bottom * fitted.height()));
}

CropHandle cropHandleAt(const QRectF &frame, QPointF at) {
    const std::pair<CropHandle, QPointF> corners[] = {{CropHandle::nw, frame.topLeft()},
                                                      {CropHandle::ne, frame.topRight()},
                                                      {CropHandle::sw, frame.bottomLeft()},
                                                      {CropHandle::se, frame.bottomRight()}};
    // Corners are tried before the frame, because their reach overlaps it; otherwise a press just
    // inside a corner would move the whole frame.
    for (const auto &[handle, corner] : corners)
        if (std::hypot(at.x() - corner.x(), at.y() - corner.y()) <= cropframe::cornerReach) return handle;
    const double m = cropframe::moveMargin;
    if (frame.adjusted(-m, -m, m, m).contains(at)) return CropHandle::move;
    return CropHandle::none;
}

// The incoming crop must lie within 0 to 1 and have at least the smallest size, since std::clamp
// is undefined when its lower bound exceeds the upper one.
CropFractions dragCropFrame(CropFractions crop, CropHandle handle, QPointF delta) {
    const double least = cropframe::smallest;
    const double dx = delta.x();
    const double dy = delta.y();
    // Each edge stops at the photo's border or at the smallest distance from its opposite: with
    // right at 0.5, left goes no further than 0.42.
    const auto keepLeft = [&] { crop.left = std::clamp(crop.left + dx, 0.0, crop.right - least); };
    const auto keepRight = [&] { crop.right = std::clamp(crop.right + dx, crop.left + least, 1.0); };
    const auto keepTop = [&] { crop.top = std::clamp(crop.top + dy, 0.0, crop.bottom - least); };
    const auto keepBottom = [&] { crop.bottom = std::clamp(crop.bottom + dy, crop.top + least, 1.0); };
    switch (handle) {
    case CropHandle::none:
        break;
    case CropHandle::nw:
        keepLeft();
        keepTop();
        break;
    case CropHandle::ne:
        keepRight();
        keepTop();
        break;
    case CropHandle::sw:
        keepLeft();
        keepBottom();
        break;
    case CropHandle::se:
        keepRight();
        keepBottom();
        break;
    case CropHandle::move: {
        CropFractions moved{crop.left + dx, crop.top + dy, crop.right + dx, crop.bottom + dy};
        // Pushes an overshooting frame back by the overshoot, so its size stays: -0.1 to 0.4
        // becomes 0 to 0.5, and 0.7 to 1.1 becomes 0.6 to 1. Clamping both edges separately would
        // shrink it.
        const auto shift = [](double &low, double &high) {
            if (low < 0) {
                high -= low;
                low = 0;
            } else if (high > 1) {
                low -= high - 1;
                high = 1;
            }
        };
        shift(moved.left, moved.right);
        shift(moved.top, moved.bottom);
        crop = moved;
        break;
    }
    }
    return crop;
}
