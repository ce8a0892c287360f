#include "api/records/mediaexport.h"

#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "platform/clock.h"
#include "platform/platformservices.h"

MediaExportPart MediaExportPart::fromJson(const Json &json) {
    JsonFields f(json, "MediaExportPart");
    return {f.anyText("name").value_or(QString()), f.truncatedOr("bytes", 0), f.truncatedOr("files", 0),
            f.anyText("url").value_or(QString())};
}

MediaExportJobView MediaExportJobView::fromJson(const Json &json) {
    JsonFields f(json, "MediaExportJobView");
    MediaExportJobView job;
    job.status = f.anyText("status").value_or(job.status);
    job.parts = f.records<MediaExportPart>("parts");
    f.checkText("id");
    f.checkNumber("file_count");
    f.checkNumber("total_bytes");
    return job;
}

bool MediaExportJobView::active() const {
    return status == QLatin1String("queued") || status == QLatin1String("running");
}

MediaExportState MediaExportState::fromJson(const Json &json) {
    JsonFields f(json, "MediaExportState");
    return {f.records<MediaExportJobView>("items"), f.anyInstant("next_free_at")};
}

std::optional<MediaExportJobView> MediaExportState::latest() const {
    if (items.isEmpty()) return std::nullopt;
    return items.first();
}

MediaExportLimitException MediaExportLimitException::fromAnswer(const Json &answer) {
    std::optional<Instant> at;
    if (answer.is_object()) at = JsonFields(answer, "MediaExportLimit").anyInstant("next_free_at");
    return MediaExportLimitException(at.value_or(Instant::fromMsecs(platform::clock().nowMs(), false)));
}
