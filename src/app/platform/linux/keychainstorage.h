#pragma once

#include "../securestorage.h"

namespace platform {

// Secure storage through the desktop's Secret Service (QtKeychain).
class KeychainStorage final : public SecureStorage {
public:
    explicit KeychainStorage(QString service);
    [[nodiscard]] QCoro::Task<Result> read(QString key) override;
    [[nodiscard]] QCoro::Task<Result> write(QString key, QString value) override;
    [[nodiscard]] QCoro::Task<Result> remove(QString key) override;

private:
    QString m_service;
};

} // namespace platform
