/*
 * Lets the user choose a cover picture from the library or the device, previews it, and attaches
 * or uploads it to an entity. GroupCoverChoice holds the state of a sheet and runs
 * chooseGroupCover, which reaches its sheets and file dialog through the functions in
 * GroupCoverScreens. The result leaves as a GroupCoverPick, can travel through a QVariantMap when
 * a sheet closes, and ends in applyGroupCoverPick. Pictures load asynchronously, so a generation
 * counter decides whether a finished load may still set the preview.
 */
#include "features/groups/cover/groupcoverpicker.h"

#include "api/describefailure.h"
#include "api/httppelarvindeapi.h"
#include "platform/detached.h"
#include "widgets/feedback/snackbars.h"
#include "widgets/navigator/appnavigator.h"
#include "widgets/navigator/routeresult.h"

namespace {

// Both cover sheets share this look: a black barrier at 45 percent and a width of at most 640.
// Only the type name and the route key differ.
RouteSpec groupCoverSheetSpec(const QString &typeName, const QString &routeKey) {
    RouteSpec routeSpec;
    routeSpec.typeName = typeName;
    routeSpec.look.kind = NavigatorRoute::Sheet;
    routeSpec.look.key = routeKey;
    routeSpec.look.barrierColor = QColor::fromRgbF(0, 0, 0, 0.45f);
    routeSpec.look.maxWidth = 640;
    return routeSpec;
}

// The navigator is held through a QPointer, which turns null if the object is destroyed. Of
// several picked files the first is used.
QCoro::Task<std::optional<PickedImageFile>> groupCoverFromDevice() {
    PickImagesOptions options;
    const QPointer<QObject> context(AppNavigator::current());
    const QList<PickedImageFile> picked = co_await pickImages(context, options);
    if (picked.isEmpty()) co_return std::nullopt;
    co_return picked.first();
}

} // namespace

QCoro::Task<std::optional<QByteArray>> loadGroupMediaBytes(QString accessToken, HttpPelarvindeApi *api,
                                                           QString mediaId) {
    if (!api || accessToken.isEmpty() || mediaId.isEmpty()) co_return std::nullopt;
    for (const char *variant : {"card", "original", "thumb"}) {
        // The try sits inside the loop so that a failing variant leads to the next one. If "card"
        // throws and "original" is empty, the bytes of "thumb" are still returned.
        try {
            const std::optional<QByteArray> bytes =
                co_await api->getMediaBytes(accessToken, mediaId, QString::fromLatin1(variant));
            if (bytes && !bytes->isEmpty()) co_return bytes;
        } catch (...) {
        }
    }
    co_return std::nullopt;
}

// Both tests are case-sensitive: "image/jpeg" passes, while "video/mp4" or "Image/png" is left
// out.
QList<LogbookMedia> groupCoverCandidates(const QList<LogbookMedia> &library) {
    QList<LogbookMedia> out;
    for (const LogbookMedia &item : library)
        if (item.contentType.startsWith(QLatin1String("image/")) && item.scanStatus == u"clean") out << item;
    return out;
}

// The caller must pass a callable `shown`, since it is called without a check. It is asked again
// after each wait that another step follows, so no further sheet opens over a screen that has
// gone.
QCoro::Task<GroupCoverChosen> chooseGroupCover(HttpPelarvindeApi *api, QString accessToken, GroupCoverScreens screens,
                                               std::function<bool()> shown) {
    GroupCoverChosen chosen;
    if (!api || !screens.chooseSource) co_return chosen;
    const QString source = co_await screens.chooseSource();
    if (!shown()) co_return chosen;
    if (source == u"logbook") {
        const LogbookMediaList library = co_await api->listLibraryMedia(accessToken, 80);
        if (!shown()) co_return chosen;
        const QList<LogbookMedia> offered = groupCoverCandidates(library.items);
        // Without a library screen the result stays empty, just as when the user leaves the sheet.
        if (screens.chooseFromLibrary) chosen.library = co_await screens.chooseFromLibrary(offered);
    } else if (!source.isEmpty() && screens.pickFromDevice) {
        const std::optional<PickedImageFile> photo = co_await screens.pickFromDevice();
        // Every source other than "logbook" that is not empty leads here. A file without bytes
        // counts as nothing picked.
        if (photo && !photo->bytes.isEmpty()) chosen.photo = photo;
    }
    co_return chosen;
}

GroupCoverScreens groupCoverScreens() {
    GroupCoverScreens screens;
    screens.chooseSource = showGroupCoverSourceSheet;
    screens.chooseFromLibrary = showGroupLibraryCoverSheet;
    screens.pickFromDevice = groupCoverFromDevice;
    screens.snack = [](QString text) { showSnackBar(text); };
    return screens;
}

