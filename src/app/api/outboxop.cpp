/*
 * Turns operation kinds and statuses into names and kind names back into kinds, with one table
 * serving both directions, and tells which kinds write a dive.
 */
#include "api/outboxop.h"

#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"

#include <array>

namespace {

constexpr std::array<std::pair<OutboxKind, const char *>, 5> kindNames{{
    {OutboxKind::createDive, "createDive"},
    {OutboxKind::patchDive, "patchDive"},
    {OutboxKind::uploadMedia, "uploadMedia"},
    {OutboxKind::attachImport, "attachImport"},
    {OutboxKind::createBuddy, "createBuddy"},
}};

} // namespace

QString outboxKindName(OutboxKind kind) {
    for (const auto &[k, name] : kindNames)
        if (k == kind) return QString::fromLatin1(name);
    // Only a kind missing from the table, such as unknown, gets the null string.
    return {};
}

OutboxKind outboxKindFromName(const QString &name) {
    for (const auto &[k, n] : kindNames)
        if (name == QLatin1String(n)) return k;
    return OutboxKind::unknown;
}

QString outboxStatusName(OutboxStatus status) {
    return status == OutboxStatus::failed ? QStringLiteral("failed") : QStringLiteral("pending");
}

// An unknown kind answers with its stored text, since the table has no name for it.
QString OutboxOp::kindName() const {
    return kind == OutboxKind::unknown ? json::asText(unknownKind.get()) : outboxKindName(kind);
}

bool isDiveWrite(OutboxKind kind) {
    return kind == OutboxKind::createDive || kind == OutboxKind::patchDive;
}
