#pragma once

#include <QString>

// What the service client needs of the offline outbox engine, which lives in a layer
// above the client and implements this.
class OutboxEngine {
public:
    virtual ~OutboxEngine() = default;
    // Switches the outbox to the account of this non-empty key (user id, else e-mail);
    // the engine does its loading on its own, the client does not wait for it.
    virtual void setAccount(const QString &accountKey) = 0;
};
