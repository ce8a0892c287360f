#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

class QPainter;

// The pictures on the sign-in buttons, drawn by code so no picture files are needed. Each
// uses the shorter side of its canvas and stays centred on it.
void paintGoogleMark(QPainter &painter, QSizeF canvas);
void paintMicrosoftMark(QPainter &painter, QSizeF canvas);
void paintMailMark(QPainter &painter, QSizeF canvas, const QColor &color);
void paintFingerprintMark(QPainter &painter, QSizeF canvas, const QColor &color);
// The theme switch's icons: a sun for "switch to light", a moon for "switch to dark".
void paintSunIcon(QPainter &painter, QSizeF canvas, const QColor &color);
void paintMoonIcon(QPainter &painter, QSizeF canvas, const QColor &color);

// The teal of the mail and passkey marks.
inline const QColor markTeal{0x14, 0xB8, 0xA6};

class BrandMark : public QQuickPaintedItem {
    Q_OBJECT
    // Side length in logical pixels; every use passes 18.
    Q_PROPERTY(qreal markSize READ markSize WRITE setMarkSize NOTIFY markSizeChanged)
public:
    explicit BrandMark(QQuickItem *parent = nullptr);
    qreal markSize() const { return m_size; }
    void setMarkSize(qreal size);
Q_SIGNALS:
    void markSizeChanged();

private:
    qreal m_size = 18;
};

class GoogleMark : public BrandMark {
    Q_OBJECT
    QML_ELEMENT
public:
    using BrandMark::BrandMark;
    void paint(QPainter *painter) override;
};

class MicrosoftMark : public BrandMark {
    Q_OBJECT
    QML_ELEMENT
public:
    using BrandMark::BrandMark;
    void paint(QPainter *painter) override;
};

class MagicLinkMark : public BrandMark {
    Q_OBJECT
    QML_ELEMENT
public:
    using BrandMark::BrandMark;
    void paint(QPainter *painter) override;
};

class PasskeyMark : public BrandMark {
    Q_OBJECT
    QML_ELEMENT
public:
    using BrandMark::BrandMark;
    void paint(QPainter *painter) override;
};

// The theme toggle's icon in the given colour: the sun while `sun`, else the moon.
class BrightnessIcon : public BrandMark {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool sun READ sun WRITE setSun NOTIFY lookChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY lookChanged)
public:
    using BrandMark::BrandMark;
    bool sun() const { return m_sun; }
    void setSun(bool sun);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    void paint(QPainter *painter) override;
Q_SIGNALS:
    void lookChanged();

private:
    bool m_sun = false;
    QColor m_color = Qt::black;
};
