#pragma once

#include <QStringList>
#include <QUrl>

class QQmlEngine;

// Where the views may load pictures and other resources from: the application's own
// resources, local files, its image providers and inline data, and over the network only
// the bases it is configured with (the service, the product's public site, the street tiles
// and the imagery, the flags). An address that a person or the service wrote into a text or a record and that
// lies elsewhere loads nothing, so that no outside text makes the application call out.
namespace urlguard {

// The network bases the application is configured with now, without trailing "/".
QStringList configuredBases();
// Whether `url` lies under one of the bases: same scheme, host and port, and below the
// base's path.
bool underBases(const QUrl &url, const QStringList &bases);
// Whether the views may load `url` as a picture or another resource.
bool allowsResource(const QUrl &url, const QStringList &bases);
// Whether the engine may load `url` as code (QML, scripts, module files): its own
// resources and local files only.
bool allowsCode(const QUrl &url);

} // namespace urlguard

// Puts the guard on the engine before it loads anything: the addresses it resolves and
// every request of its network access (pictures, pictures in styled text, requests of
// scripts) go through the rules above, redirects included.
void installUrlGuard(QQmlEngine &engine);
