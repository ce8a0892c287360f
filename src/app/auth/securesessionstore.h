#pragma once

#include "api/records/session.h"

#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

// The signed-in session in the platform keychain: the refresh token and a snapshot of the
// session, written together and removed together. Holds no state of its own.
class SecureSessionStore {
public:
    static constexpr const char *refreshTokenItem = "refresh_token";
    static constexpr const char *snapshotItem = "session_snapshot";

    // A session without a refresh token clears both items. A failed write throws; a
    // failed first write leaves the snapshot unwritten.
    [[nodiscard]] QCoro::Task<> save(Session session);
    // None when missing, empty or unreadable.
    [[nodiscard]] QCoro::Task<std::optional<QString>> readRefreshToken();
    // None when missing, empty, unreadable or not a usable snapshot.
    [[nodiscard]] QCoro::Task<std::optional<Session>> readSnapshot();
    // Never fails; stops at the first removal that fails.
    [[nodiscard]] QCoro::Task<> clear();
};

std::unique_ptr<SecureSessionStore> createPersistentSessionStore();
