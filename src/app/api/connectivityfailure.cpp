#include "api/connectivityfailure.h"

#include "api/httptransport.h"
#include "api/records/apiexception.h"

#include <QStringList>

bool looksLikeNetworkFailure(const QString &text) {
    static const QStringList pieces{
        QStringLiteral("socket"),
        QString::fromLatin1(TransportError::typeName).toLower(),
        QStringLiteral("connection refused"),
        QStringLiteral("failed host lookup"),
        QStringLiteral("network is unreachable"),
        QStringLiteral("connection reset"),
        QStringLiteral("timed out"),
        QStringLiteral("timeout"),
        QStringLiteral("handshake"),
        QStringLiteral("geweigerd"),
        QStringLiteral("verbinding"),
    };
    const QString lower = text.toLower();
    for (const auto &piece : pieces)
        if (lower.contains(piece)) return true;
    return false;
}

bool isConnectivityFailure(const std::exception &error) {
    if (const auto *api = dynamic_cast<const ApiException *>(&error)) {
        if (api->code == QLatin1String("offline")) return true;
        if (const auto status = api->statusCode) {
            if ((*status >= 500 && *status <= 599) || *status == 408 || *status == 429) return true;
        }
        return looksLikeNetworkFailure(api->message);
    }
    if (dynamic_cast<const TransportError *>(&error)) return true;
    return looksLikeNetworkFailure(QString::fromUtf8(error.what()));
}

bool isConnectivityFailure(const std::exception_ptr &error) {
    if (!error) return false;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return isConnectivityFailure(e);
    } catch (...) {
        return false;
    }
}
