#pragma once

#include <QString>
#include <optional>

// A typed or pasted join link or code reduced to its token: everything after the last
// "/j/", without a query, a fragment or one trailing slash, trimmed.
QString extractJoinToken(const QString &text);
// Whether a text has the shape of a join token: 8 to 256 letters, digits, "_" or "-".
bool isJoinTokenShaped(const QString &text);
// The token of what the diver typed: a web link carrying one, a text holding "/j/" and a
// token, or a bare token; none for anything else (another scheme, a bad shape).
std::optional<QString> buddyJoinTokenFromScan(const QString &text);
