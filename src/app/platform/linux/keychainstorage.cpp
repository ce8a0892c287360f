#include "keychainstorage.h"

#include <QDebug>
#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

namespace platform {
namespace {

void prepare(QKeychain::Job &job, const QString &key) {
    job.setAutoDelete(false);
    // Never the plain-text file QtKeychain can fall back to.
    job.setInsecureFallback(false);
    job.setKey(key);
}

} // namespace

KeychainStorage::KeychainStorage(QString service)
    : m_service(std::move(service)) {}

void KeychainStorage::noteFailure(const QString &error) {
    if (m_failureNoted) return;
    m_failureNoted = true;
    qDebug().noquote() << "secure storage unavailable, the session is kept for this run only:" << error;
}

QCoro::Task<SecureStorage::Result> KeychainStorage::read(QString key) {
    QKeychain::ReadPasswordJob job(m_service);
    prepare(job, key);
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
        noteFailure(r.error);
    }
    co_return r;
}

QCoro::Task<SecureStorage::Result> KeychainStorage::write(QString key, QString value) {
    QKeychain::WritePasswordJob job(m_service);
    prepare(job, key);
    job.setTextData(value);
    job.start();
    co_await qCoro(&job, &QKeychain::Job::finished);
    Result r;
    r.ok = job.error() == QKeychain::NoError;
    if (!r.ok) {
        r.error = job.errorString();
        noteFailure(r.error);
    }
    co_return r;
}

QCoro::Task<SecureStorage::Result> KeychainStorage::remove(QString key) {
    QKeychain::DeletePasswordJob job(m_service);
    prepare(job, key);
    job.start();
    co_await qCoro(&job, &QKeychain::Job::finished);
    Result r;
    r.ok = job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound;
    if (!r.ok) {
        r.error = job.errorString();
        noteFailure(r.error);
    }
    co_return r;
}

} // namespace platform
