#pragma once

#include <QString>
#include <QUrl>

// The service's addresses. Both are build settings; the program also knows the
// service's own three host names.

// The address without the "/" it ends with, if any.
QString withoutTrailingSlashes(QString address);

// The API base address (scheme and host, no trailing "/"), worked out once.
QString resolveCompiledApiBase();
// The same rule for an application loaded from `loadedFrom`: on one of the service's own
// hosts the base is that origin, anywhere else (a local file) the compiled address.
QString apiBaseFor(const QUrl &loadedFrom);
bool isHostedPelarvindeHost(const QString &host);
QString resolveCompiledPublicSiteUrl();

// The base address the running client talks to; failure texts name a local server
// by it. The client sets it when it is made.
QString apiBaseInUse();
void setApiBaseInUse(const QString &base);
