#pragma once

#include "data/libdcdump.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

// Per dive computer (by serial number) the fingerprint and start of the newest imported
// dive, kept only while the imported dives form an unbroken run, so that a reader can
// ask the computer for newer dives alone. One file per user of the machine.

// Serial → {"fp": lower-case hex fingerprint, "at": the dive's "started_at" text}.
using FingerprintStore = QMap<QString, QMap<QString, QString>>;

struct FingerprintEntry {
    QString serial;
    QString fingerprint;
    QString startedAt;
    friend bool operator==(const FingerprintEntry &, const FingerprintEntry &) = default;
};

inline const QString kFingerprintFileName = QStringLiteral("libdc_fingerprints_v2.json");

// Records the dive at that index of the dump when it extends the run. Never fails.
[[nodiscard]] QCoro::Task<> rememberImportedDive(QByteArray dump, int index);
[[nodiscard]] QCoro::Task<> rememberImportedDive(LibdcFile dump, int index);

std::optional<FingerprintEntry> fingerprintOfDump(const QByteArray &dump, int index);
std::optional<FingerprintEntry> fingerprintOfDump(const LibdcFile &dump, int index);
// Whether no dive of the dump lies between the recorded start and the new one.
bool advancesContiguously(const QByteArray &dump, const std::optional<QString> &storedStart,
                          const QString &newStart);
bool advancesContiguously(const LibdcFile &dump, const std::optional<QString> &storedStart,
                          const QString &newStart);
// The store with the entry recorded, or the same store when the entry is not newer.
FingerprintStore recordFingerprint(const FingerprintStore &store, const FingerprintEntry &entry);

[[nodiscard]] QCoro::Task<FingerprintStore> loadFingerprintStore();
FingerprintStore decodeFingerprintStore(const QString &text);
[[nodiscard]] QCoro::Task<QString> fingerprintStoreFile();

// A reader's message that says the computer holds nothing newer.
bool isNoNewDivesMessage(const QString &text);
