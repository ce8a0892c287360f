/*
 * Builds media items and count-and-bytes totals from JSON, with each reader naming the keys it
 * expects and the fallbacks it uses.
 */
#include "api/records/divemedia.h"

#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"

DiveMediaItem DiveMediaItem::fromJson(const Json &json) {
    JsonFields f(json, "DiveMediaItem");
    DiveMediaItem m;
    m.id = f.requiredText("id");
    m.contentType = f.textOr("content_type", QStringLiteral("application/octet-stream"));
    m.scanStatus = f.textOr("scan_status", QStringLiteral("pending"));
    m.url = f.text("url");
    m.originalUrl = f.text("original_url");
    m.byteSize = f.truncated("byte_size");
    return m;
}

// An unset change keeps the current value, so a copy can replace these three fields but never
// clear them; previewBytes is not filled by fromJson.
DiveMediaItem DiveMediaItem::copyWith(const Changes &c) const {
    DiveMediaItem m = *this;
    if (c.previewBytes) m.previewBytes = c.previewBytes;
    if (c.originalUrl) m.originalUrl = c.originalUrl;
    if (c.url) m.url = c.url;
    return m;
}

DiveMediaUsage DiveMediaUsage::fromExclusiveJson(const Json &json) {
    JsonFields f(json, "DiveMediaUsage");
    return {f.truncatedOr("count", 0), f.truncatedOr("bytes", 0)};
}

DiveMediaUsage DiveMediaUsage::fromDeletionJson(const Json &json) {
    JsonFields f(json, "DiveMediaUsage");
    // Same pair as fromExclusiveJson under other keys; the order must stay count, then bytes.
    return {f.truncatedOr("deleted_media", 0), f.truncatedOr("freed_bytes", 0)};
}
