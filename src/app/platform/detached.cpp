#include "platform/detached.h"

#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(detachedLog, "pelarvinde.detached")
}

namespace detail {

void logDetachedFailure(const char *what, std::exception_ptr error) {
    QString reason = QStringLiteral("unknown failure");
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        reason = QString::fromUtf8(e.what());
    } catch (...) {
    }
    qCWarning(detachedLog).noquote() << QString::fromUtf8(what) + QStringLiteral(" failed: ") + reason;
}

} // namespace detail
