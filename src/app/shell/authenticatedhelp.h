#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

class HttpPelarvindeApi;

// Opens the service's help pages in the system browser through an address minted for the
// signed-in account in the language given. Fails with the client's failure, and when the
// address is not https or the browser did not open it.
[[nodiscard]] QCoro::Task<> openAuthenticatedHelp(QString accessToken, HttpPelarvindeApi *api,
                                                  QString language);
