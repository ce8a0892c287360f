#pragma once

#include "../platformservices.h"
#include <QString>
#include <memory>

namespace platform {

class DesktopAppLinks;

// Owns the Linux implementation of every platform service. Create it after the
// application object and keep it alive until the application library has returned.
class LinuxServices {
public:
    // `links` stays the caller's; it must outlive this object.
    LinuxServices(QString version, QString buildNumber, DesktopAppLinks *links);
    ~LinuxServices();
    LinuxServices(const LinuxServices &) = delete;
    LinuxServices &operator=(const LinuxServices &) = delete;

    const Services &registry() const { return m_registry; }

private:
    struct Owned;
    std::unique_ptr<Owned> m_owned;
    Services m_registry;
};

} // namespace platform
