#pragma once

#include "api/json/jsonread.h"

// The keys every stored media file carries: its id, its media type and its title. For
// the readers of records that describe one file.
template <typename Media> void readMediaFile(const JsonFields &f, Media &media) {
    media.id = f.requiredText("id");
    media.contentType = f.textOr("content_type", QStringLiteral("application/octet-stream"));
    media.title = f.text("title");
}
