/*
 * Brings dives into the logbook from a file or a dive computer and reports the outcome. A file is
 * read whole, previewed by the service, narrowed to the diver's picks and then sent again with
 * those picks. Photos found beside it are uploaded last, because they need the ids of the dives
 * the import made or matched. The index of a candidate ties picks, photos and dive ids together
 * through these steps. Both ways end in a reload, when that hook is set, and a result message.
 */
#include "shell/sheets/importflow.h"

#include "api/errortexts.h"
#include "api/httppelarvindeapi.h"
#include "api/json/jsonfull.h"
#include "api/records/apiexception.h"
#include "features/dive_edit/import/computerimportsheet.h"
#include "features/dive_edit/import/importpicksheet.h"
#include "l10n/uicopy.h"
#include "media/mediapick.h"
#include "shell/sheets/sheetbusyoverlay.h"
#include "shell/sheets/sheetroute.h"
#include "widgets/feedback/snackbars.h"
#include "widgets/navigator/appnavigator.h"
#include "widgets/navigator/routeresult.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>

namespace {

QCoro::Task<std::optional<ImportJob>> computerImportJob(HttpPelarvindeApi *api, Session session) {
    const std::optional<ComputerImportResult> result =
        co_await showComputerImportSheet(api, std::move(session));
    if (!result) co_return std::nullopt;
    co_return result->job;
}

} // namespace

void connectImportSheets(ImportHooks &hooks, HttpPelarvindeApi *api, Session session) {
    hooks.pickCandidates = [](QList<ImportCandidate> candidates) {
        return showImportPickSheet(std::move(candidates), std::nullopt);
    };
    // The lambda only calls the coroutine, whose by-value parameters keep their own copies of the
    // pointer and the session. Were the lambda itself a coroutine, it would read its captures from
    // the closure after a suspension, when the closure may be gone. The session used is the one
    // given at connecting time.
    hooks.computerImport = [api, session]() { return computerImportJob(api, session); };
}

QString importKindFor(const QString &fileName) {
    // Lower case comes first, so "Dive.LIBDC" ends in ".libdc" and gives "libdivecomputer".
    const QString name = fileName.toLower();
    for (const char *end : {".json", ".libdc", ".dump"})
        if (name.endsWith(QLatin1String(end))) return QStringLiteral("libdivecomputer");
    if (name.endsWith(QLatin1String(".uddf"))) return QStringLiteral("uddf");
    if (name.endsWith(QLatin1String(".udcf"))) return QStringLiteral("udcf");
    if (name.endsWith(QLatin1String(".sql"))) return QStringLiteral("pelarvinde_v2");
    // The fallback takes .xml, .ssrf and .zip from the dialog's list, and also a name without an
    // extension.
    return QStringLiteral("subsurface_xml");
}

QStringList importFileExtensions() {
    // An extension added here also needs a look at importKindFor, whose fallback takes every
    // ending it does not name.
    return {QStringLiteral("xml"),  QStringLiteral("ssrf"),  QStringLiteral("zip"),
            QStringLiteral("json"), QStringLiteral("libdc"), QStringLiteral("dump"),
            QStringLiteral("sql"),  QStringLiteral("uddf"),  QStringLiteral("udcf")};
}

QString importResultMessage(const ImportJob &job) {
    const auto n = [](qint64 value) { return QString::number(value); };
    // The first match wins, so a full storage hides the review and skipped texts: with 12 created,
    // 3 left out for storage and 2 skipped, the message tells of the 12 and the 3 only.
    if (job.storageFull())
        return l10n::t("importStorageFull", {{QStringLiteral("count"), n(job.divesCreated())},
                                             {QStringLiteral("left"), n(job.divesStorageFull())}});
    if (job.status == QLatin1String("needs_review"))
        return l10n::t("importReview", {{QStringLiteral("count"), n(job.divesReview())}});
    if (job.divesSkipped() < 1)
        return l10n::t("importCreated", {{QStringLiteral("count"), n(job.divesCreated())}});
    return l10n::t("importCreatedSkipped", {{QStringLiteral("count"), n(job.divesCreated())},
                                            {QStringLiteral("skipped"), n(job.divesSkipped())}});
}

namespace {

// Ids may come as text or as a number; other JSON types, null among them, give none.
std::optional<QString> importIdText(const Json &value) {
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    if (value.is_number_integer()) return QString::number(value.get<qint64>());
    if (value.is_number()) return QString::number(value.get<double>());
    return std::nullopt;
}

} // namespace

