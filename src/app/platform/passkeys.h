#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

namespace platform {

// The platform authenticator. Options and results are the WebAuthn JSON texts.
class Passkeys {
public:
    struct Result {
        bool ok = false;
        bool cancelled = false;
        bool timedOut = false; // the platform gave up waiting for the user
        QString credentialJson;
        QString error;
    };
    virtual ~Passkeys() = default;
    virtual bool isSupported() const = 0;
    [[nodiscard]] virtual QCoro::Task<Result> authenticate(QString optionsJson) = 0;
    [[nodiscard]] virtual QCoro::Task<Result> registerCredential(QString optionsJson) = 0;
};

} // namespace platform
