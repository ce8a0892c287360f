#pragma once

#include "api/records/grouprecords.h"

#include <QByteArray>
#include <QString>

struct HttpResponse;

// The message of a refused group request: the text of a known group code, else the
// service's own detail (unless it is "Not found" or "Internal Server Error"), else the
// groups label for a 404, else `fallback`.
QString groupErrorMessage(int status, const QByteArray &body, const QString &fallback);

// The group a write answers with: a 200 or 201 whose body is a JSON object. Anything
// else throws ApiException(groupErrorMessage(…)) with the status and the service's detail
// as the code.
GroupCard groupCardOf(const HttpResponse &response, const QString &fallback);