// Writes keys only for what was picked, so an empty pick leaves the map untouched.
// groupCoverPickOf reads the same key names; change them in both places.
void putGroupCoverPick(QVariantMap &result, const GroupCoverPick &pick) {
    if (pick.libraryMediaId) result.insert(QStringLiteral("libraryMediaId"), *pick.libraryMediaId);
    if (pick.photo) {
        result.insert(QStringLiteral("photoBytes"), pick.photo->bytes);
        result.insert(QStringLiteral("photoName"), pick.photo->name);
        result.insert(QStringLiteral("photoContentType"), pick.photo->contentType);
    }
}

GroupCoverPick groupCoverPickOf(const QVariantMap &result) {
    GroupCoverPick pick;
    // Presence is tested first because value() on a missing key would give an empty string, which
    // would then look like a chosen id.
    if (result.contains(QStringLiteral("libraryMediaId")))
        pick.libraryMediaId = result.value(QStringLiteral("libraryMediaId")).toString();
    // The bytes alone decide whether there is a photo: a missing key reads as an empty array, and
    // a name or content type without bytes is ignored.
    const QByteArray bytes = result.value(QStringLiteral("photoBytes")).toByteArray();
    if (!bytes.isEmpty())
        pick.photo = PickedImageFile{bytes, result.value(QStringLiteral("photoName")).toString(),
                                     result.value(QStringLiteral("photoContentType")).toString()};
    return pick;
}

QCoro::Task<> applyGroupCoverPick(HttpPelarvindeApi *api, QString accessToken, QString entityId, QString entityType,
                                  GroupCoverPick pick) {
    if (!api || accessToken.isEmpty()) co_return;
    const QString role = QStringLiteral("hero");
    // The library picture goes first, so if a pick held both, the photo would not be uploaded.
    if (pick.libraryMediaId) {
        co_await api->attachMedia(accessToken, entityId, entityType, *pick.libraryMediaId, role, 0);
    } else if (pick.photo) {
        MediaUploadOptions options;
        options.role = role;
        (void)co_await api->uploadEntityMedia(accessToken, pick.photo->bytes, pick.photo->contentType, entityId,
                                              entityType, pick.photo->name, options);
    }
}

GroupCoverChoice::GroupCoverChoice(HttpPelarvindeApi *api, QString accessToken, QString keyPrefix,
                                   GroupCoverStart start, QObject *parent)
    : ScreenState(parent)
    , m_api(api)
    , m_token(std::move(accessToken))
    , m_keyPrefix(std::move(keyPrefix))
    , m_screens(std::move(start.screens))
    , m_preview(start.bytes.value_or(QByteArray()))
    , m_source(start.mediaId.value_or(QString())) {
    setFailureKey("errMediaLoad");
    // Loads only when the opener gave an id but no bytes. With bytes at hand the preview is shown
    // at once and no request is made.
    if (m_preview.isEmpty() && start.mediaId && !start.mediaId->isEmpty())
        runDetached(loadExisting(*start.mediaId), "a cover's picture");
}

// A device photo goes first, then the bytes that came with the library item, then m_preview. The
// last holds the starting cover or a library picture loaded afterwards.
QByteArray GroupCoverChoice::preview() const {
    if (m_photo && !m_photo->bytes.isEmpty()) return m_photo->bytes;
    if (m_library && m_library->bytes && !m_library->bytes->isEmpty()) return *m_library->bytes;
    return m_preview;
}

QString GroupCoverChoice::previewKey() const {
    return m_keyPrefix + (m_source.isEmpty() ? QStringLiteral("none") : m_source);
}

// The cover the sheet started with is not part of the pick. If the user chooses nothing, the pick
// is empty and applyGroupCoverPick does nothing.
GroupCoverPick GroupCoverChoice::chosen() const {
    GroupCoverPick pick;
    if (m_library) pick.libraryMediaId = m_library->id;
    pick.photo = m_photo;
    return pick;
}

QCoro::Task<> GroupCoverChoice::loadExisting(QString mediaId) {
    if (m_token.isEmpty()) co_return;
    // Takes a number before waiting. If this load has 1 and the user then chooses a picture, the
    // counter goes to 2 and the late result is dropped.
    const int generation = ++m_coverGeneration;
    QCoro::Task<std::optional<QByteArray>> loading = loadGroupMediaBytes(m_token, m_api, mediaId);
    // Two levels of optional: the outer is empty when whileOpen gives no result, the inner when no
    // variant held a picture. Either way the preview stays as it was.
    const std::optional<std::optional<QByteArray>> bytes = co_await whileOpen(std::move(loading));
    // A cover chosen meanwhile stands.
    if (!bytes || generation != m_coverGeneration || !*bytes) co_return;
    m_preview = **bytes;
    if (m_source.isEmpty()) m_source = mediaId;
    Q_EMIT changed();
}

