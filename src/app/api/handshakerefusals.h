#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// How the operations between two accounts (buddy links, join codes, dive signing and
// adoption) word a refused answer. Bodies are the answer text as UTF-8
// (HttpResponse::jsonBytes).

// A refused link action: the confirm-your-email text for a 403 or an unverified
// address, else the service's own detail unless it is "Not found", else `fallback`.
QString buddyLinkActionError(int status, const QByteArray &body, const QString &fallback);

// A refused signing operation: the changed-facts and gone-live-code texts by the
// service's error code, else the texts of a 409 and a 404, else `fallback`.
QString validationError(int status, const QByteArray &body, const QString &fallback);
// A refused scan of a signing code: the PIN texts come before the signing texts.
QString scanValidationError(int status, const QByteArray &body);

// A refused adoption invite, resend or the like, by status and the detail's words.
QString adoptInviteError(int status, const QByteArray &body);

// A refused join token: the own-invitation text, the invalid-invitation text of a 400,
// 404 or 410, else the general link failure.
QString joinAcceptError(int status, const QByteArray &body);
// A refused join code: the service's own detail when it says something, else the texts
// of a 404 and of every other status.
QString joinMintError(int status, const QByteArray &body);
// Too many join codes, with the wait when one above 0 is known.
QString joinQuotaMessage(std::optional<qint64> waitSeconds);
