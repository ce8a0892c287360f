#include "keychainstorage.h"

#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

namespace platform {

KeychainStorage::KeychainStorage(QString service)
    : m_service(std::move(service)) {}

QCoro::Task<SecureStorage::Result> KeychainStorage::read(QString key) {
    QKeychain::ReadPasswordJob job(m_service);
    job.setAutoDelete(false);
    job.setKey(key);
    job.start();
    co_await qCoro(&job, &QKeychain::Job::finished);
    Result r;
    if (job.error() == QKeychain::NoError) {
        r.ok = true;
        r.value = job.textData();
    } else if (job.error() == QKeychain::EntryNotFound) {
        r.ok = true;
    } else {
        r.error = job.errorString();
    }
    co_return r;
}

QCoro::Task<SecureStorage::Result> KeychainStorage::write(QString key, QString value) {
    QKeychain::WritePasswordJob job(m_service);
    job.setAutoDelete(false);
    job.setKey(key);
    job.setTextData(value);
    job.start();
    co_await qCoro(&job, &QKeychain::Job::finished);
    Result r;
    r.ok = job.error() == QKeychain::NoError;
    if (!r.ok) r.error = job.errorString();
    co_return r;
}

QCoro::Task<SecureStorage::Result> KeychainStorage::remove(QString key) {
    QKeychain::DeletePasswordJob job(m_service);
    job.setAutoDelete(false);
    job.setKey(key);
    job.start();
    co_await qCoro(&job, &QKeychain::Job::finished);
    Result r;
    r.ok = job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound;
    if (!r.ok) r.error = job.errorString();
    co_return r;
}

} // namespace platform
