// Media of an entity: the content key, the image and video uploads, the attachment, the
// title, and the dive photos that go through the outbox.
#include "api/apipath.h"
#include "api/errortexts.h"
#include "api/failurerules.h"
#include "api/httppelarvindeapi.h"
#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "api/media/mediauploadform.h"
#include "api/media/mediauploadtracker.h"
#include "api/milestoneunlocks.h"
#include "api/records/apiexception.h"
#include "l10n/uicopy.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QUrl>
#include <chrono>
#include <qcoro/qcorotimer.h>

namespace {

using l10n::t;

constexpr qsizetype kMiB = 1024 * 1024;
// Content up to 8 MiB is hashed in one call; anything larger goes in pieces of 4 MiB.
constexpr qsizetype hashedAtOnce = 8 * kMiB;
constexpr qsizetype hashChunk = 4 * kMiB;
// Decimal megabytes, and inclusive: a video of exactly 100,000,000 bytes is accepted, one byte
// more is refused.
constexpr qint64 videoLimit = 100'000'000;
// Both the piece size given to sendChunked and the step the progress calculation adds, so the two
// have to stay equal.
constexpr qint64 videoChunk = kMiB;

} // namespace

// The key depends on scope and content. uploadEntityMediaImpl passes entity type and id as the
// scope, so repeating a photo for one dive gives the same key, while the same photo on another
// dive gives a different one.
QCoro::Task<QString> HttpPelarvindeApi::mediaIdempotencyKey(QString scope, QByteArray bytes) {
    // The whole content, so that two large files never share a key; a large file is
    // hashed a piece at a time so the event loop keeps running.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (bytes.size() <= hashedAtOnce) {
        hash.addData(bytes);
    } else {
        for (qsizetype at = 0; at < bytes.size(); at += hashChunk) {
            // The last piece is shorter: 10 MiB is hashed as 4, 4 and 2 MiB. The digest is the
            // same as for hashing everything in one call.
            hash.addData(QByteArrayView(bytes).sliced(at, std::min(hashChunk, bytes.size() - at)));
            // A sleep of zero hands control back to the event loop between two pieces.
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        }
    }
    co_return QStringLiteral("v1:") + scope + QLatin1Char(':') + QString::fromLatin1(hash.result().toHex());
}

QCoro::Task<QString> HttpPelarvindeApi::uploadEntityMedia(QString accessToken, QByteArray bytes,
                                                          QString contentType, QString entityId,
                                                          QString entityType, QString fileName,
                                                          MediaUploadOptions options) {
    // With a tracker installed the upload is handed over as a closure that owns copies of the
    // arguments, which is why nothing is moved into it. Without one the arguments are moved
    // straight on.
    if (auto *tracker = MediaUploadTracker::installed()) {
        const std::function<QCoro::Task<QString>()> upload = [=, this] {
            return uploadEntityMediaImpl(accessToken, bytes, contentType, entityId, entityType, fileName,
                                         options);
        };
        co_return co_await tracker->track(upload, fileName);
    }
    co_return co_await uploadEntityMediaImpl(std::move(accessToken), std::move(bytes), std::move(contentType),
                                             std::move(entityId), std::move(entityType), std::move(fileName),
                                             std::move(options));
}

