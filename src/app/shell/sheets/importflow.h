#pragma once

#include "api/records/diveimport.h"
#include "api/records/session.h"
#include "features/dive_edit/import/readers/divinglogmedia.h"
#include "root/screenstate.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class HttpPelarvindeApi;

// What the imports need of screens built elsewhere, connected by the shell: the pick
// sheet of the candidates a file holds (none when dismissed), and the dive-computer
// import (completes with its job, none without one). Without the computer import its
// row is hidden.
struct ImportHooks {
    std::function<QCoro::Task<std::optional<QList<ImportPick>>>(QList<ImportCandidate>)> pickCandidates;
    std::function<QCoro::Task<std::optional<ImportJob>>()> computerImport;
    std::function<void()> requestReload; // the globe and the logbook reload
};

// Connects the hooks to the import pick sheet and the dive-computer import sheet. The
// client must outlive every import that runs through them.
void connectImportSheets(ImportHooks &hooks, HttpPelarvindeApi *api, Session session);

// The kind the service reads a logbook file as, by the end of its name in any case.
QString importKindFor(const QString &fileName);
// The extensions the file dialog offers, in its order.
QStringList importFileExtensions();
// The outcome text of an import.
QString importResultMessage(const ImportJob &job);
// The dive on the service that a candidate became or matched; none when unknown.
std::optional<QString> importedDiveId(const QList<ImportCandidate> &candidates, qint64 index,
                                      const ImportJob &job);

struct LocalPhotoUploads {
    int uploaded = 0;
    QStringList failed; // file names
};
// Uploads the photos found beside a dump, one after the other, to the dives of the picks
// as gallery photos. A failed photo is named in the result and the next one follows.
[[nodiscard]] QCoro::Task<LocalPhotoUploads>
attachDivingLogLocalPhotos(HttpPelarvindeApi *api, QString token, QList<ImportCandidate> candidates,
                           ImportJob job, DivingLogLocalMediaResult media, QList<ImportPick> picks);

// The result message at the foot of the window: 12 s with the key "import-storage-full"
// when the storage is full, else 4 s.
void showImportResult(const ImportJob &job, const QString &text);

// The logbook file import: pick, preview, pick the dives, import, photos. The client
// must outlive it.
[[nodiscard]] QCoro::Task<> runLogbookFileImport(HttpPelarvindeApi *api, Session session, ImportHooks hooks);

// The import chooser: the dive-computer import is offered only where it is built in.
class ImportChooserState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by showImportSheet")
    Q_PROPERTY(bool computer READ computer CONSTANT)
public:
    explicit ImportChooserState(bool computer, QObject *parent = nullptr)
        : ScreenState(parent)
        , m_computer(computer) {}
    bool computer() const { return m_computer; }

private:
    bool m_computer;
};

// The import chooser (dive computer or logbook file) on the current navigator; completes
// when the chosen import has ended, at once when dismissed.
[[nodiscard]] QCoro::Task<> showImportSheet(HttpPelarvindeApi *api, Session session, ImportHooks hooks);
