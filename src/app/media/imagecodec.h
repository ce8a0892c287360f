#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// Decoding and encoding of photos for upload: Qt's image readers (with the WebP and TIFF
// plugins), libheif for HEIC and HEIF, and Exiv2 for the file's metadata (these two from
// the media library, media/mediaplugin.h). Safe to call from any thread.

struct ImageMetadata {
    int orientation = 1; // EXIF orientation, 1 to 8
    // The capture time and GPS entries, as an EXIF (TIFF) block; empty when there are none.
    QByteArray keptExif;
};

ImageMetadata readImageMetadata(const QByteArray &bytes);
// The encoded file with the kept entries written into it; unchanged when there are none
// or the format cannot carry them.
QByteArray withKeptExif(const QByteArray &encoded, const QByteArray &keptExif);

// The size a picture of `size` takes when its longer side is held to `maxSide`: that side
// becomes `maxSide`, the other keeps the aspect ratio; a square sets the width.
QSize fittedSize(QSize size, int maxSide);
bool orientationSwapsSides(int orientation);
QImage applyOrientation(const QImage &image, int orientation);

struct DecodedPhoto {
    QImage image;        // null when the bytes could not be decoded
    QSize orientedSize;  // the picture's size as it is meant to be seen
    bool scaled = false; // its longer side was above `maxSide`, and `image` is fitted to it
};

// Decodes the first picture of the bytes, turned as its orientation says (HEIF files carry
// their own turn, which the decoder applies) and, when its longer side is above `maxSide`,
// fitted to it (0: never fitted). `contentType` names the sniffed format.
DecodedPhoto decodePhoto(const QByteArray &bytes, const QString &contentType, int orientation, int maxSide);
// The first picture of the bytes, upright; null when it cannot be decoded.
QImage decodeUprightImage(const QByteArray &bytes);
// The same, made no larger than needed for its shorter side to cover `coverSide` pixels
// (0: full size); a JPEG is read at that size rather than decoded whole.
QImage decodeUprightCovering(const QByteArray &bytes, int coverSide);

// True when some pixel is not fully opaque.
bool hasTransparency(const QImage &image);
QByteArray encodeJpeg(const QImage &image, int quality);
QByteArray encodePngBytes(const QImage &image);