std::optional<QString> importedDiveId(const QList<ImportCandidate> &candidates, qint64 index,
                                      const ImportJob &job) {
    const Json &stats = *job.stats;
    if (stats.is_object()) {
        const auto ids = stats.find("dive_ids");
        if (ids != stats.end() && ids->is_object()) {
            // Keys are texts in JSON; the index written as text is the one lookup both
            // spellings meet in.
            const auto hit = ids->find(std::to_string(index));
            if (hit != ids->end()) {
                const std::optional<QString> id = importIdText(*hit);
                // An empty id, or one of another type, does not end the search; the candidates are
                // asked next.
                if (id && !id->isEmpty()) return id;
            }
        }
    }
    // A candidate that matched a dive already in the logbook supplies the id when the stats have
    // none. For index 3 the key "3" is tried in dive_ids first, then a candidate with index 3 and
    // a non-empty existingDiveId.
    for (const ImportCandidate &candidate : candidates)
        if (candidate.index == index && candidate.existingDiveId && !candidate.existingDiveId->isEmpty())
            return candidate.existingDiveId;
    return std::nullopt;
}

// The parameters are taken by value because the coroutine suspends at each upload, and references
// could dangle by then.
QCoro::Task<LocalPhotoUploads> attachDivingLogLocalPhotos(HttpPelarvindeApi *api, QString token,
                                                          QList<ImportCandidate> candidates, ImportJob job,
                                                          DivingLogLocalMediaResult media,
                                                          QList<ImportPick> picks) {
    LocalPhotoUploads result;
    for (const ImportPick &pick : picks) {
        // A pick without photos gets an empty list from value(), so no dive id is looked up for
        // it.
        const QList<LocalImportPhoto> photos = media.photosByDive.value(pick.index);
        if (photos.isEmpty()) continue;
        const std::optional<QString> diveId = importedDiveId(candidates, pick.index, job);
        // With no dive to attach to, the photos of this pick are passed over and enter neither
        // uploaded nor failed.
        if (!diveId) continue;
        for (const LocalImportPhoto &photo : photos) {
            const MediaUploadOptions gallery;
            try {
                co_await api->uploadEntityMedia(token, photo.bytes, photo.contentType, *diveId,
                                                QStringLiteral("dive"), photo.name, gallery);
                ++result.uploaded;
            } catch (...) {
                result.failed << photo.name;
            }
        }
    }
    co_return result;
}

