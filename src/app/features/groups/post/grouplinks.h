#pragma once

#include <QString>
#include <QUrl>
#include <optional>

// The stored form of a typed post link: an http(s) address with a host as typed, a bare
// host given "https://", anything else as typed.
QString normalizeGroupLinkUrl(const QString &text);
// The address a post link may be opened at: http(s) with a host, else none.
std::optional<QUrl> groupHttpUri(const QString &text);
