/*
 * Shows library photos in a sheet and hands back the one chosen. The constructor turns the photos
 * into rows once, choose() puts the photo into a shared slot and asks to close, and
 * showCertLibraryPicker() returns the slot's content when the route ends, none if nothing was
 * chosen.
 */
#include "features/dossier/certlibrarypicker.h"

#include "l10n/uicopy.h"
#include "media/mediaview.h"
#include "widgets/media/mediaviews.h"
#include "widgets/navigator/appnavigator.h"

#include <QColor>
#include <QPointer>
#include <QVariantMap>

using l10n::t;

CertLibraryPickerState::CertLibraryPickerState(QList<LogbookMedia> photos, QSet<QString> marked,
                                               QObject *parent)
    : ScreenState(parent)
    , m_photos(std::move(photos))
    , m_marked(std::move(marked)) {
    // Reads the members, as the parameters have already been moved from.
    for (const LogbookMedia &m : m_photos)
        m_rows << QVariantMap{
            {QStringLiteral("mediaId"), m.id},
            {QStringLiteral("contentType"), m.contentType},
            {QStringLiteral("title"), m.displayTitle()},
            {QStringLiteral("subtitle"), m_marked.contains(m.id) ? t("alreadyUsedOtherSide") : t("photo")},
            {QStringLiteral("marked"), m_marked.contains(m.id)}};
}

void CertLibraryPickerState::choose(const QString &mediaId) {
    // A marked photo is refused and the sheet stays open; an unknown id ends the same way after
    // the loop.
    if (m_marked.contains(mediaId)) return;
    for (const LogbookMedia &m : m_photos)
        if (m.id == mediaId) {
            *m_result = m;
            // The slot is filled first, since closing lets the waiting caller read it.
            emit closeRequested();
            return;
        }
}

void CertLibraryPickerState::view(const QString &mediaId) {
    QStringList urls;
    int start = 0;
    for (const LogbookMedia &m : m_photos) {
        // The size before the append is this photo's index: 2 for the third one. An unknown id
        // leaves the viewer at the first photo.
        if (m.id == mediaId) start = int(urls.size());
        urls << mediaViewerUrl(m.contentType, m.bytes, m.id, std::nullopt);
    }
    openPhotoViewer(urls, start);
}

QCoro::Task<std::optional<LogbookMedia>> showCertLibraryPicker(QList<LogbookMedia> photos,
                                                               QSet<QString> marked) {
    auto *state = new CertLibraryPickerState(std::move(photos), std::move(marked));
    const QPointer<CertLibraryPickerState> watched(state);
    RouteSpec route;
    route.typeName = QStringLiteral("CertLibraryPickerSheet");
    route.properties.insert(QStringLiteral("state"), QVariant::fromValue<QObject *>(state));
    route.look.kind = NavigatorRoute::Sheet;
    route.look.key = QStringLiteral("cert-library-sheet");
    route.look.barrierColor = QColor::fromRgbF(0, 0, 0, 0.45f);
    route.look.maxWidth = 560;
    route.ownedState = state;
    route.inKeyboardSheet = true;
    route.heightFactor = 0.7;
    // Taken before the wait, as the route owns the state and may destroy it.
    const auto slot = state->resultSlot();
    co_await showRoute(std::move(route));
    if (watched) watched->close();
    co_return *slot;
}
