#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

class QrBrightnessHold;
class QrMatrix;

// One QR view: the service's picture when `qrPng` decodes, else a code drawn from
// `text`, else nothing (the view shows its placeholder). Pictures are scaled without
// smoothing and drawn codes are rendered at the device's pixels, so the modules stay
// sharp at any scale. While it shows a code and is visible it holds the full screen
// brightness.
class MfaQrImageItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(MfaQrImage)
    Q_PROPERTY(QString qrPng READ qrPng WRITE setQrPng NOTIFY sourceChanged)
    // The text to encode ("data"; QQuickItem already has a property of that name).
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY sourceChanged)
    // "picture", "code" or "placeholder".
    Q_PROPERTY(QString mode READ mode NOTIFY sourceChanged)
    Q_PROPERTY(bool holdsBrightness READ holdsBrightness NOTIFY holdsBrightnessChanged)
public:
    explicit MfaQrImageItem(QQuickItem *parent = nullptr);
    ~MfaQrImageItem() override;

    QString qrPng() const { return m_qrPng; }
    void setQrPng(const QString &text);
    QString text() const { return m_text; }
    void setText(const QString &text);
    QString mode() const;
    bool holdsBrightness() const { return m_hold != nullptr; }

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void sourceChanged();
    void holdsBrightnessChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void refresh();
    void updateHold();

    QString m_qrPng;
    QString m_text;
    QImage m_picture;
    std::unique_ptr<QrMatrix> m_matrix;
    std::unique_ptr<QrBrightnessHold> m_hold;
};
