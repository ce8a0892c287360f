/*
 * Holds the turn, the crop and the drag of one photo and hands the result over through an optional
 * shared with showImageAdjustSheet. That function makes the state, starts the decode and waits for
 * the route to end. Applying fills the outcome before it emits finished, so the waiting side finds
 * the value in place; a page that ends without it leaves the optional empty. The crop is kept in
 * fractions of the turned photo, so a stage of another size needs no new crop.
 */
#include "widgets/media/imageadjustsheetstate.h"

#include "platform/detached.h"
#include "widgets/navigator/appnavigator.h"

ImageAdjustSheetState::ImageAdjustSheetState(PickedImageFile file, Outcome outcome, QObject *parent)
    : ScreenState(parent)
    , m_file(std::move(file))
    , m_outcome(std::move(outcome)) {
    setFailureKey("photoAdjustFail");
    // canTurn and canApply follow busy and the failure.
    connect(this, &ScreenState::busyChanged, this, &ImageAdjustSheetState::changed);
    connect(this, &ScreenState::errorTextChanged, this, &ImageAdjustSheetState::changed);
}

ImageAdjustSheetState::~ImageAdjustSheetState() = default;

QCoro::Task<bool> ImageAdjustSheetState::decodeTask() {
    // A page closed meanwhile lets the decoded photo go with the task.
    return load<QImage>(decodeUiImage(m_file.bytes), [this](QImage decoded) {
        m_image = std::move(decoded);
        // Set for a null picture too: decodeFailed then holds, and canApply lets the file through
        // unchanged.
        m_decodeEnded = true;
        Q_EMIT changed();
    });
}

QRectF ImageAdjustSheetState::cropRect() const {
    return QRectF(QPointF(m_crop.left, m_crop.top), QPointF(m_crop.right, m_crop.bottom));
}

void ImageAdjustSheetState::setStageSize(QSizeF size) {
    if (size == m_stage) return;
    m_stage = size;
    Q_EMIT stageChanged();
}

QRectF ImageAdjustSheetState::fittedRect() const {
    if (m_image.isNull()) return {};
    QSizeF turned = m_image.size();
    if (m_quarterTurns % 2 == 1) turned.transpose();
    return fittedPhotoRect(m_stage, turned);
}

QRectF ImageAdjustSheetState::frameOnStage() const {
    return cropFrameOnStage(fittedRect(), m_crop);
}

void ImageAdjustSheetState::turnBy(int quarterTurns) {
    if (!canTurn()) return;
    // A left turn comes in as 3, so the sum never goes below zero: from 0 it gives 3, and a right
    // turn from 3 gives 7 − 3 = 4, which wraps to 0.
    m_quarterTurns = (m_quarterTurns + quarterTurns) % 4;
    // The fractions belong to the photo as it was turned before and would frame another part of it
    // now.
    m_crop = CropFractions();
    Q_EMIT changed();
}

void ImageAdjustSheetState::rotateLeft() {
    turnBy(3);
}

void ImageAdjustSheetState::rotateRight() {
    turnBy(1);
}

void ImageAdjustSheetState::resetCrop() {
    if (!canTurn()) return;
    m_quarterTurns = 0;
    m_crop = CropFractions();
    Q_EMIT changed();
}

void ImageAdjustSheetState::beginDrag(double x, double y) {
    m_last = QPointF(x, y);
    // With no photo or during a running task the handle stays none, which makes the following
    // dragTo calls do nothing.
    m_handle = decoded() && !busy() ? cropHandleAt(frameOnStage(), m_last) : CropHandle::none;
}

void ImageAdjustSheetState::dragTo(double x, double y) {
    const QPointF at(x, y);
    const QPointF moved = at - m_last;
    // Moved on before the checks, so a dropped step is not added to the next one.
    m_last = at;
    const QRectF fitted = fittedRect();
    if (m_handle == CropHandle::none || fitted.width() < cropframe::leastStage ||
        fitted.height() < cropframe::leastStage)
        return;
    // Pixels become fractions of the fitted photo: 30 pixels on a width of 300 move the frame by
    // 0.1.
    const CropFractions next =
        dragCropFrame(m_crop, m_handle, QPointF(moved.x() / fitted.width(), moved.y() / fitted.height()));
    if (next == m_crop) return;
    m_crop = next;
    Q_EMIT changed();
}

void ImageAdjustSheetState::endDrag() {
    m_handle = CropHandle::none;
}

void ImageAdjustSheetState::apply() {
    runDetached(applyTask(), "adjusting the photo");
}

QCoro::Task<bool> ImageAdjustSheetState::applyTask() {
    if (!canApply()) co_return false;
    if (m_image.isNull()) {
        // Nothing to adjust: the photo goes back as it came.
        *m_outcome = m_file;
        Q_EMIT finished();
        co_return true;
    }
    const QString name = pngFilename(m_file.name);
    QCoro::Task<QByteArray> adjusting = applyImageAdjust(m_crop, m_quarterTurns, m_image);
    std::function<void(QByteArray)> done = [this, name](QByteArray png) {
        *m_outcome = PickedImageFile{std::move(png), name, QStringLiteral("image/png")};
        Q_EMIT finished();
    };
    co_return co_await act<QByteArray>(std::move(adjusting), std::move(done));
}

QCoro::Task<std::optional<PickedImageFile>> showImageAdjustSheet(PickedImageFile file) {
    // Held here as well as in the state, so the result can be read whatever became of the state
    // when its route ended.
    auto outcome = std::make_shared<std::optional<PickedImageFile>>();
    RouteSpec routeSpec;
    routeSpec.typeName = QStringLiteral("ImageAdjustSheet");
    routeSpec.look.kind = NavigatorRoute::Page;
    routeSpec.look.key = QStringLiteral("image-adjust");
    auto *state = new ImageAdjustSheetState(std::move(file), outcome);
    routeSpec.ownedState = state;
    routeSpec.properties.insert(QStringLiteral("state"), QVariant::fromValue<QObject *>(state));
    // Runs detached, so the page can open and show that it is decoding.
    runDetached(state->decodeTask(), "decoding the photo to adjust");
    (void)co_await showRoute(std::move(routeSpec));
    co_return *outcome;
}
