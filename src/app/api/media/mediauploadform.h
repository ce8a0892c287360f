#pragma once

#include "api/httptransport.h"
#include "api/records/apiexception.h"

#include <QByteArray>
#include <QString>

// The multipart form in which media files are uploaded, and the wording of a refused upload.

QByteArray multipartBoundary();
// One part named "file" holding the bytes under the file name and content type.
QByteArray multipartBody(const QByteArray &boundary, const QByteArray &bytes, const QString &fileName,
                         const QString &contentType);
// The refusal of an upload: the wait for 429, the storage quota, a file too large, else
// `fallback`; with the answer's status and the quota code.
ApiException mediaRejectException(const HttpResponse &r, const QString &fallback, bool isVideo);
