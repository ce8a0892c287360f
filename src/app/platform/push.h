#pragma once

#include "listeners.h"
#include <QString>
#include <QVariantMap>
#include <optional>
#include <qcoro/qcorotask.h>

namespace platform {

class PushMessaging {
public:
    virtual ~PushMessaging() = default;
    virtual bool isSupported() const = 0;
    // The device token, or none when push is not available.
    [[nodiscard]] virtual QCoro::Task<std::optional<QString>> token() = 0;
    // Data of a message that was tapped or arrived.
    Listeners<QVariantMap> messages;
};

} // namespace platform
