#pragma once

#include <QString>

namespace platform {

class PackageInfo {
public:
    virtual ~PackageInfo() = default;
    virtual QString appName() const = 0;
    virtual QString packageName() const = 0;
    virtual QString version() const = 0;
    virtual QString buildNumber() const = 0;
};

} // namespace platform
