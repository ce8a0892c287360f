#include "auth/securesessionstore.h"

#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "auth/sessionsnapshot.h"
#include "platform/platformservices.h"
#include "platform/securestorage.h"

#include <QDebug>
#include <stdexcept>

namespace {

QString itemName(const char *item) {
    return QString::fromLatin1(item);
}

} // namespace

QCoro::Task<> SecureSessionStore::save(Session session) {
    if (!session.refreshToken || session.refreshToken->isEmpty()) {
        co_await clear();
        co_return;
    }
    auto &storage = platform::secureStorage();
    const auto token = co_await storage.write(itemName(refreshTokenItem), *session.refreshToken);
    if (!token.ok)
        throw std::runtime_error("the refresh token could not be stored: " + token.error.toStdString());
    const QString snapshot = QString::fromUtf8(json::dump(sessionSnapshot(session)));
    const auto written = co_await storage.write(itemName(snapshotItem), snapshot);
    if (!written.ok)
        throw std::runtime_error("the session snapshot could not be stored: " + written.error.toStdString());
}

QCoro::Task<std::optional<QString>> SecureSessionStore::readRefreshToken() {
    const auto result = co_await platform::secureStorage().read(itemName(refreshTokenItem));
    if (!result.ok || !result.value || result.value->isEmpty()) co_return std::nullopt;
    co_return result.value;
}

QCoro::Task<std::optional<Session>> SecureSessionStore::readSnapshot() {
    const auto result = co_await platform::secureStorage().read(itemName(snapshotItem));
    if (!result.ok || !result.value || result.value->isEmpty()) co_return std::nullopt;
    try {
        co_return sessionFromSnapshot(json::parse(result.value->toUtf8()));
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

QCoro::Task<> SecureSessionStore::clear() {
    auto &storage = platform::secureStorage();
    const auto token = co_await storage.remove(itemName(refreshTokenItem));
    if (!token.ok) {
        qDebug() << "the stored session could not be removed:" << token.error;
        co_return;
    }
    const auto snapshot = co_await storage.remove(itemName(snapshotItem));
    if (!snapshot.ok) qDebug() << "the stored session snapshot could not be removed:" << snapshot.error;
}

std::unique_ptr<SecureSessionStore> createPersistentSessionStore() {
    return std::make_unique<SecureSessionStore>();
}
