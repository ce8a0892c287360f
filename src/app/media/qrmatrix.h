#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <optional>

// The modules of a QR code, for drawing at any size: each module is a square of whole
// pixels, so the code stays sharp however it is scaled.
class QrMatrix {
public:
    // None for an empty text or one too long to encode.
    static std::optional<QrMatrix> encode(const QString &text);

    int size() const { return m_size; } // modules per side, without the quiet zone
    bool dark(int x, int y) const { return m_modules.at(y * m_size + x); }
    static constexpr int quietZone = 4; // modules of light border on each side

    // Dark modules on white, `side` × `side` pixels, the quiet zone included; the code is
    // drawn at the largest whole number of pixels per module and centred.
    QImage render(int side) const;

private:
    int m_size = 0;
    QList<bool> m_modules;
};

// The picture bytes of a Base64 text, plain or as a data address; none when absent,
// empty or not Base64.
std::optional<QByteArray> decodeQrPng(const std::optional<QString> &text);
