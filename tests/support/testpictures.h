#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>

namespace testing {

// A small PNG of one colour.
inline QByteArray pngBytes(int width, int height, QColor colour = QColor(20, 120, 160)) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

inline QString pngDataUrl(int width, int height, QColor colour = QColor(20, 120, 160)) {
    return QStringLiteral("data:image/png;base64,") +
           QString::fromLatin1(pngBytes(width, height, colour).toBase64());
}

} // namespace testing
