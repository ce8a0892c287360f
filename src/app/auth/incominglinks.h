#pragma once

#include <QString>
#include <QUrl>
#include <optional>

// A one-time token from one of the service's mails: a sign-in ("magic"), an address
// check ("verify") or a password reset ("reset").
struct AuthMailLink {
    QString kind;
    QString token; // never empty

    static std::optional<AuthMailLink> fromUri(const QUrl &link);
};

// The join token a link carries: its parameter "join", or the last path segment after a
// segment "j". Empty when there is none.
QString joinTokenFromUri(const QUrl &link);
// The join token of a web link to one of the service's public hosts; none for any other.
std::optional<QString> joinTokenOfLink(const QUrl &link);
