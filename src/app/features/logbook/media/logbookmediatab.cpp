/*
 * Keeps a list of library photos and videos and offers actions on each. `reload` fetches the items
 * into `m_media`; `rebuild` then derives `m_visible`, the indexes that pass the search in the
 * chosen order, and from these the rows of the model. Since `m_visible` points into `m_media`, a
 * new list has to be followed by a rebuild. Edit, share and delete look an item up by id and run
 * as detached coroutines; a saved edit and a successful deletion end in another `reload`. Deletion
 * takes two steps: `askDelete` remembers the id, `confirmDelete` acts on it.
 */
#include "features/logbook/media/logbookmediatab.h"

#include "api/describefailure.h"
#include "api/httppelarvindeapi.h"
#include "data/dateformat.h"
#include "features/logbook/logbookrules.h"
#include "l10n/uicopy.h"
#include "media/mediaexif.h"
#include "media/mediashare.h"
#include "platform/detached.h"
#include "widgets/feedback/snackbars.h"

#include <QPointer>
#include <algorithm>

using l10n::t;

namespace {

// The time a row is ordered by: made, else taken, else the start of 1970.
qint64 logbookMediaOrderKey(const LogbookMedia &m) {
    if (m.createdAt) return m.createdAt->micros();
    if (m.exifTakenAt) return m.exifTakenAt->micros();
    return 0;
}

// Expects `query` trimmed and in lower case already, as `rebuild` passes it; a capital letter in
// it would match nothing.
bool logbookMediaMatches(const LogbookMedia &m, const QString &query) {
    if (query.isEmpty()) return true;
    return m.displayTitle().toLower().contains(query) || m.contentType.toLower().contains(query) ||
           formatMediaExif(m).toLower().contains(query);
}

// Prefers the time taken, whereas the sort prefers the time made. A photo taken in 2019 and added
// in 2024 therefore shows 2019 but stands among the rows of 2024.
QString logbookMediaSubtitle(const LogbookMedia &m) {
    QStringList parts{t(m.isVideo() ? "video" : "photo")};
    const std::optional<Instant> when = m.exifTakenAt ? m.exifTakenAt : m.createdAt;
    if (when) parts << formatDate(when->toLocal().toDateTime());
    return parts.join(QStringLiteral(" · "));
}

} // namespace

// The role names given to the model have to agree with the map keys that `rebuild` fills in.
LogbookMediaTab::LogbookMediaTab(HttpPelarvindeApi *api, std::function<Session()> session,
                                 LogbookMediaScreens screens, QObject *parent)
    : ScreenState(parent)
    , m_api(api)
    , m_session(std::move(session))
    , m_screens(std::move(screens))
    , m_rows(new KeyedListModel("key", {"key", "kind", "itemId", "title", "subtitle", "contentType", "isVideo"},
                                this)) {
    setFailureKey("errMediaLoad");
}

// Asks for the session on each call, so a renewed token is picked up; empty when there is no
// session source or no token.
QString LogbookMediaTab::token() const {
    const Session session = m_session ? m_session() : Session();
    return session.accessToken.value_or(QString());
}

// Counts the rows that pass the search, not the whole library; blank while the first load runs, so
// that no early 0 shows.
QString LogbookMediaTab::countText() const {
    if (!m_loaded && busy()) return QString();
    return tabCountText(m_visible.size());
}

void LogbookMediaTab::setSearch(const QString &text) {
    if (text == m_search) return;
    m_search = text;
    rebuild();
}

void LogbookMediaTab::setNewestFirst(bool newestFirst) {
    if (newestFirst == m_newestFirst) return;
    m_newestFirst = newestFirst;
    rebuild();
}

QString LogbookMediaTab::emptyText() const {
    if (busy() && m_media.isEmpty()) return QString();
    // A first load that failed leaves the list empty without proving the library empty, so no text
    // claims that it is.
    if (!m_loaded && m_media.isEmpty()) return QString();
    if (m_media.isEmpty()) return t("logbookNoMedia");
    if (m_visible.isEmpty()) return t("logbookNoneMediaFor", {{QStringLiteral("query"), m_search.trimmed()}});
    return QString();
}

