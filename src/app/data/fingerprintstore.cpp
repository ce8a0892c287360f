#include "data/fingerprintstore.h"

#include "data/instant.h"
#include "data/jsonparse.h"
#include "data/libdcdump.h"
#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <unistd.h>

namespace {

QString textAt(const Json &object, const char *key) {
    const auto it = object.find(key);
    return it == object.end() ? QString() : libdcText(*it);
}

std::optional<Instant> instantOf(const QString &text) {
    return Instant::parseIso(text.trimmed());
}

QString storePath() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QLatin1Char('/') +
           kFingerprintFileName;
}

// Written whole to a temporary file beside the store and renamed over it, so a crash
// leaves the old file or the new one, never half of one.
bool writeAtomically(const QString &path, const QByteArray &content) {
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (file.write(content) != content.size() || !file.flush() || ::fsync(file.handle()) != 0) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QByteArray encode(const FingerprintStore &store) {
    Json root = Json::object();
    for (auto it = store.cbegin(); it != store.cend(); ++it) {
        Json member = Json::object();
        for (auto inner = it->cbegin(); inner != it->cend(); ++inner)
            member[inner.key().toStdString()] = inner.value().toStdString();
        root[it.key().toStdString()] = std::move(member);
    }
    return QByteArray::fromStdString(root.dump());
}

} // namespace

std::optional<FingerprintEntry> fingerprintOfDump(const QByteArray &dump, int index) {
    return fingerprintOfDump(LibdcFile(dump), index);
}

std::optional<FingerprintEntry> fingerprintOfDump(const LibdcFile &dump, int index) {
    if (!dump.json() || !dump.json()->is_object()) return std::nullopt;
    const Json &root = *dump.json();
    const auto serial = libdcSerial(root);
    if (!serial) return std::nullopt;
    const auto dives = root.find("dives");
    if (dives == root.end() || !dives->is_array() || index < 0 || std::size_t(index) >= dives->size())
        return std::nullopt;
    const Json &dive = (*dives)[std::size_t(index)];
    if (!dive.is_object()) return std::nullopt;
    static const QRegularExpression hexPairs(QStringLiteral("^([0-9a-f]{2})+$"));
    const QString fingerprint = textAt(dive, "fingerprint").trimmed().toLower();
    if (!hexPairs.match(fingerprint).hasMatch()) return std::nullopt;
    const QString startedAt = textAt(dive, "started_at").trimmed();
    if (startedAt.isEmpty()) return std::nullopt;
    return FingerprintEntry{*serial, fingerprint, startedAt};
}

bool advancesContiguously(const QByteArray &dump, const std::optional<QString> &storedStart,
                          const QString &newStart) {
    return advancesContiguously(LibdcFile(dump), storedStart, newStart);
}

bool advancesContiguously(const LibdcFile &dump, const std::optional<QString> &storedStart,
                          const QString &newStart) {
    const auto next = instantOf(newStart);
    if (!next) return false;
    const std::optional<Instant> stored = storedStart ? instantOf(*storedStart) : std::nullopt;
    if (!dump.json() || !dump.json()->is_object()) return false;
    const Json &root = *dump.json();
    const auto dives = root.find("dives");
    if (dives == root.end() || !dives->is_array()) return false;
    for (const Json &dive : *dives) {
        if (!dive.is_object()) continue;
        const auto start = instantOf(textAt(dive, "started_at"));
        if (start && *start < *next && (!stored || *start > *stored)) return false;
    }
    return true;
}

FingerprintStore recordFingerprint(const FingerprintStore &store, const FingerprintEntry &entry) {
    const auto stored = instantOf(store.value(entry.serial).value(QStringLiteral("at")));
    const auto next = instantOf(entry.startedAt);
    if (!next || (stored && !(*next > *stored))) return store;
    FingerprintStore updated = store;
    updated[entry.serial] = {{QStringLiteral("fp"), entry.fingerprint},
                             {QStringLiteral("at"), entry.startedAt}};
    return updated;
}

QCoro::Task<> rememberImportedDive(QByteArray dump, int index) {
    // Named: GCC 12 destroys a braced temporary in a co_await twice.
    LibdcFile file(std::move(dump));
    co_await rememberImportedDive(std::move(file), index);
}

QCoro::Task<> rememberImportedDive(LibdcFile dump, int index) {
    try {
        const auto entry = fingerprintOfDump(dump, index);
        if (!entry) co_return;
        const FingerprintStore store = co_await loadFingerprintStore();
        std::optional<QString> storedStart;
        if (const auto member = store.constFind(entry->serial); member != store.cend()) {
            if (const auto at = member->constFind(QStringLiteral("at")); at != member->cend())
                storedStart = *at;
        }
        if (!advancesContiguously(dump, storedStart, entry->startedAt)) co_return;
        const FingerprintStore updated = recordFingerprint(store, *entry);
        if (updated == store) co_return;
        writeAtomically(co_await fingerprintStoreFile(), encode(updated));
    } catch (...) {
        // Remembering is a convenience for the next read; failing it must not fail a save.
    }
}

QCoro::Task<FingerprintStore> loadFingerprintStore() {
    QFile file(co_await fingerprintStoreFile());
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) co_return FingerprintStore{};
    co_return decodeFingerprintStore(QString::fromUtf8(file.readAll()));
}

FingerprintStore decodeFingerprintStore(const QString &text) {
    Json root;
    FingerprintStore store;
    if (!parseJsonText(text.toUtf8(), root) || !root.is_object()) return store;
    for (auto it = root.cbegin(); it != root.cend(); ++it) {
        if (!it->is_object()) continue;
        QMap<QString, QString> member;
        for (auto inner = it->cbegin(); inner != it->cend(); ++inner)
            member.insert(QString::fromStdString(inner.key()), libdcText(inner.value()));
        store.insert(QString::fromStdString(it.key()), member);
    }
    return store;
}

QCoro::Task<QString> fingerprintStoreFile() {
    co_return storePath();
}

bool isNoNewDivesMessage(const QString &text) {
    return text.contains(QStringLiteral("Geen nieuwe duiken")) ||
           text.contains(QStringLiteral("no new dives"));
}
