/*
 * Sorts notices by kind and payload into what can be answered, what counts in the inbox and which
 * copy and button keys apply. The functions keep no state: the count filters by session flags
 * first, then drops notices that the adopt and validation lists already cover. The label functions
 * are chains in which the first match wins, so their order is part of the result.
 */
#include "features/notices/noticeclassification.h"

namespace {

bool kindIs(const AppNotification &n, const char *kind) {
    return n.kind == QLatin1String(kind);
}

bool isDiveNotice(const AppNotification &n) {
    return kindIs(n, "dive_heart") || kindIs(n, "dive_share") || n.isDiveAdoptResult();
}

} // namespace

bool noticeIsActionable(const AppNotification &notice) {
    return kindIs(notice, "buddy_invite") || kindIs(notice, "dive_validation_request") ||
           kindIs(notice, "dive_adopt_request") || kindIs(notice, "group_invite") ||
           kindIs(notice, "group_join_request");
}

bool noticeIsGroupNotice(const AppNotification &notice) {
    return kindIs(notice, "group_invite") || kindIs(notice, "group_join_request") || notice.groupId().has_value();
}

// The signing check comes first, so a signing notice with a group id follows the validation flag
// and not the groups flag.
bool noticeCountsInInbox(const AppNotification &notice, const Session &session) {
    if (notice.isDiveValidation()) return session.diveValidation;
    if (noticeIsGroupNotice(notice)) return session.groups;
    return true;
}

QList<AppNotification> noticesWithoutAdopts(QList<AppNotification> notices, const OptionalAdopts &adopts) {
    // No value means the adopts aren't known, so their notices stay and count; a known but empty
    // list removes them too.
    if (!adopts) return notices;
    notices.removeIf([](const AppNotification &n) { return n.isDiveAdopt(); });
    return notices;
}

QList<AppNotification> noticesWithoutPendingValidations(QList<AppNotification> notices,
                                                        const QList<DiveValidation> &validations) {
    notices.removeIf([&](const AppNotification &n) {
        if (!kindIs(n, "dive_validation_request")) return false;
        const auto id = n.validationId();
        // A request without a validation id can't be matched and stays.
        return id && std::any_of(validations.begin(), validations.end(),
                                 [&](const DiveValidation &v) { return v.id == *id; });
    });
    return notices;
}

QList<DiveAdoptInvite> openAdoptsOf(const OptionalAdopts &adopts) {
    QList<DiveAdoptInvite> open;
    if (adopts)
        for (const DiveAdoptInvite &adopt : *adopts)
            if (adopt.isOpen()) open << adopt;
    return open;
}

// Counts an open matter once. With two pending validations, one open adopt, and notices for one of
// those validations, that adopt, a chat and a buddy invite, both features on, the result is 2 + 1
// + 1 = 4: only the invite is left of the notices. With the adopts unknown, the adopt notice
// counts in the adopt's place and the result is still 4.
int openInboxCount(const OptionalAdopts &adopts, const QList<AppNotification> &notices, const Session &session,
                   const QList<DiveValidation> &validations) {
    QList<AppNotification> counted;
    for (const AppNotification &n : notices)
        if (noticeCountsInInbox(n, session) && !kindIs(n, "chat")) counted << n;
    counted = noticesWithoutPendingValidations(noticesWithoutAdopts(std::move(counted), adopts), validations);
    return int(validations.size() + openAdoptsOf(adopts).size() + counted.size());
}

std::optional<QString> tripMomentNoticeLabelKey(const AppNotification &notice) {
    if (notice.isTripMomentSocial()) return QStringLiteral("noticeTrips");
    return std::nullopt;
}

std::optional<QString> equipmentNoticeLabelKey(const AppNotification &notice) {
    if (kindIs(notice, "equipment_service_due")) return QStringLiteral("moreEquipment");
    return std::nullopt;
}

std::optional<QString> groupNoticeLabelKey(const AppNotification &notice, bool groupsEnabled) {
    if (groupsEnabled && notice.groupId() && !kindIs(notice, "chat")) return QStringLiteral("noticeGroup");
    return std::nullopt;
}

QString noticeOpenLabelKey(const AppNotification &notice, bool groupsEnabled, bool inInbox) {
    if (kindIs(notice, "site_suggestion_approved")) return QStringLiteral("noticeViewSite");
    if (notice.isTripShare()) return QStringLiteral("noticeOpenTrip");
    if (auto key = tripMomentNoticeLabelKey(notice)) return *key;
    if (auto key = equipmentNoticeLabelKey(notice)) return *key;
    // Asked before isDiveValidation() below, or a signing request could read "open".
    if (kindIs(notice, "dive_validation_request")) return QStringLiteral("moreEnterCode");
    if (isDiveNotice(notice)) return QStringLiteral("viewDive");
    if (kindIs(notice, "chat") || kindIs(notice, "certification_shared") || kindIs(notice, "medical_shared") ||
        notice.isDiveValidation())
        return QStringLiteral("open");
    if (inInbox && notice.isDiveAdopt()) return QStringLiteral("adopt");
    if (auto key = groupNoticeLabelKey(notice, groupsEnabled)) return *key;
    // With groups off, a group notice can get this far too.
    return inInbox ? QStringLiteral("open") : QStringLiteral("buddies");
}

// Coarser than the labels and in another order: a chat, labelled "open" in the banner, ends at the
// last key here.
QString noticeOpenButtonKey(const AppNotification &notice, bool groupsEnabled) {
    if (kindIs(notice, "site_suggestion_approved")) return QStringLiteral("notice-open-site");
    if (notice.isTripShare()) return QStringLiteral("notice-open-trip");
    if (isDiveNotice(notice)) return QStringLiteral("notice-open-dive");
    if (groupNoticeLabelKey(notice, groupsEnabled)) return QStringLiteral("notice-open-group");
    if (equipmentNoticeLabelKey(notice)) return QStringLiteral("notice-open-equipment");
    return QStringLiteral("notice-open-buddies");
}

QString noticeAcceptLabelKey(const AppNotification &notice) {
    if (notice.isDiveAdopt()) return QStringLiteral("adopt");
    if (kindIs(notice, "dive_validation_request")) return QStringLiteral("confirmingVerb");
    return QStringLiteral("accept");
}

QString noticeRejectLabelKey(const AppNotification &notice) {
    return notice.isDiveAdopt() ? QStringLiteral("no") : QStringLiteral("decline");
}
