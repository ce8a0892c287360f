#pragma once

#include "api/records/printrecords.h"
#include "print/printmaps.h"
#include "print/printsnapshot.h"

#include <QByteArray>
#include <QFont>
#include <QImage>
#include <QList>
#include <optional>

// What both page designs share beyond the texts: the document title, the pairing of dives
// in the compact density and the first dive photo of the cover.

// The cover title (or the design's name), "#007" of a numbered first dive and its site.
QString printDocumentTitle(const QString &coverTitle, const QString &designName, const PrintSnapshotView &snapshot);

// A dive that goes alone on a compact page: professional, with more than two cylinders and
// photo references together.
bool printHeavyDive(const PrintDiveView &dive);
// The compact pages: each one or two dive indexes, in order.
QList<QList<int>> printCompactPairs(const QList<PrintDiveView> &dives);

// The bytes of the first dive photo the photo map holds; site photos are not looked at.
std::optional<QByteArray> printFirstPhoto(const PrintSnapshotView &snapshot, const PrintImageMap &photos);

// The photo bytes of the references, in order, those without bytes skipped.
QList<QByteArray> printPhotosOf(const QList<PrintPhotoRefView> &refs, const PrintImageMap &photos);

// The gas of a cylinder: "Tx 18/45", `airWord` for 21 % oxygen, else "EAN32"; empty without oxygen.
QString printGasName(const PrintCylinderView &cylinder, const QString &airWord);

// A font of a loaded family at a weight.
QFont printFont(const QString &family, int weight, qreal size, qreal letterSpacing = 0);
