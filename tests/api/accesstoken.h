#pragma once

#include <QString>

namespace testing {
// The access token the endpoint tests sign in with and send.
inline const QString tok = QStringLiteral("tok");
} // namespace testing
