// Linking media to the things of the logbook, deleting a medium, and the uploads for a
// species sighting and into the media library.
#include "api/apipath.h"
#include "api/httppelarvindeapi.h"
#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "api/media/mediauploadform.h"
#include "api/media/mediauploadtracker.h"
#include "api/media/videofilecache.h"
#include "api/milestoneunlocks.h"
#include "api/records/apiexception.h"
#include "l10n/uicopy.h"

#include <QRegularExpression>
#include <stdexcept>

namespace {

using l10n::t;

QString libraryUploadRefused() {
    return t("errLibraryUpload");
}

// "type/subtype" with optional parameters; anything else would make a broken part header.
void requireMediaType(const QString &contentType) {
    // Type and subtype are both required: "image/jpeg" and "video/mp4; codecs=avc1" match, while
    // "image" and "image/" throw. A quoted parameter value may hold spaces and semicolons, but no
    // quote or line break.
    static const QRegularExpression mediaType(QStringLiteral(
        "^[A-Za-z0-9!#$&^_.+-]+/"
        "[A-Za-z0-9!#$&^_.+-]+(\\s*;\\s*[A-Za-z0-9!#$&^_.+-]+=(\"[^\"\\r\\n]*\"|[A-Za-z0-9!#$&^_.+-]+))*$"));
    if (!mediaType.match(contentType.trimmed()).hasMatch())
        throw std::invalid_argument("not a media type: " + contentType.toStdString());
}

// Expects the answer to a successful upload. Anything but a JSON object, such as an array, is
// reported as a failed upload with the answer's status.
QString uploadedId(const HttpResponse &r) {
    const Json answer = json::parse(r.jsonBytes());
    if (!answer.is_object()) throw ApiException(t("errPhotoUpload"), r.status);
    return JsonFields(answer, "MediaUpload").requiredText("id");
}

} // namespace

QCoro::Task<> HttpPelarvindeApi::attachMedia(QString accessToken, QString entityId, QString entityType,
                                             QString mediaId, QString role, qint64 sortOrder) {
    const QString path = pathOf("/media/{}/attach", mediaId, "errMediaLink");
    Json body = Json::object();
    body["entity_type"] = json::from(entityType);
    body["entity_id"] = json::from(entityId);
    body["role"] = json::from(role);
    body["sort_order"] = sortOrder;
    const HttpResponse r = co_await authedPost(path, std::move(accessToken), json::dump(body));
    if (r.status != 200 && r.status != 201) throw ApiException(t("errMediaLink"));
    // The link is made by now and the body is read only for milestone unlocks. An empty body is
    // therefore fine, and unreadable JSON is ignored instead of reporting a failure for a link
    // that exists.
    if (r.body.isEmpty()) co_return;
    try {
        const Json answer = json::parse(r.jsonBytes());
        if (answer.is_object()) emitMilestoneUnlocks(answer);
    } catch (const JsonReadError &) {
    }
}

QCoro::Task<> HttpPelarvindeApi::detachMedia(QString accessToken, QString entityId, QString entityType,
                                             QString mediaId) {
    const QString path = pathOf("/media/{}/attach", mediaId, "errMediaUnlink");
    // The path is the same as for attaching; the method tells the two apart, and the entity goes
    // into the query instead of a body.
    AuthedRequest request{
        "DELETE", path,
        QueryItems{{QStringLiteral("entity_type"), entityType}, {QStringLiteral("entity_id"), entityId}}};
    const HttpResponse r = co_await sendAuthed(std::move(accessToken), std::move(request));
    if (r.status != 200 && r.status != 204) throw ApiException(t("errMediaUnlink"));
}

QCoro::Task<> HttpPelarvindeApi::deleteMedia(QString accessToken, QString mediaId) {
    const QString path = pathOf("/media/{}", mediaId, "errMediaDelete");
    AuthedRequest request{"DELETE", path};
    const HttpResponse r = co_await sendAuthed(std::move(accessToken), std::move(request));
    // Thrown before the evictions below, so a refused deletion leaves the cached copies in place.
    if (r.status != 200 && r.status != 204) throw ApiException(t("errMediaDelete"));
    // Its renditions must not be shown again from the caches.
    if (mediaCache) mediaCache->evict(mediaId);
    videoFileCache().evict(mediaId);
}

