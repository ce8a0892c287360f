#pragma once

#include "api/json/jsonbox.h"
#include "data/instant.h"

#include <QString>
#include <memory>
#include <optional>

// What a queued write does. The names are those the outbox's state file stores.
enum class OutboxKind {
    createDive,
    patchDive,
    uploadMedia,
    attachImport,
    createBuddy,
    // Read from a state file written by a version that knows more kinds; never sent.
    unknown,
};

enum class OutboxStatus { pending, failed };

QString outboxKindName(OutboxKind kind);
// The kind of a stored name; unknown for any other name.
OutboxKind outboxKindFromName(const QString &name);
// A create or a change of a dive.
bool isDiveWrite(OutboxKind kind);
QString outboxStatusName(OutboxStatus status);

// One write waiting in the outbox. The store owns the objects and is the only one that
// changes them; everyone else holds them read-only, and sees the store's changes (a
// retarget, a rewritten buddy id) on the same object.
struct OutboxOp {
    QString id;
    OutboxKind kind = OutboxKind::createDive;
    QString diveId;  // the target: a dive's id, or for createBuddy the local buddy id
    JsonBox payload; // always an object
    std::optional<QString> fileName;
    OutboxStatus status = OutboxStatus::pending;
    std::optional<QString> error;
    Instant createdAt;
    // The stored value of an unknown kind, written back as it came.
    JsonBox unknownKind;

    QString kindName() const;
    bool isFailed() const { return status == OutboxStatus::failed; }
};

using OutboxOpRef = std::shared_ptr<const OutboxOp>;
