// Logbook files and dive-computer dumps handed to the service, and its computer list.
#include "api/failurerules.h"
#include "api/httppelarvindeapi.h"
#include "api/json/jsonfull.h"
#include "api/json/jsonlists.h"
#include "api/json/jsonread.h"
#include "api/media/multipartform.h"
#include "api/milestoneunlocks.h"
#include "api/records/apiexception.h"
#include "l10n/uicopy.h"

namespace {

using l10n::t;

} // namespace

// Builds the multipart form shared by preview and import. Without `picks` there is no "select"
// field at all, while an empty list sends "[]", so the two cases differ on the wire.
QCoro::Task<HttpResponse> HttpPelarvindeApi::sendImportUpload(QString token, QString path, QByteArray bytes,
                                                              QString fileName, QString kind,
                                                              std::optional<QList<ImportPick>> picks) {
    MultipartForm form;
    form.addField(QStringLiteral("kind"), kind);
    if (picks) {
        Json select = Json::array();
        for (const auto &pick : *picks)
            select.push_back(pick.toJson());
        form.addField(QStringLiteral("select"), QString::fromUtf8(json::dump(select)));
    }
    form.addFile(QStringLiteral("file"), bytes, fileName, QStringLiteral("application/octet-stream"));
    // Body and content type must come from the same form, since the header names the boundary that
    // separates the parts of this body.
    AuthedRequest request{"POST",      std::move(path), {},
                          form.body(), false,           {{"Content-Type", form.contentType()}}};
    co_return co_await sendAuthed(std::move(token), std::move(request));
}

// Sends the file without picks. A status other than 200 ends in ApiException, but a 200 whose body
// is not a list of objects ends in JsonReadError from strictRecords().
QCoro::Task<QList<ImportCandidate>> HttpPelarvindeApi::previewImport(QString accessToken, QByteArray bytes,
                                                                     QString fileName, QString kind) {
    const HttpResponse r =
        co_await sendImportUpload(std::move(accessToken), QStringLiteral("/imports/preview"),
                                  std::move(bytes), std::move(fileName), std::move(kind), std::nullopt);
    if (r.status != 200) throw ApiException(t("errImportRead"));
    co_return json::strictRecords<ImportCandidate>(json::parse(r.jsonBytes()), "import preview");
}

QCoro::Task<ImportJob> HttpPelarvindeApi::importLogbook(QString accessToken, QByteArray bytes,
                                                        QString fileName, QString kind,
                                                        std::optional<QList<ImportPick>> picks) {
    const HttpResponse r =
        co_await sendImportUpload(std::move(accessToken), QStringLiteral("/imports"), std::move(bytes),
                                  std::move(fileName), std::move(kind), std::move(picks));
    const QString quotaCode = QStringLiteral("storage_quota_exceeded");
    // Asked before the general check below, so that a full quota keeps its own text. A refusal
    // with another status, say 422 with the quota code in its body, is also passed on as 413, so
    // callers need to look for one status only.
    if (r.status == 413 || validationCode(r.jsonBytes()) == quotaCode)
        throw ApiException(t("errQuota"), 413, quotaCode);
    if (r.status != 201) throw ApiException(t("errImport"));
    const Json answer = json::parse(r.jsonBytes());
    // Runs before the job is read, so a job record that fails to parse does not hold it back.
    emitMilestoneUnlocks(answer);
    co_return ImportJob::fromJson(answer);
}

QCoro::Task<QList<DiveComputerVendor>> HttpPelarvindeApi::listComputerVendors(QString accessToken) {
    const HttpResponse r = co_await authedGet(QStringLiteral("/imports/computers"), std::move(accessToken));
    if (r.status != 200) throw ApiException(t("errComputerList"));
    co_return json::strictRecords<DiveComputerVendor>(json::parse(r.jsonBytes()), "computer list");
}
