#pragma once

#include "api/records/printrecords.h"
#include "print/printmaps.h"
#include "print/printsnapshot.h"

#include <QByteArray>
#include <QString>
#include <qcoro/qcorotask.h>

// The light-shaped settings the print job takes its job-wide values from: the light
// overlay itself, or for "night_ledger" one made of the dark overlay's.
PrintOverlayReef overlayForPrint(const PrintOverlayNight &dark, const PrintOverlayReef &light, const QString &templateId);

// The PDF in the design the snapshot names (a missing one is the light design). The
// fonts and pictures are loaded here; the pages are laid out and written off the UI thread
// with the snapshot and pictures handed over whole. Fails when a font is missing.
[[nodiscard]] QCoro::Task<QByteArray> buildPrintPdf(PrintSnapshotView snapshot, PrintImageMap maps,
                                                    PrintOverlayNight dark, PrintOverlayReef light, PrintImageMap photos);
// The same on the calling thread.
QByteArray buildPrintPdfNow(const PrintSnapshotView &snapshot, const PrintImageMap &maps, const PrintOverlayNight &dark,
                            const PrintOverlayReef &light, const PrintImageMap &photos);

// The page count the PDF's page tree records; 1 when none can be read.
int printPdfPageCount(const QByteArray &pdf);
