#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <optional>

// The bundled files the page designs draw with: fonts, the wordmark and the pictures.

// The bytes of an asset ("assets/print/reef_folio/page-wash.jpg"), or nothing. Never fails.
std::optional<QByteArray> loadPrintRaster(const QString &assetPath);
std::optional<QByteArray> loadPrintWordmark();

// Registers the font files with the font database, in order, and gives their family names;
// an ApiException when a file is missing or no font.
QStringList loadPrintFonts(const QStringList &assetPaths);

// Decoded bytes, made no larger than `maxSide` pixels on the long side (a PDF keeps the
// pixels it is given); a null image for bytes that are no picture.
QImage decodePrintImage(const QByteArray &bytes, int maxSide);
