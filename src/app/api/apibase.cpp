/*
 * Works out which API address the client talks to and holds it in one string for the whole
 * process. That string starts from the resolved address on first use, and setApiBaseInUse replaces
 * it for later readers.
 */
#include "api/apibase.h"

#include <QCoreApplication>

namespace {

QString &baseInUse() {
    static QString base = resolveCompiledApiBase();
    return base;
}

} // namespace

bool isHostedPelarvindeHost(const QString &host) {
    static const QStringList own{QStringLiteral("api.pelarvinde.app"), QStringLiteral("www.pelarvinde.app"),
                                 QStringLiteral("pelarvinde.app")};
    return own.contains(host.trimmed().toLower());
}

QString apiBaseFor(const QUrl &loadedFrom) {
    if (!loadedFrom.scheme().isEmpty() && !loadedFrom.host().isEmpty() &&
        isHostedPelarvindeHost(loadedFrom.host()))
        return loadedFrom.scheme() + QStringLiteral("://") + loadedFrom.host();
    return withoutTrailingSlashes(QStringLiteral(PELARVINDE_API_BASE));
}

QString resolveCompiledApiBase() {
    // Worked out on the first call and kept, so an application object created after that call no
    // longer has a say.
    static const QString base = apiBaseFor(
        QCoreApplication::instance() ? QUrl::fromLocalFile(QCoreApplication::applicationFilePath()) : QUrl());
    return base;
}

QString resolveCompiledPublicSiteUrl() {
    return QStringLiteral(PELARVINDE_SITE_URL);
}

QString apiBaseInUse() {
    return baseInUse();
}

void setApiBaseInUse(const QString &base) {
    baseInUse() = base;
}

QString withoutTrailingSlashes(QString address) {
    while (address.endsWith(QLatin1Char('/')))
        address.chop(1);
    return address;
}