// While a choice is running, a further call does nothing, so two flows never write the cover at
// once.
void GroupCoverChoice::choose() {
    if (!m_api || m_token.isEmpty() || m_picking || !m_screens.chooseSource) return;
    runDetached(chooseFlow(), "choosing a cover");
}

QCoro::Task<> GroupCoverChoice::chooseFlow() {
    m_picking = true;
    Q_EMIT changed();
    // Shared by the normal end and by afterFailure, so a failed choice also ends the picking state
    // and the sheet can ask again.
    const std::function<void()> settled = [this] {
        m_picking = false;
        Q_EMIT changed();
    };
    RunStyle style{false, "errMediaLoad", [this](const QString &text) {
                       if (m_screens.snack) m_screens.snack(text);
                   }};
    style.afterFailure = settled;
    const std::function<bool()> shown = [open = beginAction()] { return open.alive(); };
    QCoro::Task<GroupCoverChosen> choosing = chooseGroupCover(m_api, m_token, m_screens, shown);
    std::optional<GroupCoverChosen> chosen;
    // Writes into a local of this coroutine, which stays alive while the coroutine is suspended in
    // act. The value is read only after act reports success.
    std::function<void(GroupCoverChosen)> took = [&chosen](GroupCoverChosen value) { chosen = std::move(value); };
    if (!co_await act(std::move(choosing), std::move(took), std::move(style))) co_return;
    if (chosen->library) {
        const LogbookMedia item = *chosen->library;
        // Raised before the load, so a starting cover that is still on its way can no longer
        // overwrite this choice.
        const int generation = ++m_coverGeneration;
        m_library = item;
        // Clearing the other kind keeps at most one of library and photo set, which chosen()
        // passes on as it is.
        m_photo.reset();
        m_source = item.id;
        if (!item.bytes || item.bytes->isEmpty()) {
            // The picture replaced does not stand in for the new choice while it loads.
            m_preview.clear();
            // Announced before the wait, so the sheet shows the new key and an empty preview while
            // the bytes are fetched.
            Q_EMIT changed();
            QCoro::Task<std::optional<QByteArray>> loading = loadGroupMediaBytes(m_token, m_api, item.id);
            const std::optional<std::optional<QByteArray>> bytes = co_await whileOpen(std::move(loading));
            if (!bytes) co_return;
            // The choice stands even when its picture cannot be had.
            if (*bytes && generation == m_coverGeneration) m_preview = **bytes;
        }
    } else if (chosen->photo) {
        // No load follows here; the step only makes one that is still running out of date.
        ++m_coverGeneration;
        m_library.reset();
        m_photo = chosen->photo;
        m_preview = chosen->photo->bytes;
        m_source = QStringLiteral("device");
    }
    // Also reached when neither was chosen: the earlier cover stands and only the picking state
    // ends.
    settled();
}

// Each row has a prefixed key for the model and the bare id beside it: id "42" gives the key
// "group-library-media-42" and the mediaId "42".
GroupLibraryCoverSheetState::GroupLibraryCoverSheetState(const QList<LogbookMedia> &items, QObject *parent)
    : QObject(parent)
    , m_items(new KeyedListModel("key", {"key", "mediaId", "title", "contentType"}, this)) {
    QList<QVariantMap> rows;
    for (const LogbookMedia &item : items)
        rows << QVariantMap{{QStringLiteral("key"), QStringLiteral("group-library-media-") + item.id},
                            {QStringLiteral("mediaId"), item.id},
                            {QStringLiteral("title"), item.displayTitle()},
                            {QStringLiteral("contentType"), item.contentType}};
    m_items->setRows(rows);
}

QCoro::Task<QString> showGroupCoverSourceSheet() {
    const QVariant result = plainRouteResult(co_await showRoute(
        groupCoverSheetSpec(QStringLiteral("GroupCoverSourceSheet"), QStringLiteral("group-cover-source-route"))));
    co_return result.toString();
}

// The list is taken by value, so it lives in the coroutine and can still be searched after the
// sheet has closed.
QCoro::Task<std::optional<LogbookMedia>> showGroupLibraryCoverSheet(QList<LogbookMedia> items) {
    RouteSpec routeSpec =
        groupCoverSheetSpec(QStringLiteral("GroupLibraryCoverSheet"), QStringLiteral("group-library-cover-route"));
    auto *state = new GroupLibraryCoverSheetState(items);
    // The state is created without a parent and handed to the route as its owned state; the
    // property below gives the sheet access to the same object.
    routeSpec.ownedState = state;
    routeSpec.properties.insert(QStringLiteral("state"), QVariant::fromValue<QObject *>(state));
    const QString chosen = plainRouteResult(co_await showRoute(std::move(routeSpec))).toString();
    // The sheet returns only an id, which is looked up among the offered items. An empty or
    // unknown id ends as no choice.
    for (const LogbookMedia &item : items)
        if (!chosen.isEmpty() && item.id == chosen) co_return item;
    co_return std::nullopt;
}
