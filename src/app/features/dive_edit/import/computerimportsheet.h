#pragma once

#include "api/records/diveimport.h"
#include "api/records/session.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class HttpPelarvindeApi;
class LiveComputerScanner;

// What the dive-computer import completes with. One of three shapes: a started `job`;
// one picked `candidate` with its `dump` (pick limit 1); or a `direct` `dump` converted
// from an HTML-table profile without asking the service.
struct ComputerImportResult {
    std::optional<ImportJob> job;
    std::optional<ImportCandidate> candidate;
    std::optional<QByteArray> dump; // in the dump format, after enrichment
    QString source = QStringLiteral("libdivecomputer");
    bool direct = false;
};

// A picked dump or profile file: its content and its file name.
struct ComputerDumpFile {
    QByteArray bytes;
    QString name;
};

// The file dialog for one dump or profile file ("json", "libdc", "dump", "dlf", "bin",
// "htm", "html"), read whole; nothing when none was chosen or it could not be read.
[[nodiscard]] QCoro::Task<std::optional<ComputerDumpFile>> pickComputerDumpFile();

// The extensions that dialog offers, in its order.
QStringList computerDumpFileExtensions();

// Opens the import sheet on the current navigator: choose the computer, pick its dump,
// preview the dives on the service, pick them, and import them (or, with `pickLimit` 1,
// hand the one picked dive back). Nothing when the sheet was closed. A null scanner means
// this desktop's own. The client must outlive the sheet.
[[nodiscard]] QCoro::Task<std::optional<ComputerImportResult>>
showComputerImportSheet(HttpPelarvindeApi *api, Session session, std::optional<int> pickLimit = std::nullopt,
                        std::shared_ptr<LiveComputerScanner> scanner = {});
