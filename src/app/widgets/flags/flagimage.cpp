#include "widgets/flags/flagimage.h"

QString flagImageBase() {
    return QStringLiteral(PELARVINDE_FLAG_IMAGE_BASE);
}

QUrl countryFlagUrl(const QString &code, const QString &url) {
    if (!url.trimmed().isEmpty()) return QUrl(url.trimmed());
    const QString lower = code.trimmed().toLower();
    if (lower.size() != 2) return {};
    QString base = flagImageBase();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return QUrl(base + QStringLiteral("/w40/") + lower + QStringLiteral(".png"));
}
