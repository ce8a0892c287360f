#pragma once

#include <QString>
#include <QVariant>

namespace platform {

// The key-value preference store.
class Preferences {
public:
    virtual ~Preferences() = default;
    virtual bool contains(const QString &key) const = 0;
    virtual QVariant value(const QString &key, const QVariant &fallback = {}) const = 0;
    virtual void setValue(const QString &key, const QVariant &value) = 0;
    virtual void remove(const QString &key) = 0;
};

} // namespace platform
