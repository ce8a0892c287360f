/*
 * Turns one finished print run into what the preview page shows, and writes its PDF to disk on
 * request. The input is moved in once, and the texts, colours and cover picture are worked out
 * from it on each read, with the snapshot's template id choosing between the two designs. Both
 * ways out, the viewer and the save dialog, are coroutines that end in the same file writer; the
 * page starts them detached, through thin wrappers. The saving flag is the state that changes
 * here, and it keeps a second save dialog from opening over the first.
 */
#include "features/print/printpreviewstate.h"

#include "data/dateformat.h"
#include "l10n/uicopy.h"
#include "platform/assets.h"
#include "platform/detached.h"
#include "platform/filedialogs.h"
#include "platform/platformservices.h"
#include "platform/urlopener.h"
#include "print/printpdf.h"
#include "print/printtexts.h"
#include "widgets/feedback/snackbars.h"
#include "widgets/navigator/appnavigator.h"

#include <QDir>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVariant>
#include <memory>

using l10n::t;

// The page count is read from m_input, not from the moved-from parameter, so m_input must stay
// declared before m_pages in the class.
PrintPreviewState::PrintPreviewState(PrintPreviewInput input, QObject *parent)
    : ScreenState(parent)
    , m_input(std::move(input))
    , m_pages(printPdfPageCount(m_input.pdf)) {
    setFailureKey("errMediaFileWrite");
}

QString PrintPreviewState::pageLine() const {
    const QString pages = m_pages == 1 ? t("printOnePage") : t("printPagesCount", {{QStringLiteral("count"), QString::number(m_pages)}});
    return pages + QStringLiteral(" · ") + m_input.snapshot.displayName;
}

bool PrintPreviewState::night() const {
    return m_input.snapshot.templateId == QLatin1String("night_ledger");
}

// The paper mode belongs to the dark settings, so it counts only while the night design is the one
// printed.
bool PrintPreviewState::inkSaver() const {
    return night() && m_input.dark.paperMode == QLatin1String("ink_saver");
}

// Paper, ink and muted text switch together: the dark set needs the night design without ink
// saver. Changing the condition in one of the three would put light text on light paper or dark on
// dark.
QColor PrintPreviewState::paperColor() const {
    return night() && !inkSaver() ? QColor(0x12, 0x18, 0x1F) : QColor(0xF4, 0xEF, 0xE6);
}
QColor PrintPreviewState::inkColor() const {
    return night() && !inkSaver() ? QColor(0xE8, 0xE2, 0xD6) : QColor(0x0B, 0x1C, 0x2C);
}
QColor PrintPreviewState::mutedColor() const {
    return night() && !inkSaver() ? QColor(0x8A, 0x9A, 0xAB) : QColor(0x5B, 0x6B, 0x7C);
}
// Accent and border look at the design alone, so a night print in ink saver keeps its bright
// accent on the light paper.
QColor PrintPreviewState::accentColor() const {
    return night() ? QColor(0x2E, 0xE6, 0xC8) : QColor(0x14, 0xB8, 0xA6);
}
QColor PrintPreviewState::borderColor() const {
    return night() ? accentColor() : QColor(0xD5, 0xD0, 0xC6);
}

QUrl PrintPreviewState::coverImage() const {
    return platform::assetUrl(night() ? QStringLiteral("assets/print/night_ledger/cover-hero.jpg")
                                      : QStringLiteral("assets/print/reef_folio/cover-hero.jpg"));
}

// A title of nothing but spaces counts as empty and gives way to the design's name.
QString PrintPreviewState::coverTitle() const {
    const QString title = (night() ? m_input.dark.coverTitle : m_input.light.coverTitle).trimmed();
    if (!title.isEmpty()) return title;
    return night() ? QStringLiteral("Night Ledger") : QStringLiteral("Reef Folio");
}

QString PrintPreviewState::countsLine() const {
    return UiCopy::diveCountLabel(m_input.snapshot.stats.diveCount) + QStringLiteral(" · ") +
           UiCopy::siteCountLabel(m_input.snapshot.stats.siteCount);
}

QString PrintPreviewState::diveNumber() const {
    return hasDive() ? printDiveNo(m_input.snapshot.dives.first().number) : QString();
}

// A first dive without a site name gives an empty line, not a placeholder.
QString PrintPreviewState::diveSite() const {
    return hasDive() ? m_input.snapshot.dives.first().siteName.value_or(QString()).toUpper() : QString();
}

// The start is converted to the computer's local time before both date and clock are taken, so the
// two cannot fall on different days.
QString PrintPreviewState::diveWhen() const {
    if (!hasDive()) return {};
    const QDateTime at = m_input.snapshot.dives.first().startedAt.toLocalTime();
    return formatDate(at) + QLatin1Char(' ') + at.time().toString(QStringLiteral("HH:mm"));
}

