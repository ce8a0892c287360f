#pragma once

#include <QUrl>

namespace platform {

class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // Opens the address in the external browser; false when nothing could open it.
    virtual bool openUrl(const QUrl &url) = 0;
};

} // namespace platform