QCoro::Task<QString> HttpPelarvindeApi::uploadEntityMediaImpl(QString token, QByteArray bytes,
                                                              QString contentType, QString entityId,
                                                              QString entityType, QString fileName,
                                                              MediaUploadOptions options) {
    // The content type alone picks the path: "video/" leads to the signed upload, anything else is
    // sent as a form.
    const bool video = contentType.startsWith(QLatin1String("video/"));
    // Refused before a hundred megabytes are hashed for a key that would never be sent.
    if (video && bytes.size() > videoLimit) throw ApiException(t("errVideoTooLarge"), 413);
    const QString key = co_await mediaIdempotencyKey(entityType + QLatin1Char(':') + entityId, bytes);
    QString mediaId;
    if (video) {
        mediaId = co_await uploadVideoSigned(token, bytes, contentType, key);
    } else {
        const QByteArray boundary = multipartBoundary();
        // Built here and not through sendMediaForm, because this request also carries the
        // idempotency key.
        AuthedRequest request{
            "POST",
            QStringLiteral("/media/upload"),
            {},
            multipartBody(boundary, bytes, fileName, contentType),
            false,
            {{"Content-Type", "multipart/form-data; boundary=" + boundary}, {"Idempotency-Key", key.toUtf8()}}};
        const HttpResponse r = co_await sendAuthed(token, std::move(request));
        if (r.status != 201) throw mediaRejectException(r, t("errPhotoUpload"), false);
        const Json answer = json::parseOrNull(r.jsonBytes());
        // find() is called only on an object; for any other answer end() stands in. The condition
        // below keeps that order, testing for an object, then a found id, then a string, before
        // get_ref reads the text.
        const auto id = answer.is_object() ? answer.find("id") : answer.end();
        // Stored without an id, the upload cannot be attached: it counts as refused.
        if (!answer.is_object() || id == answer.end() || !id->is_string() ||
            id->get_ref<const std::string &>().empty())
            throw ApiException(t("errPhotoUpload"), r.status);
        mediaId = json::text(*id);
    }
    co_return co_await attachUploaded(token, entityId, entityType, mediaId, options.role, options.title);
}

// Asks the service for an upload intent, sends the bytes to the address it names, then reports
// completion. The PUT goes through m_http with the headers from the intent, and no access token is
// added to it here.
QCoro::Task<QString> HttpPelarvindeApi::uploadVideoSigned(QString token, QByteArray bytes,
                                                          QString contentType,
                                                          std::optional<QString> idempotencyKey) {
    // Needed here as well, because uploadLibraryMediaImpl calls this without a size check of its
    // own.
    if (bytes.size() > videoLimit) throw ApiException(t("errVideoTooLarge"), 413);
    Json intentBody = Json::object();
    intentBody["content_type"] = json::from(contentType);
    intentBody["byte_size"] = qint64(bytes.size());
    HttpHeaders extra;
    if (idempotencyKey) extra << qMakePair(QByteArray("Idempotency-Key"), idempotencyKey->toUtf8());
    const HttpResponse r = co_await authedPost(QStringLiteral("/media/intents"), token,
                                               json::dump(intentBody), std::move(extra));
    if (r.status != 201) throw mediaRejectException(r, t("errPhotoUpload"), true);

    const Json intent = json::parse(r.jsonBytes());
    JsonFields f(intent, "MediaIntent");
    const QString mediaId = f.requiredText("id");
    // With a key, the service can answer with a medium it already holds; one marked clean needs
    // neither the PUT nor the completion. This comes before upload_url is read, so such an answer
    // does not have to contain an address.
    if (idempotencyKey && f.textOr("scan_status", {}) == QLatin1String("clean")) co_return mediaId;

    // The address comes from the service; anything but HTTP could write to a local file.
    const QUrl uploadUrl(f.requiredText("upload_url"), QUrl::StrictMode);
    if (!uploadUrl.isValid() ||
        (uploadUrl.scheme() != QLatin1String("https") && uploadUrl.scheme() != QLatin1String("http")))
        throw ApiException(t("errVideoUpload"));
    HttpRequest put{"PUT", uploadUrl, {}, bytes, std::nullopt};
    if (const Json *headers = f.objectOrNull("headers"))
        for (const auto &[name, value] : headers->items())
            put.headers << qMakePair(QByteArray::fromStdString(name), json::asText(value).toUtf8());
    const qint64 length = bytes.size();
    const std::function<void(qint64)> progress = [length](qint64 offset) {
        // Counts the piece at the offset as sent: for 5,000,000 bytes and offset 2,097,152 this is
        // 314,572,800 / 5,000,000, so 62. The last piece, at 4,194,304, would give 104 and is held
        // at 99, since the completion call is still to come.
        const qint64 percent = std::clamp<qint64>((offset + videoChunk) * 100 / length, 0, 99);
        // The tracker is looked up at each report instead of being captured, so the closure keeps
        // no pointer to one that has since been removed.
        if (auto *tracker = MediaUploadTracker::installed()) tracker->reportPercent(int(percent));
    };
    HttpResponse answer;
    try {
        answer = co_await m_http.sendChunked(std::move(put), videoChunk, progress);
    } catch (const TransportError &) {
        // No answer arrived, so this exception has no status, unlike the one for a refused PUT
        // below.
        throw ApiException(t("errVideoUpload"));
    }
    // Any 2xx status is accepted for the PUT, while the service's own calls are held to exact
    // ones.
    if (answer.status < 200 || answer.status > 299) throw ApiException(t("errPhotoUpload"), answer.status);

    const QString completePath = pathOf("/media/{}/complete", mediaId, "errPhotoUpload");
    const HttpResponse done = co_await authedPost(completePath, token, QByteArrayLiteral("{}"));
    if (done.status != 200) throw mediaRejectException(done, t("errPhotoUpload"), true);
    co_return mediaId;
}

