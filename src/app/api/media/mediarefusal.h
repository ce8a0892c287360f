#pragma once

#include "api/records/apiexception.h"

#include <QString>

struct HttpResponse;

// A refused media upload: the wait of a 429, the storage-full text with its code, the
// too-large text, else `fallback`; always with the answer's status.
ApiException mediaRefusal(const HttpResponse &response, const QString &fallback, bool isVideo);
