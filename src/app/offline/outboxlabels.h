#pragma once

#include "api/outboxop.h"

#include <QString>

class OfflineStore;

// What a queued write is, as the diver reads it: its kind, and its subject — the new
// buddy's name, or the dive's number, start time and site as the stored rows know them.
QString outboxKindLabel(OutboxKind kind);
QString outboxSubjectLabel(const OutboxOp &op, const OfflineStore &store);