// Sends the form without an idempotency key and returns the answer whatever its status.
// uploadSightingMedia and uploadLibraryMediaImpl check for 201 themselves, because each has its
// own error text.
QCoro::Task<HttpResponse> HttpPelarvindeApi::sendMediaForm(QString token, QByteArray bytes,
                                                           QString contentType, QString fileName) {
    // Checked before the body is built, since the content type is written into the header of the
    // file's part.
    requireMediaType(contentType);
    // The body and the Content-Type header must carry the same boundary, or the receiver cannot
    // split the parts.
    const QByteArray boundary = multipartBoundary();
    AuthedRequest request{"POST", QStringLiteral("/media/upload"),
                          {},     multipartBody(boundary, bytes, fileName, contentType),
                          false,  {{"Content-Type", "multipart/form-data; boundary=" + boundary}}};
    co_return co_await sendAuthed(std::move(token), std::move(request));
}

// Two requests with separate errors: a refused upload goes through mediaRejectException, a refused
// link is reported as errTaxonPhoto. When the link fails the medium is already stored, and nothing
// here deletes it.
QCoro::Task<> HttpPelarvindeApi::uploadSightingMedia(QString accessToken, QByteArray bytes,
                                                     QString contentType, QString fileName,
                                                     QString sightingId) {
    // The token is copied here because the attach request below needs it again; only that last use
    // moves it.
    const HttpResponse uploaded = co_await sendMediaForm(accessToken, bytes, contentType, fileName);
    if (uploaded.status != 201) throw mediaRejectException(uploaded, t("errPhotoUpload"), false);
    const QString mediaId = uploadedId(uploaded);
    const QString path = pathOf("/media/{}/attach", mediaId, "errTaxonPhoto");
    Json body = Json::object();
    body["entity_type"] = "dive_sighting";
    body["entity_id"] = json::from(sightingId);
    body["role"] = "gallery";
    const HttpResponse linked = co_await authedPost(path, std::move(accessToken), json::dump(body));
    if (linked.status != 200 && linked.status != 201) throw ApiException(t("errTaxonPhoto"));
}

QCoro::Task<LogbookMedia> HttpPelarvindeApi::uploadLibraryMedia(QString accessToken, QByteArray bytes,
                                                                QString contentType, QString fileName,
                                                                std::optional<QString> title) {
    // The tracked callable yields just an id, so the full record comes back through this holder.
    // It is shared between this coroutine and the closure, and stays alive as long as either needs
    // it.
    auto record = std::make_shared<std::optional<LogbookMedia>>();
    // The closure holds its own copies of the arguments but a bare `this`, so the API object has
    // to outlive the upload.
    const std::function<QCoro::Task<QString>()> upload = [=, this] {
        return uploadLibraryMediaImpl(accessToken, bytes, contentType, fileName, title, record);
    };
    if (auto *tracker = MediaUploadTracker::installed())
        (void)co_await tracker->track(upload, fileName);
    else
        (void)co_await upload();
    // value() throws on an empty holder; both branches of uploadLibraryMediaImpl fill it before
    // they return the id.
    co_return record->value().copyWith(bytes, std::nullopt);
}

QCoro::Task<QString>
HttpPelarvindeApi::uploadLibraryMediaImpl(QString token, QByteArray bytes, QString contentType,
                                          QString fileName, std::optional<QString> title,
                                          std::shared_ptr<std::optional<LogbookMedia>> out) {
    // A title that is empty after trimming counts as none and costs no PATCH request.
    const QString trimmed = title.value_or(QString()).trimmed();
    if (contentType.startsWith(QLatin1String("video/"))) {
        // The video path gives back only an id, so the record has to come from the PATCH answer or
        // from a separate GET. Without an idempotency key, uploadVideoSigned does not take its
        // early return and sends the bytes each time.
        const QString mediaId = co_await uploadVideoSigned(token, bytes, contentType, std::nullopt);
        if (!trimmed.isEmpty()) {
            *out = co_await patchLibraryMedia(token, mediaId, trimmed);
        } else {
            const QString path = pathOf("/media/{}", mediaId, "errPhotoUpload");
            const HttpResponse r = co_await authedGet(path, token);
            if (r.status != 200) throw ApiException(t("errPhotoUpload"), r.status);
            *out = LogbookMedia::fromJson(json::parse(r.jsonBytes()));
        }
        co_return mediaId;
    }
    const HttpResponse r = co_await sendMediaForm(token, bytes, contentType, fileName);
    if (r.status != 201) throw mediaRejectException(r, libraryUploadRefused(), false);
    LogbookMedia media = LogbookMedia::fromJson(json::parse(r.jsonBytes()));
    // The PATCH answer replaces the record from the upload, so that the stored record is the one
    // the service returned after setting the title.
    if (!trimmed.isEmpty()) media = co_await patchLibraryMedia(token, media.id, trimmed);
    *out = media;
    co_return media.id;
}
