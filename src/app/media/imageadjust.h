#pragma once

#include <QByteArray>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <qcoro/qcorotask.h>

// The crop frame as fractions of the turned photo's width and height.
struct CropFractions {
    double left = 0;
    double top = 0;
    double right = 1;
    double bottom = 1;
    bool operator==(const CropFractions &) const = default;
};

// What a drag on the stage moves: nothing, the whole frame, or one corner.
enum class CropHandle { none, move, nw, ne, sw, se };

namespace cropframe {
constexpr double smallest = 0.08;   // of the turned photo's width and height
constexpr double cornerReach = 22;  // px, inclusive
constexpr double moveMargin = 8;    // px around the frame
constexpr double leastStage = 8;    // px: a smaller stage takes no drags
} // namespace cropframe

// The turned photo fitted whole into the stage and centred; empty when either has no size.
QRectF fittedPhotoRect(QSizeF stage, QSizeF turnedPhoto);
// The crop frame on the stage.
QRectF cropFrameOnStage(const QRectF &fitted, const CropFractions &crop);
// The handle under a press: the first corner in reach (nw, ne, sw, se), else the frame
// when the press lies within it grown by the margin, else none.
CropHandle cropHandleAt(const QRectF &frame, QPointF at);
// The crop after a drag step of `delta` (fractions of the fitted width and height):
// corners keep the smallest size, the frame keeps its size and stays inside.
CropFractions dragCropFrame(CropFractions crop, CropHandle handle, QPointF delta);

// The photo turned clockwise by quarter turns (taken modulo 4); zero turns give the
// image itself.
QImage rotateUiImage(const QImage &source, int quarterTurns);
// The pixels the fractions cover, rounded to whole pixels; the source itself when they
// cover all of it.
QImage cropUiImage(const QImage &source, const CropFractions &crop);
// Throws std::runtime_error("png encode failed") when the encoder gives nothing.
QByteArray encodePng(const QImage &image);
// Turned, then cropped, as PNG bytes; on the calling thread.
QByteArray applyImageAdjustNow(CropFractions crop, int quarterTurns, const QImage &source);
// The same on a worker thread; its failure reaches the awaiting caller.
[[nodiscard]] QCoro::Task<QByteArray> applyImageAdjust(CropFractions crop, int quarterTurns, QImage source);
// The photo of the bytes, upright, decoded on a worker thread; null when it cannot be
// decoded.
[[nodiscard]] QCoro::Task<QImage> decodeUiImage(QByteArray bytes);

// "IMG_0042.HEIC" → "IMG_0042.png"; an empty name gives "photo.png".
QString pngFilename(const QString &name);
