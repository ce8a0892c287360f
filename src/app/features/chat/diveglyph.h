#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QPainter;

// Paints one chat creature ("manta", "moray", "lionfish") into a box of w × h; any other
// kind paints nothing. The body is filled with the accent colour, the eyes dark.
void paintDiveGlyph(QPainter &painter, const QString &kind, const QRectF &box, const QColor &color);

// A chat creature as a square view of its size.
class DiveGlyph : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString kind READ kind WRITE setKind NOTIFY kindChanged)
public:
    explicit DiveGlyph(QQuickItem *parent = nullptr);

    QString kind() const { return m_kind; }
    void setKind(const QString &kind);
    void paint(QPainter *painter) override;

    static QColor glyphColor() { return QColor(0x14, 0xB8, 0xA6); }
    static QColor eyeColor() { return QColor(0x0B, 0x1C, 0x2C); }

Q_SIGNALS:
    void kindChanged();

private:
    QString m_kind;
};
