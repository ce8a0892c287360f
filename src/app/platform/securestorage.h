#pragma once

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace platform {

// The platform keychain. Every call reports whether it really happened.
class SecureStorage {
public:
    struct Result {
        bool ok = false;
        std::optional<QString> value; // read only; none when the item does not exist
        QString error;
    };
    virtual ~SecureStorage() = default;
    [[nodiscard]] virtual QCoro::Task<Result> read(QString key) = 0;
    [[nodiscard]] virtual QCoro::Task<Result> write(QString key, QString value) = 0;
    [[nodiscard]] virtual QCoro::Task<Result> remove(QString key) = 0;
};

} // namespace platform
