#pragma once

#include "api/apibase.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

// Picture and video addresses as records carry them (absolute, without scheme, relative
// to the service, on a loopback host, or the special "asset:", "data:" and
// "placeholder:" values) turned into addresses to load. `base` is the service's base
// address.

// The address to load, or none for nothing to load.
std::optional<QString> resolveRemoteUrl(const std::optional<QString> &value,
                                        const QString &base = resolveCompiledApiBase());
// The addresses to try in turn: the secure form first, then the picture without the
// size suffix of a resized copy.
QStringList remoteImageFallbacks(const std::optional<QString> &value,
                                 const QString &base = resolveCompiledApiBase());
// The address without a "-<width>x<height>" suffix before its extension, keeping the
// query; none when it has no such suffix.
std::optional<QString> stripWpImageSize(const QString &url);
// Whether a request for the address may carry the account's bearer token: only the
// service's own content endpoint under the base address.
bool mediaUrlNeedsAuth(const QString &address, const QString &base = resolveCompiledApiBase());
