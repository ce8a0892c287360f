#pragma once

#include <QString>
#include <QUrl>
#include <exception>
#include <qcoro/qcorotask.h>

class HttpPelarvindeApi;

// Whether the browser may be handed the help address the service minted: a secure web
// page, or a plain one on the loopback service this client itself talks to (a local
// service on this computer has no certificate).
bool helpAddressAllowed(const QUrl &address, const QString &apiBase);

// Opens the service's help pages in the system browser through an address minted for the
// signed-in account in the language given. Fails with the client's failure, when the
// address is not allowed, and when the browser could not be started.
[[nodiscard]] QCoro::Task<> openAuthenticatedHelp(QString accessToken, HttpPelarvindeApi *api,
                                                  QString language);

// What a failed opening of the help tells the user: that the browser could not be
// started, or that the help could not be opened.
QString helpFailureText(const std::exception_ptr &failure);
