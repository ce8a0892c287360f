/*
 * Two strings compete for one drawing: either setter runs refresh, which tries the picture text
 * first and encodes the plain text only when no image results. It then announces the change,
 * adjusts the brightness hold and asks for a repaint. paint draws whichever result is held, and
 * mode names it.
 */
#include "widgets/media/mfaqrpanelimage.h"

#include "media/qrbrightness.h"
#include "media/qrmatrix.h"

#include <QPainter>
#include <QQuickWindow>

MfaQrImageItem::MfaQrImageItem(QQuickItem *parent)
    : QQuickPaintedItem(parent) {
    setAntialiasing(false);
    setSmooth(false);
}

// Defaulted here because the header only forward-declares QrMatrix and QrBrightnessHold, and the
// unique_ptr members need the complete types to delete them.
MfaQrImageItem::~MfaQrImageItem() = default;

void MfaQrImageItem::setQrPng(const QString &text) {
    if (text == m_qrPng) return;
    m_qrPng = text;
    refresh();
}

void MfaQrImageItem::setText(const QString &text) {
    if (text == m_text) return;
    m_text = text;
    refresh();
}

QString MfaQrImageItem::mode() const {
    if (!m_picture.isNull()) return QStringLiteral("picture");
    if (m_matrix) return QStringLiteral("code");
    return QStringLiteral("placeholder");
}

void MfaQrImageItem::refresh() {
    QImage picture;
    // Bytes that do not load as an image leave the picture null, so they fall through to the text
    // just as undecodable text does.
    if (const std::optional<QByteArray> bytes = decodeQrPng(m_qrPng)) picture.loadFromData(*bytes);
    m_picture = picture;
    m_matrix.reset();
    if (m_picture.isNull()) {
        if (std::optional<QrMatrix> matrix = QrMatrix::encode(m_text.trimmed()))
            m_matrix = std::make_unique<QrMatrix>(std::move(*matrix));
    }
    Q_EMIT sourceChanged();
    updateHold();
    update();
}

void MfaQrImageItem::updateHold() {
    const bool wanted = isVisible() && (!m_picture.isNull() || m_matrix);
    // Acts only on a change, so repeated calls neither replace a running hold nor emit the signal
    // again.
    if (wanted == bool(m_hold)) return;
    if (wanted)
        m_hold = std::make_unique<QrBrightnessHold>();
    else
        m_hold.reset();
    Q_EMIT holdsBrightnessChanged();
}

void MfaQrImageItem::itemChange(ItemChange change, const ItemChangeData &value) {
    QQuickPaintedItem::itemChange(change, value);
    if (change == ItemVisibleHasChanged || change == ItemSceneChange) updateHold();
}

void MfaQrImageItem::paint(QPainter *painter) {
    const QRectF target(0, 0, width(), height());
    if (target.isEmpty()) return;
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter->setRenderHint(QPainter::Antialiasing, false);
    if (!m_picture.isNull()) {
        const QSizeF fitted = QSizeF(m_picture.size()).scaled(target.size(), Qt::KeepAspectRatio);
        const QRectF placed(target.center().x() - fitted.width() / 2,
                            target.center().y() - fitted.height() / 2, fitted.width(), fitted.height());
        painter->drawImage(placed, m_picture);
        return;
    }
    if (!m_matrix) return;
    // Rendered at the device's pixels so each module is a whole number of them.
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // Truncated to whole device pixels: a 101 px square at ratio 1.25 gives 126 pixels, shown
    // centred at 100.8 px.
    const int side = int(std::min(width(), height()) * ratio);
    const QImage code = m_matrix->render(side);
    const qreal shown = side / ratio;
    painter->drawImage(QRectF((width() - shown) / 2, (height() - shown) / 2, shown, shown), code);
}
