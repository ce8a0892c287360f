#pragma once

#include "../securestorage.h"

namespace platform {

// Secure storage through the desktop's Secret Service (QtKeychain). Where no Secret Service
// answers, every call fails and nothing is written anywhere else.
class KeychainStorage final : public SecureStorage {
public:
    explicit KeychainStorage(QString service);
    [[nodiscard]] QCoro::Task<Result> read(QString key) override;
    [[nodiscard]] QCoro::Task<Result> write(QString key, QString value) override;
    [[nodiscard]] QCoro::Task<Result> remove(QString key) override;

private:
    void noteFailure(const QString &error);

    QString m_service;
    bool m_failureNoted = false;
};

} // namespace platform
