#pragma once

#include "api/records/printrecords.h"
#include "print/printsnapshot.h"

#include <QByteArray>
#include <QString>

// What the preview page is opened with: the finished PDF, the snapshot it was made of,
// the light-shaped settings of the run, the dark settings and the file name.
struct PrintPreviewInput {
    QByteArray pdf;
    PrintSnapshotView snapshot;
    PrintOverlayReef light;
    PrintOverlayNight dark;
    QString fileName = QStringLiteral("pelarvinde-logboek.pdf");
};
