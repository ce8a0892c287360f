// Reading media: the bytes of a variant through the media bytes cache, the previews that
// never fail, the display addresses of a medium, and the media lists.
#include "api/httppelarvindeapi.h"
#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "api/media/mediaurls.h"
#include "api/records/apiexception.h"
#include "l10n/uicopy.h"

namespace {

using l10n::t;

} // namespace

// Exceptions from the read pass through to the caller; getMediaBytesOrNone is the form for callers
// that can do without the bytes.
QCoro::Task<std::optional<QByteArray>> HttpPelarvindeApi::getMediaBytes(QString accessToken, QString mediaId,
                                                                        QString variant) {
    co_return co_await mediaBytes(std::move(accessToken), std::move(mediaId), std::move(variant));
}

QCoro::Task<std::optional<QByteArray>>
HttpPelarvindeApi::getMediaBytesOrNone(QString accessToken, QString mediaId, QString variant) {
    // The co_await has to stay inside the try block, because an exception of the awaited task is
    // rethrown there. The caller cannot tell a failed read from a medium without bytes: both give
    // nullopt.
    try {
        co_return co_await getMediaBytes(std::move(accessToken), std::move(mediaId), std::move(variant));
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<QString>> HttpPelarvindeApi::getMediaUrl(QString accessToken, QString mediaId,
                                                                   QString variant) {
    co_return co_await mediaUrl(std::move(accessToken), std::move(mediaId), std::move(variant));
}

QCoro::Task<std::optional<QByteArray>> HttpPelarvindeApi::thumbBytes(QString token,
                                                                     std::optional<QString> mediaId) {
    // A missing or empty id is answered without a request.
    if (!mediaId || mediaId->isEmpty()) co_return std::nullopt;
    co_return co_await getMediaBytesOrNone(std::move(token), *mediaId, QStringLiteral("thumb"));
}

QCoro::Task<std::optional<QByteArray>> HttpPelarvindeApi::loadThumb(QString token, QString mediaId,
                                                                    QString contentType) {
    // Videos get no thumbnail from here, and none is asked for.
    if (contentType.startsWith(QLatin1String("video/"))) co_return std::nullopt;
    co_return co_await thumbBytes(std::move(token), std::move(mediaId));
}

// A missing address is a result, not an error: an id that makes no path, a status other than 200
// and a body that is not an object all give nullopt. Exceptions from the request or from
// json::parse still reach the caller.
QCoro::Task<std::optional<QString>> HttpPelarvindeApi::mediaUrl(QString token, QString mediaId,
                                                                QString variant) {
    const auto path = apiPath("/media/{}/url", {mediaId});
    if (!path) co_return std::nullopt;
    const QueryItems query{{QStringLiteral("variant"), variant}};
    const HttpResponse r = co_await authedGet(*path, std::move(token), query);
    if (r.status != 200) co_return std::nullopt;
    const Json body = json::parse(r.jsonBytes());
    if (!body.is_object()) co_return std::nullopt;
    co_return JsonFields(body, "MediaUrl").text("url");
}

bool HttpPelarvindeApi::mediaUrlNeedsAuth(const QString &address) const {
    // The leading :: picks the free function; the plain name would find this one-argument member
    // instead.
    return ::mediaUrlNeedsAuth(address, m_baseUrl);
}

// An image gets the card as its address and the original beside it, at the cost of two address
// requests and perhaps one for the bytes. Any other medium needs one request, and its original
// serves as both addresses.
QCoro::Task<DiveMediaItem> HttpPelarvindeApi::hydrateMedia(QString token, DiveMediaItem item) {
    const bool image = item.isImage();
    const QString variant = image ? QStringLiteral("card") : QStringLiteral("original");
    const std::optional<QString> url = co_await mediaUrl(token, item.id, variant);
    std::optional<QString> originalUrl = url;
    if (image) {
        const auto original = co_await mediaUrl(token, item.id, QStringLiteral("original"));
        // Without an answer for the original, the card's address stays in its place.
        if (original) originalUrl = original;
    }
    DiveMediaItem::Changes changes;
    changes.url = url;
    changes.originalUrl = originalUrl;
    const std::optional<QString> first = url ? url : originalUrl;
    // The bytes are fetched only for an image that has no preview yet and whose address needs
    // authorization. The card's address decides; the original's is looked at only when the card
    // has none.
    if (!item.previewBytes && image && first && mediaUrlNeedsAuth(*first))
        changes.previewBytes = co_await getMediaBytes(token, item.id, QStringLiteral("card"));
    co_return item.copyWith(changes);
}

QCoro::Task<QList<DiveMediaItem>> HttpPelarvindeApi::listEntityMedia(QString accessToken, QString entityId,
                                                                     QString entityType) {
    const QueryItems query{{QStringLiteral("entity_type"), entityType},
                           {QStringLiteral("entity_id"), entityId}};
    const HttpResponse r = co_await authedGet(QStringLiteral("/media"), accessToken, query);
    if (r.status != 200) throw ApiException(t("errMediaLoad"));
    const Json body = json::parse(r.jsonBytes());
    // A body that is not an array gives an empty list, and elements that are not objects are
    // skipped.
    QList<DiveMediaItem> items;
    if (body.is_array())
        for (const Json &element : body)
            if (element.is_object()) items << DiveMediaItem::fromJson(element);
    // One after another: a list of n images costs up to 3n requests, never all at once.
    for (DiveMediaItem &item : items) {
        // The assignment happens only once hydrateMedia has returned, so an item whose requests
        // throw stays as the list delivered it, without the addresses found up to then. The loop
        // goes on with the next item.
        try {
            item = co_await hydrateMedia(accessToken, item);
        } catch (...) {
        }
    }
    co_return items;
}

QCoro::Task<QList<DiveMediaItem>> HttpPelarvindeApi::listDiveMedia(QString accessToken, QString diveId) {
    co_return co_await listEntityMedia(std::move(accessToken), std::move(diveId), QStringLiteral("dive"));
}

// The offset is fixed at 0, so a caller reaches later entries only by raising the limit.
QCoro::Task<LogbookMediaList> HttpPelarvindeApi::listLibraryMedia(QString accessToken, qint64 limit) {
    const QueryItems query{{QStringLiteral("limit"), QString::number(limit)},
                           {QStringLiteral("offset"), QStringLiteral("0")}};
    const HttpResponse r = co_await authedGet(QStringLiteral("/me/media"), std::move(accessToken), query);
    if (r.status != 200) throw ApiException(t("errMediaLoad"));
    co_return LogbookMediaList::fromJson(json::parse(r.jsonBytes()));
}

QCoro::Task<QList<CertificationMedia>> HttpPelarvindeApi::hydrateMediaList(QString token,
                                                                           QList<CertificationMedia> media) {
    // The list is a by-value parameter kept in the coroutine's frame, so references to its
    // elements stay valid across the co_await.
    for (CertificationMedia &item : media) {
        if (item.bytes) continue;
        // One thumbnail at a time. A failed read comes back as nullopt through
        // getMediaBytesOrNone, so it leaves this item without bytes and does not stop the others.
        if (auto bytes = co_await loadThumb(token, item.id, item.contentType)) item.bytes = std::move(bytes);
    }
    co_return media;
}

QCoro::Task<QList<EquipmentMedia>> HttpPelarvindeApi::hydrateEquipmentMedia(QString token,
                                                                            QList<EquipmentMedia> media) {
    for (EquipmentMedia &item : media) {
        // Bytes already present are kept, so a second pass asks only for images still lacking
        // them.
        if (item.bytes) continue;
        if (auto bytes = co_await loadThumb(token, item.id, item.contentType)) item.bytes = std::move(bytes);
    }
    co_return media;
}
