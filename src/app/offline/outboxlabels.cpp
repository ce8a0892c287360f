/*
 * Gives the words for a queued operation. The kind label depends on the kind alone, while the
 * subject comes from the operation's own payload for a new buddy and from the store's dive rows
 * for the rest.
 */
#include "offline/outboxlabels.h"

#include "api/json/jsonfull.h"
#include "api/records/divelistitem.h"
#include "data/dateformat.h"
#include "l10n/uicopy.h"
#include "offline/offlinestore.h"

QString outboxKindLabel(OutboxKind kind) {
    switch (kind) {
    case OutboxKind::createDive:
        return l10n::t("outboxKindCreate");
    case OutboxKind::patchDive:
        return l10n::t("outboxKindPatch");
    case OutboxKind::uploadMedia:
        return l10n::t("outboxKindMedia");
    case OutboxKind::attachImport:
        return l10n::t("outboxKindImport");
    case OutboxKind::createBuddy:
        return l10n::t("outboxKindBuddy");
    case OutboxKind::unknown:
        // There is no default label, so a compiler that checks enum switches can report a kind
        // added later.
        break;
    }
    return l10n::t("outboxKindPatch");
}

QString outboxSubjectLabel(const OutboxOp &op, const OfflineStore &store) {
    if (op.kind == OutboxKind::createBuddy) {
        const Json &payload = op.payload.get();
        QString name;
        if (payload.is_object()) {
            const auto it = payload.find("name");
            // A name that is not text is shown as its JSON, so the number 42 reads as 42; an
            // absent, null or blank one gives way to the general word.
            if (it != payload.end() && it->is_string())
                name = json::text(*it).trimmed();
            else if (it != payload.end() && !it->is_null())
                name = QString::fromStdString(it->dump()).trimmed();
        }
        return name.isEmpty() ? l10n::t("buddy") : name;
    }
    for (const DiveListItem &dive : store.dives()) {
        if (dive.id != op.diveId) continue;
        QStringList parts;
        if (dive.number) parts << QStringLiteral("#") + QString::number(*dive.number);
        parts << formatDateTime(dive.startedAt.toDateTime().toLocalTime());
        const QString site = dive.siteName.value_or(QString()).trimmed();
        if (!site.isEmpty()) parts << site;
        return parts.join(QStringLiteral(" · "));
    }
    return l10n::t("outboxUnknownDive");
}
