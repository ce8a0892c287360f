/*
 * Encodes text into a square grid of QR modules, paints that grid into an image, and separately
 * unpacks ready-made pictures from Base64.
 */
#include "media/qrmatrix.h"

#include <qrencode.h>

std::optional<QrMatrix> QrMatrix::encode(const QString &text) {
    const QByteArray utf8 = text.toUtf8();
    if (utf8.isEmpty()) return std::nullopt;
    // Version 0 lets libqrencode choose the smallest symbol that fits; level M can recover about
    // 15 percent of damaged codewords.
    QRcode *code = QRcode_encodeString8bit(utf8.constData(), 0, QR_ECLEVEL_M);
    if (!code) return std::nullopt;
    QrMatrix matrix;
    matrix.m_size = code->width;
    matrix.m_modules.reserve(qsizetype(code->width) * code->width);
    // Only the lowest bit of each libqrencode byte is the colour; the others describe the module's
    // role.
    for (int i = 0; i < code->width * code->width; ++i)
        matrix.m_modules << bool(code->data[i] & 1);
    QRcode_free(code);
    return matrix;
}

QImage QrMatrix::render(int side) const {
    QImage image(qMax(1, side), qMax(1, side), QImage::Format_RGB32);
    image.fill(Qt::white);
    // For 21 modules and side 300: span is 29, module 10 and origin (300 - 290) / 2 + 40 = 45.
    const int span = m_size + 2 * quietZone;
    const int module = qMax(1, side / span);
    const int origin = (side - module * span) / 2 + module * quietZone;
    const QRgb black = qRgb(0, 0, 0);
    for (int y = 0; y < m_size; ++y)
        for (int x = 0; x < m_size; ++x) {
            if (!dark(x, y)) continue;
            for (int py = 0; py < module; ++py) {
                const int row = origin + y * module + py;
                // When side is smaller than span, a module still takes one pixel and the code can
                // overrun the image, so rows and columns outside are skipped.
                if (row < 0 || row >= image.height()) continue;
                auto *line = reinterpret_cast<QRgb *>(image.scanLine(row));
                for (int px = 0; px < module; ++px) {
                    const int col = origin + x * module + px;
                    if (col >= 0 && col < image.width()) line[col] = black;
                }
            }
        }
    return image;
}

std::optional<QByteArray> decodeQrPng(const std::optional<QString> &text) {
    if (!text || text->isEmpty()) return std::nullopt;
    QString payload = *text;
    const auto comma = payload.indexOf(QLatin1Char(','));
    // Base64 contains no comma, so whatever precedes the first one is a data address header.
    if (comma >= 0) payload = payload.mid(comma + 1);
    // Without the abort option, invalid characters would be skipped and yield wrong bytes.
    const auto decoded =
        QByteArray::fromBase64Encoding(payload.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty()) return std::nullopt;
    return decoded.decoded;
}
