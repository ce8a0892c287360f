#pragma once

#include "listeners.h"
#include <QUrl>
#include <optional>

namespace platform {

// Incoming app links (deep links).
class AppLinks {
public:
    virtual ~AppLinks() = default;
    virtual std::optional<QUrl> initialLink() = 0;
    Listeners<QUrl> links;
};

} // namespace platform