// Each figure appears only when the dive has it. The division is done in doubles so that
// printRound sees the fraction: 2700 seconds become 45 min.
QString PrintPreviewState::diveFigures() const {
    if (!hasDive()) return {};
    const PrintDiveView &dive = m_input.snapshot.dives.first();
    QStringList parts;
    if (dive.maxDepthM) parts << printPlainDecimal(*dive.maxDepthM) + QStringLiteral(" m");
    if (dive.durationS) parts << QString::number(printRound(double(*dive.durationS) / 60.0)) + QStringLiteral(" min");
    return parts.join(QStringLiteral("   "));
}

void PrintPreviewState::setWriting(bool on) {
    if (on == m_writing) return;
    m_writing = on;
    emit writingChanged();
}

// The static pointer keeps one folder for the whole process, since QTemporaryDir deletes its
// directory when destroyed and the viewer may still be reading from it. A failed creation returns
// an empty string and is tried again on the next call.
QString printTempFolder() {
    static std::unique_ptr<QTemporaryDir> folder;
    if (!folder || !folder->isValid())
        folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/pelarvinde-print-XXXXXX"));
    return folder->isValid() ? folder->path() : QString();
}

// QSaveFile writes beside the target and swaps it in on commit, so a failure on the way leaves a
// file already at that path as it was.
bool writePrintPdf(const QString &path, const QByteArray &bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    // A short write counts as a failure too, not only the -1 of an error.
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QCoro::Task<QString> PrintPreviewState::openInViewer() {
    const QString folder = printTempFolder();
    QString name = m_input.fileName;
    // Each run of other characters becomes one underscore, so the name cannot hold a path
    // separator: "Mijn logboek (1).pdf" becomes "Mijn_logboek_1_.pdf".
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]+")), QStringLiteral("_"));
    const QString path = folder + QLatin1Char('/') + name;
    if (folder.isEmpty() || !writePrintPdf(path, m_input.pdf)) {
        showSnackBar(t("errMediaFileWrite"));
        co_return QString();
    }
    if (platform::services().urlOpener) {
        QCoro::Task<bool> opening = platform::urlOpener().openFile(path);
        const std::optional<bool> opened = co_await whileOpen(std::move(opening));
        // The file is written by now, so a viewer that will not open costs only a message; the
        // path is still returned.
        if (opened && !*opened) showSnackBar(t("errMediaOpen"));
    }
    co_return path;
}

QCoro::Task<QString> PrintPreviewState::saveAs() {
    if (!platform::services().fileDialogs || m_writing) co_return QString();
    setWriting(true);
    platform::FileDialogs::SaveOptions options;
    options.title = t("printSaveAs");
    options.suggestedName = m_input.fileName;
    options.nameFilters = {QStringLiteral("PDF (*.pdf)")};
    options.directory = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Copied before the wait, so the write below uses bytes held by this coroutine.
    const QByteArray bytes = m_input.pdf;
    QCoro::Task<QString> choosing = platform::fileDialogs().saveFile(options);
    const std::optional<QString> chosen = co_await whileOpen(std::move(choosing));
    // No value means the page closed during the wait, so members are left alone; a cancelled
    // dialog gives an empty path instead, handled after the flag is cleared.
    if (!chosen) co_return QString();
    setWriting(false);
    QString path = *chosen;
    if (path.isEmpty()) co_return QString();
    // Typing "reis" saves "reis.pdf", while "reis.PDF" is kept as it is.
    if (!path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) path += QStringLiteral(".pdf");
    if (!writePrintPdf(path, bytes)) {
        showSnackBar(t("errMediaFileWrite"));
        co_return QString();
    }
    showSnackBar(t("printSaved"));
    co_return path;
}

void PrintPreviewState::print() {
    runDetached(openInViewer(), "print preview open");
}

void PrintPreviewState::download() {
    runDetached(saveAs(), "print preview save");
}

// Without a navigator nothing is created. The state has no parent, so the route takes it over as
// its owned state.
QCoro::Task<> showPrintPreviewPage(PrintPreviewInput input) {
    if (!AppNavigator::current()) co_return;
    auto *state = new PrintPreviewState(std::move(input));
    RouteSpec routeSpec;
    routeSpec.typeName = QStringLiteral("PrintPreviewPage");
    routeSpec.properties.insert(QStringLiteral("state"), QVariant::fromValue(state));
    routeSpec.ownedState = state;
    routeSpec.look.kind = NavigatorRoute::Page;
    routeSpec.look.key = QStringLiteral("print-preview-route");
    const QVariant closed = co_await showRoute(std::move(routeSpec));
    Q_UNUSED(closed);
}
