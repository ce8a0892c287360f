#include "api/describefailure.h"

#include "api/apibase.h"
#include "api/errortexts.h"
#include "api/records/apiexception.h"
#include "data/divecomputers.h"
#include "l10n/uicopy.h"

#include <QUrl>

namespace {

// A service on this computer is one the user started, and can start again.
QString unreachableText() {
    const QString host = QUrl(apiBaseInUse()).host();
    if (host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost"))
        return l10n::t("errorServerLocal");
    return l10n::t("errorServer");
}

} // namespace

QString describeFailure(const std::exception &error, const char *fallbackKey) {
    if (const auto *api = dynamic_cast<const ApiException *>(&error)) {
        if (!api->message.trimmed().isEmpty()) return api->message;
    } else if (const auto *computer = dynamic_cast<const DiveComputerError *>(&error)) {
        // The reader's own prefix tells a diver nothing.
        static const QString prefix = QStringLiteral("Exception: ");
        const QString text =
            computer->message.startsWith(prefix) ? computer->message.mid(prefix.size()) : computer->message;
        if (!text.trimmed().isEmpty()) return text;
    } else if (isTransientNetworkError(error)) {
        return unreachableText();
    }
    return l10n::t(fallbackKey);
}

QString describeFailure(const std::exception_ptr &error, const char *fallbackKey) {
    if (!error) return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return describeFailure(e, fallbackKey);
    } catch (...) {
        return l10n::t(fallbackKey);
    }
}

int failureStatus(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &e) {
        return e.statusCode.value_or(0);
    } catch (...) {
        return 0;
    }
}

QString failureCode(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &e) {
        return e.code.value_or(QString());
    } catch (...) {
        return QString();
    }
}
