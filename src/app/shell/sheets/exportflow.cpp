/*
 * Runs the account export from the chooser sheet to the saved file. The sheet closes with a text,
 * and that text decides between the archive, the media export, or both in that order. The archive
 * is fetched whole into memory before the save dialog asks for a path. The navigator is held by a
 * guarded pointer and checked after waits, since it can go away meanwhile.
 */
#include "shell/sheets/exportflow.h"

#include "api/errortexts.h"
#include "api/httppelarvindeapi.h"
#include "api/records/apiexception.h"
#include "l10n/uicopy.h"
#include "platform/filedialogs.h"
#include "platform/platformservices.h"
#include "shell/sheets/mediaexportpanelstate.h"
#include "shell/sheets/sheetbusyoverlay.h"
#include "shell/sheets/sheetroute.h"
#include "widgets/feedback/snackbars.h"
#include "widgets/navigator/appnavigator.h"
#include "widgets/navigator/routeresult.h"

#include <QPointer>
#include <QSaveFile>

void ExportChooserState::setIncludeMedia(bool on) {
    if (on == m_includeMedia) return;
    m_includeMedia = on;
    emit includeMediaChanged();
}

QString ExportChooserState::archiveChoice() const {
    return m_includeMedia ? QStringLiteral("gdpr+media") : QStringLiteral("gdpr");
}

namespace {

// One write that either replaces the chosen file whole or leaves it as it was.
void writeArchiveFile(const QString &path, const QByteArray &bytes) {
    // QSaveFile writes to a temporary file and puts it in place on commit. The chain stops at the
    // first failure, so commit is reached only after a full write; a short write counts as a
    // failure too.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        file.cancelWriting();
        throw ApiException(l10n::t("errMediaFileWrite"));
    }
}

} // namespace

namespace {

QCoro::Task<> exportArchive(HttpPelarvindeApi *api, QString token) {
    const QPointer<AppNavigator> navigator = AppNavigator::current();
    SheetBusyOverlay overlay(navigator, QStringLiteral("export-busy"), QString());
    const QByteArray archive = co_await api->exportMe(token);
    // The overlay goes before the save dialog opens, or it would stay up while the diver chooses a
    // path.
    overlay.remove();
    if (!navigator) co_return;
    platform::FileDialogs::SaveOptions options;
    options.title = l10n::t("moreExportData");
    options.suggestedName = QStringLiteral("pelarvinde-export.zip");
    options.nameFilters = QStringList{QStringLiteral("Zip (*.zip)")};
    const QString path = co_await platform::fileDialogs().saveFile(options);
    // A dismissed dialog gives an empty path; the fetched bytes are then dropped without a
    // message.
    if (!navigator || path.isEmpty()) co_return;
    writeArchiveFile(path, archive);
    showSnackBar(l10n::t("exportSaved"));
}

} // namespace

QCoro::Task<> runDataExport(HttpPelarvindeApi *api, Session session) {
    // Without an access token the export ends here, before any request and without a message.
    if (!session.accessToken || session.accessToken->isEmpty()) co_return;
    QCoro::Task<> exporting = exportArchive(api, *session.accessToken);
    co_await runShowingFailure(std::move(exporting));
}

QCoro::Task<> showExportSheet(HttpPelarvindeApi *api, Session session) {
    const QPointer<AppNavigator> navigator = AppNavigator::current();
    auto *state = new ExportChooserState;
    RouteSpec routeSpec =
        shellSheetRoute(QStringLiteral("ExportChooserSheet"), QStringLiteral("export-sheet"), state);
    const QVariant answer = co_await showShellSheet(std::move(routeSpec), state);
    const QString choice = plainRouteResult(answer).toString();
    // A dismissed chooser gives an empty text. Past this point anything but "media" runs the
    // archive, so "gdpr" needs no test of its own.
    if (choice.isEmpty() || !navigator) co_return;
    if (choice == QLatin1String("media")) {
        co_await showMediaExportSheet(api, session);
        co_return;
    }
    co_await runDataExport(api, session);
    // The media export follows whatever became of the archive.
    if (choice == QLatin1String("gdpr+media") && navigator) co_await showMediaExportSheet(api, session, true);
}