void showImportResult(const ImportJob &job, const QString &text) {
    // A plain pointer is enough here, as nothing suspends between the lookup and the use.
    AppNavigator *navigator = AppNavigator::current();
    if (!navigator) return;
    if (job.storageFull())
        navigator->snackBars()->showFor(text, 12'000, QStringLiteral("import-storage-full"));
    else
        navigator->snackBars()->showFor(text, 4'000);
}

namespace {

QString importPhotoNote(const LocalPhotoUploads &uploads, const DivingLogLocalMediaResult &media) {
    if (uploads.uploaded > 0)
        return l10n::t("importPhotosFromDisk",
                       {{QStringLiteral("count"), QString::number(uploads.uploaded)}});
    // Reached only when no photo was uploaded. With 2 missing and 1 unreadable the note says 3;
    // with none of those but 5 embedded it says 5.
    const qint64 missing = media.missing + media.unreadable.size();
    if (missing > 0 || media.embedded() > 0)
        return l10n::t("importPhotosMissing", {{QStringLiteral("count"),
                                                QString::number(missing >= 1 ? missing : media.embedded())}});
    return {};
}

} // namespace

namespace {

// The file dialog's pick read whole; a file that cannot be read is a failure of its own.
QByteArray bytesOf(const PlatformFile &file) {
    // Bytes the picker already holds are preferred; the disk is read only when there are none and
    // a path is known. Empty content counts as unreadable, so a file of 0 bytes throws as well.
    QByteArray bytes = file.bytes.value_or(QByteArray());
    if (bytes.isEmpty() && !file.path.isEmpty()) {
        QFile disk(file.path);
        if (disk.open(QIODevice::ReadOnly)) bytes = disk.readAll();
    }
    if (bytes.isEmpty()) throw ApiException(l10n::t("errImportRead"));
    return bytes;
}

QCoro::Task<> importLogbookFile(HttpPelarvindeApi *api, QString token, ImportHooks hooks) {
    const QPointer<AppNavigator> navigator = AppNavigator::current();
    const std::optional<PlatformFile> file = co_await pickPlatformFiles(importFileExtensions(), true);
    if (!file || !navigator) co_return;
    SheetBusyOverlay overlay(navigator, QStringLiteral("import-busy-read"), QStringLiteral("importBusyRead"));
    const QByteArray bytes = bytesOf(*file);
    // The name also decides the kind, so a pick without one takes it from the path.
    const QString name = file->name.isEmpty() ? QFileInfo(file->path).fileName() : file->name;
    const QString kind = importKindFor(name);
    // A pick that came only as bytes has no folder to search, and the search for local photos is
    // skipped.
    const QString folder = file->path.isEmpty() ? QString() : QFileInfo(file->path).absolutePath();
    DivingLogLocalMediaResult media;
    if (!folder.isEmpty()) media = co_await collectDivingLogLocalMedia(bytes, folder);
    if (!navigator) co_return;
    const QList<ImportCandidate> candidates = co_await api->previewImport(token, bytes, name, kind);
    // The busy overlay has to go before the pick sheet asks the diver for input.
    overlay.remove();
    if (!navigator) co_return;
    if (candidates.isEmpty()) {
        showSnackBar(l10n::t("importNone"));
        co_return;
    }
    // Calling an empty std::function throws std::bad_function_call, so a hook that was not
    // connected ends the import here.
    if (!hooks.pickCandidates) co_return;
    const std::optional<QList<ImportPick>> picks = co_await hooks.pickCandidates(candidates);
    // Dismissing the sheet and picking nothing end alike, before anything is imported.
    if (!picks || picks->isEmpty() || !navigator) co_return;
    overlay = SheetBusyOverlay(navigator, QStringLiteral("import-busy-run"), QStringLiteral("importBusyRun"));
    // Bytes, name and kind are the same as in the preview, since the picks carry the indexes of
    // that preview.
    const ImportJob job = co_await api->importLogbook(token, bytes, name, kind, *picks);
    if (!navigator) co_return;
    LocalPhotoUploads uploads;
    // This has to follow the import, as importedDiveId reads the ids of new dives from the job's
    // stats.
    if (media.embedded() >= 1)
        uploads = co_await attachDivingLogLocalPhotos(api, token, candidates, job, media, *picks);
    overlay.remove();
    if (!navigator) co_return;
    QString text = importResultMessage(job);
    const QString note = importPhotoNote(uploads, media);
    if (!note.isEmpty()) text += QLatin1Char(' ') + note;
    // The reload is asked for after the uploads, so that it comes when the photos are already on
    // the service.
    if (hooks.requestReload) hooks.requestReload();
    showImportResult(job, text);
    // The dives are in: the photos that did not follow are named, the file is not
    // offered again.
    if (!uploads.failed.isEmpty())
        showSnackBar(l10n::t("uploadFileFailed",
                             {{QStringLiteral("name"), uploads.failed.join(QStringLiteral(", "))}}));
}

} // namespace

QCoro::Task<> runLogbookFileImport(HttpPelarvindeApi *api, Session session, ImportHooks hooks) {
    if (!session.accessToken || session.accessToken->isEmpty()) co_return;
    // An exception, such as the one from bytesOf, stays in the task and comes out where the task
    // is awaited.
    QCoro::Task<> importing = importLogbookFile(api, *session.accessToken, std::move(hooks));
    co_await runShowingFailure(std::move(importing));
}

namespace {

QCoro::Task<> runComputerImport(ImportHooks hooks) {
    const QPointer<AppNavigator> navigator = AppNavigator::current();
    if (!navigator || !hooks.computerImport) co_return;
    const std::optional<ImportJob> job = co_await hooks.computerImport();
    // No job means nothing was imported, so there is neither a reload nor a message.
    if (!job || !navigator) co_return;
    if (hooks.requestReload) hooks.requestReload();
    showImportResult(*job, importResultMessage(*job));
}

} // namespace

QCoro::Task<> showImportSheet(HttpPelarvindeApi *api, Session session, ImportHooks hooks) {
    const QPointer<AppNavigator> navigator = AppNavigator::current();
    // The hook is tested now, while hooks is still whole; it is moved into the chosen import
    // below.
    auto *state = new ImportChooserState(bool(hooks.computerImport));
    RouteSpec routeSpec =
        shellSheetRoute(QStringLiteral("ImportChooserSheet"), QStringLiteral("import-sheet"), state);
    const QVariant answer = co_await showShellSheet(std::move(routeSpec), state);
    const QString choice = plainRouteResult(answer).toString();
    // A dismissed chooser gives an empty text. Any other text but "computer" leads to the file
    // import.
    if (choice.isEmpty() || !navigator) co_return;
    if (choice == QLatin1String("computer"))
        co_await runComputerImport(std::move(hooks));
    else
        co_await runLogbookFileImport(api, std::move(session), std::move(hooks));
}