// The link comes first and the title last. A refused title makes patchLibraryMedia throw, so this
// call can fail although the medium is already attached.
QCoro::Task<QString> HttpPelarvindeApi::attachUploaded(QString token, QString entityId, QString entityType,
                                                       QString mediaId, QString role,
                                                       std::optional<QString> title) {
    const QString path = pathOf("/media/{}/attach", mediaId, "errPhotoLink");
    Json body = Json::object();
    body["entity_type"] = json::from(entityType);
    body["entity_id"] = json::from(entityId);
    body["role"] = json::from(role);
    const HttpResponse r = co_await authedPost(path, token, json::dump(body));
    if (r.status != 200 && r.status != 201) throw ApiException(t("errPhotoLink"), r.status);
    if (!r.body.isEmpty()) {
        // An unreadable answer loses only the milestone unlocks; the status above has already
        // confirmed the link.
        try {
            const Json answer = json::parse(r.jsonBytes());
            if (answer.is_object()) emitMilestoneUnlocks(answer);
        } catch (const JsonReadError &) {
        }
    }
    const QString trimmed = title.value_or(QString()).trimmed();
    if (!trimmed.isEmpty()) (void)co_await patchLibraryMedia(token, mediaId, trimmed);
    co_return mediaId;
}

// Sends the title as given. Trimming it and leaving out an empty one is up to the caller, as
// attachUploaded and uploadLibraryMediaImpl do.
QCoro::Task<LogbookMedia> HttpPelarvindeApi::patchLibraryMedia(QString accessToken, QString mediaId,
                                                               QString title) {
    const QString path = pathOf("/media/{}", mediaId, "errMediaEdit");
    Json body = Json::object();
    body["title"] = json::from(title);
    AuthedRequest request{"PATCH", path, {}, json::dump(body), true};
    const HttpResponse r = co_await sendAuthed(std::move(accessToken), std::move(request));
    if (r.status != 200) throw ApiException(t("errMediaEdit"));
    co_return LogbookMedia::fromJson(json::parse(r.jsonBytes()));
}

QCoro::Task<> HttpPelarvindeApi::uploadDiveMedia(QString accessToken, QByteArray bytes, QString contentType,
                                                 QString diveId, QString fileName,
                                                 std::optional<QString> title, WriteRoute route) {
    // Without an engine there is no queue to use, so the upload goes out directly whatever the
    // route says.
    if (route == WriteRoute::direct || !m_engine) {
        MediaUploadOptions options;
        options.title = title;
        (void)co_await uploadEntityMedia(std::move(accessToken), std::move(bytes), std::move(contentType),
                                         diveId, QStringLiteral("dive"), std::move(fileName), options);
        co_return;
    }
    // Queued before the flush, so that the flush can already include this photo.
    co_await m_engine->queueMedia(bytes, contentType, diveId, fileName, title);
    co_await flushOffline();
    // A dive still pending after the flush has not been sent completely. The coroutine returns
    // normally in that case too, so on this route its return does not mean that the photo was
    // uploaded.
    if (m_engine->isPending(diveId)) m_engine->markWaiting();
}
