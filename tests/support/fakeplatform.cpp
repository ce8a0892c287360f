#include "fakeplatform.h"

#include "fakeservice.h"
#include "api/records/session.h"
#include "data/numberformat.h"
#include "l10n/uicopy.h"

#include <qcoro/qcorosignal.h>
#include <stdexcept>
#include <utility>

namespace testing {

QCoro::Task<platform::SecureStorage::Result> MemorySecureStorage::read(QString key) {
    Result r;
    if (failReads) {
        r.error = QStringLiteral("read refused");
        co_return r;
    }
    r.ok = true;
    if (items.contains(key)) r.value = items.value(key);
    co_return r;
}

QCoro::Task<platform::SecureStorage::Result> MemorySecureStorage::write(QString key, QString value) {
    Result r;
    if (failWrites) {
        r.error = QStringLiteral("write refused");
        co_return r;
    }
    ++writeCount;
    items.insert(key, value);
    r.ok = true;
    co_return r;
}

QCoro::Task<platform::SecureStorage::Result> MemorySecureStorage::remove(QString key) {
    Result r;
    if (failWrites) {
        r.error = QStringLiteral("write refused");
        co_return r;
    }
    items.remove(key);
    r.ok = true;
    co_return r;
}

QCoro::Task<QStringList> ScriptedFileDialogs::openFiles(OpenOptions options) {
    openAsked << options;
    if (std::exchange(failOpen, false)) throw std::runtime_error("the file dialog could not be shown");
    if (QPointer<ReplyGate> gate = holdOpen; gate && !gate->isOpen()) co_await qCoro(gate.data(), &ReplyGate::opened);
    co_return nextOpen.isEmpty() ? QStringList{} : nextOpen.takeFirst();
}

QCoro::Task<QString> ScriptedFileDialogs::saveFile(SaveOptions options) {
    saveAsked << options;
    co_return nextSave.isEmpty() ? QString{} : nextSave.takeFirst();
}

FakePlatform::FakePlatform()
    : m_replaced(platform::services())
    , m_language(UiCopy::boundLanguage()) {
    platform::install(registry());
}

FakePlatform::~FakePlatform() {
    platform::install(m_replaced);
    resetProcessState();
    UiCopy::bind(m_language);
}

void resetProcessState() {
    clearCurrencyCache();
    clearLastStorageQuota();
}

platform::Services FakePlatform::registry() const {
    auto *self = const_cast<FakePlatform *>(this);
    platform::Services r;
    r.secureStorage = &self->secureStorage;
    r.preferences = &self->preferences;
    r.urlOpener = &self->urlOpener;
    r.fileDialogs = &self->fileDialogs;
    r.connectivity = &self->connectivity;
    r.location = &self->location;
    r.passkeys = &self->passkeys;
    r.push = &self->push;
    r.shareSheet = &self->shareSheet;
    r.clipboard = &self->clipboard;
    r.brightness = &self->brightness;
    r.appLinks = &self->appLinks;
    r.packageInfo = &self->packageInfo;
    r.windowChannel = &self->windowChannel;
    r.locale = &self->locale;
    r.clock = &self->clock;
    r.lifecycle = &self->lifecycle;
    r.appearance = &self->appearance;
    return r;
}

} // namespace testing