QList<LogbookMedia> LogbookMediaTab::visibleMedia() const {
    QList<LogbookMedia> out;
    out.reserve(m_visible.size());
    for (int i : m_visible) out << m_media.at(i);
    return out;
}

void LogbookMediaTab::rebuild() {
    const QString query = m_search.trimmed().toLower();
    m_visible.clear();
    for (int i = 0; i < m_media.size(); ++i)
        if (logbookMediaMatches(m_media.at(i), query)) m_visible << i;
    // Sorts the indexes and leaves the items in place. Being stable, it keeps items with equal
    // times in the order of `m_media`, in both directions; items without any time share the key 0.
    std::stable_sort(m_visible.begin(), m_visible.end(), [this](int a, int b) {
        const qint64 ka = logbookMediaOrderKey(m_media.at(a));
        const qint64 kb = logbookMediaOrderKey(m_media.at(b));
        return m_newestFirst ? ka > kb : ka < kb;
    });
    QList<QVariantMap> rows;
    rows.reserve(m_visible.size());
    for (int i : m_visible) {
        const LogbookMedia &m = m_media.at(i);
        // The key comes from the item's id alone, so an item keeps it when a search or a change of
        // order moves its row.
        rows << QVariantMap{{QStringLiteral("key"), QStringLiteral("logbook-media-") + m.id},
                            {QStringLiteral("kind"), QStringLiteral("media")},
                            {QStringLiteral("itemId"), m.id},
                            {QStringLiteral("title"), m.displayTitle()},
                            {QStringLiteral("subtitle"), logbookMediaSubtitle(m)},
                            {QStringLiteral("contentType"), m.contentType},
                            {QStringLiteral("isVideo"), m.isVideo()}};
    }
    m_rows->setRows(rows);
    Q_EMIT listsChanged();
}

// Without a token or a service it returns early and the rows stay as they were.
QCoro::Task<> LogbookMediaTab::reload() {
    const QString accessToken = token();
    if (!m_api || accessToken.isEmpty()) co_return;
    QCoro::Task<LogbookMediaList> fetching = m_api->listLibraryMedia(accessToken, libraryLimit);
    std::function<void(LogbookMediaList)> take = [this](LogbookMediaList list) {
        m_media = std::move(list.items);
        m_loaded = true;
    };
    // The tab may be destroyed while the load is awaited; the pointer then turns null and the
    // rebuild is skipped.
    const QPointer<LogbookMediaTab> self(this);
    Q_EMIT listsChanged();
    RunStyle quiet;
    quiet.failed = [](const QString &text) { showSnackBar(text); };
    (void)co_await load(std::move(fetching), std::move(take), std::move(quiet));
    if (self) rebuild();
}

void LogbookMediaTab::refresh() { runDetached(reload(), "logbook media load"); }

// The pointer leads into `m_media` and is good only until the list is replaced, so the flows that
// wait take a copy of the item.
const LogbookMedia *LogbookMediaTab::mediaOf(const QString &id) const {
    for (const LogbookMedia &m : m_media)
        if (m.id == id) return &m;
    return nullptr;
}

// `row` counts the shown rows, so it goes through `m_visible` to reach the item.
void LogbookMediaTab::activate(int row) {
    if (row < 0 || row >= m_visible.size()) return;
    edit(m_media.at(m_visible.at(row)).id);
}

void LogbookMediaTab::edit(const QString &mediaId) {
    const LogbookMedia *m = mediaOf(mediaId);
    if (!m || !m_screens.edit) return;
    runDetached(afterEditor(m_screens.edit(*m, visibleMedia())), "media editor");
}

QCoro::Task<> LogbookMediaTab::afterEditor(QCoro::Task<bool> editor) {
    const std::optional<bool> saved = co_await whileOpen(std::move(editor));
    // None means that the wait did not complete with the tab open, false that nothing was saved;
    // neither needs a new load.
    if (!saved || !*saved) co_return;
    co_await reload();
}

