#pragma once

#include "media/imageadjust.h"
#include "media/mediapick.h"
#include "root/screenstate.h"

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

// The rotate-and-crop page of one photo: decoded once as it opens, turned by quarter
// turns, cropped by dragging the frame's corners or the frame itself, and applied as a
// new PNG. The page closes when `finished` comes; the adjusted file, the unchanged one
// (when the photo could not be decoded) or nothing is left in the outcome. A failed
// apply shows in place and leaves the page open.
class ImageAdjustSheetState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened with showImageAdjustSheet")
    Q_PROPERTY(bool decoding READ decoding NOTIFY changed)
    Q_PROPERTY(bool decoded READ decoded NOTIFY changed)
    Q_PROPERTY(bool decodeFailed READ decodeFailed NOTIFY changed)
    Q_PROPERTY(int quarterTurns READ quarterTurns NOTIFY changed)
    // The crop frame as fractions of the turned photo (x, y, width, height).
    Q_PROPERTY(QRectF crop READ cropRect NOTIFY changed)
    // The stage the photo is fitted into, as the view lays it out.
    Q_PROPERTY(QSizeF stageSize READ stageSize WRITE setStageSize NOTIFY stageChanged)
    Q_PROPERTY(bool canTurn READ canTurn NOTIFY changed)
    Q_PROPERTY(bool canApply READ canApply NOTIFY changed)
public:
    using Outcome = std::shared_ptr<std::optional<PickedImageFile>>;
    ImageAdjustSheetState(PickedImageFile file, Outcome outcome, QObject *parent = nullptr);
    ~ImageAdjustSheetState() override;

    bool decoding() const { return !decodeOver(); }
    bool decoded() const { return !m_image.isNull(); }
    bool decodeFailed() const { return decodeOver() && m_image.isNull(); }
    int quarterTurns() const { return m_quarterTurns; }
    const CropFractions &crop() const { return m_crop; }
    QRectF cropRect() const;
    CropHandle handle() const { return m_handle; }
    QSizeF stageSize() const { return m_stage; }
    void setStageSize(QSizeF size);
    bool canTurn() const { return decoded() && !busy(); }
    bool canApply() const { return decodeOver() && !busy(); }
    const QImage &image() const { return m_image; }
    // Where the turned photo and the frame lie on the stage.
    QRectF fittedRect() const;
    QRectF frameOnStage() const;

    Q_INVOKABLE void rotateLeft();
    Q_INVOKABLE void rotateRight();
    Q_INVOKABLE void resetCrop();
    Q_INVOKABLE void beginDrag(double x, double y);
    Q_INVOKABLE void dragTo(double x, double y);
    Q_INVOKABLE void endDrag();
    Q_INVOKABLE void apply();
    // Completes with whether the page finished.
    [[nodiscard]] QCoro::Task<bool> applyTask();
    // Decodes the photo; completes once it is decoded (or could not be).
    [[nodiscard]] QCoro::Task<bool> decodeTask();

Q_SIGNALS:
    void changed();
    void stageChanged();
    // The page is done (applied); the view closes it.
    void finished();

private:
    void turnBy(int quarterTurns);
    // A decode that threw ends as one that gave no picture.
    bool decodeOver() const { return m_decodeEnded || !errorText().isEmpty(); }

    PickedImageFile m_file;
    Outcome m_outcome;
    QImage m_image;
    bool m_decodeEnded = false;
    int m_quarterTurns = 0;
    CropFractions m_crop;
    CropHandle m_handle = CropHandle::none;
    QPointF m_last;
    QSizeF m_stage;
};

// Pushes the rotate-and-crop page of the photo on the navigator as a full-window page;
// completes with the adjusted PNG, the photo unchanged when it could not be decoded and
// apply was pressed, or nothing when the page was cancelled or closed otherwise.
[[nodiscard]] QCoro::Task<std::optional<PickedImageFile>> showImageAdjustSheet(PickedImageFile file);