void LogbookMediaTab::share(const QString &mediaId) {
    const QString accessToken = token();
    const LogbookMedia *m = mediaOf(mediaId);
    if (accessToken.isEmpty() || !m || !m_api) return;
    runDetached(shareFlow(accessToken, *m), "sharing a library item");
}

ScreenState::RunStyle LogbookMediaTab::inSnack(const char *failureKey) {
    // Beside the grid, which keeps what it shows.
    return RunStyle{false, failureKey, [](const QString &text) { showSnackBar(text); }};
}

// Token and item come by value because a reload may replace `m_media` while the sharing still
// runs.
QCoro::Task<> LogbookMediaTab::shareFlow(QString token, LogbookMedia item) {
    QCoro::Task<> sharing = shareItem(std::move(token), std::move(item));
    std::function<void()> shared;
    RunStyle style = inSnack("shareFileFail");
    (void)co_await act(std::move(sharing), std::move(shared), std::move(style));
}

QCoro::Task<> LogbookMediaTab::shareItem(QString token, LogbookMedia item) {
    const std::optional<QByteArray> none;
    QCoro::Task<std::optional<QByteArray>> loading = loadMediaShareBytes(token, *m_api, item, none);
    // The outer optional is empty when the tab closed during the wait, the inner one when no bytes
    // were found.
    const std::optional<std::optional<QByteArray>> loaded = co_await whileOpen(std::move(loading));
    if (!loaded) co_return;
    const std::optional<QByteArray> &bytes = *loaded;
    // Missing bytes are no exception, so the failure text is shown here and not through the style
    // of `shareFlow`.
    if (!bytes || bytes->isEmpty()) {
        showSnackBar(t("shareFileFail"));
        co_return;
    }
    const QString fileName = shareMediaFilename(item.contentType, item.displayTitle());
    const QByteArray shared = *bytes;
    const QString type = item.contentType;
    const std::optional<QString> subject = item.title;
    if (m_screens.share) {
        QCoro::Task<> sharing = m_screens.share(shared, type, fileName, subject);
        co_await std::move(sharing);
    } else {
        QCoro::Task<std::optional<platform::ShareSheet::Outcome>> sharing =
            shareMediaBytes(shared, type, fileName, subject);
        (void)co_await std::move(sharing);
    }
}

void LogbookMediaTab::askDelete(const QString &mediaId) {
    if (token().isEmpty() || !mediaOf(mediaId)) return;
    m_deleteId = mediaId;
    Q_EMIT confirmChanged();
}

QString LogbookMediaTab::deleteBody() const {
    // The item may have left the list since the question was asked; the body is then empty.
    const LogbookMedia *m = mediaOf(m_deleteId);
    if (!m) return QString();
    return t("deleteNamedFromLog", {{QStringLiteral("name"), m->displayTitle()}});
}

void LogbookMediaTab::cancelDelete() {
    if (m_deleteId.isEmpty()) return;
    m_deleteId.clear();
    Q_EMIT confirmChanged();
}

void LogbookMediaTab::confirmDelete() {
    // Copied first, because `cancelDelete` clears `m_deleteId`. Clearing it before the request
    // closes the question, and a second confirmation finds no id.
    const QString id = m_deleteId;
    cancelDelete();
    const QString accessToken = token();
    if (id.isEmpty() || accessToken.isEmpty() || !m_api) return;
    runDetached(deleteFlow(accessToken, id), "deleting a library item");
}

QCoro::Task<> LogbookMediaTab::deleteFlow(QString token, QString mediaId) {
    QCoro::Task<> deleting = m_api->deleteMedia(token, mediaId);
    std::function<void()> deleted;
    RunStyle style = inSnack("errMediaDelete");
    // The row stays until the service has confirmed the deletion; a failure skips the reload and
    // leaves the list unchanged.
    if (co_await act(std::move(deleting), std::move(deleted), std::move(style))) co_await reload();
}
