#pragma once

#include "api/records/diveadoption.h"
#include "api/records/divevalidation.h"
#include "api/records/noticerecords.h"
#include "api/records/session.h"

#include <QList>
#include <optional>

// Which notices ask for an answer, which count for a session, and what the bell shows.
// They read the notice's kind and payload and the session's feature flags only.

using OptionalAdopts = std::optional<QList<DiveAdoptInvite>>;

bool noticeIsActionable(const AppNotification &notice);
bool noticeIsGroupNotice(const AppNotification &notice);
bool noticeCountsInInbox(const AppNotification &notice, const Session &session);
// Adopt requests drop out once the adopts themselves are known (even none).
QList<AppNotification> noticesWithoutAdopts(QList<AppNotification> notices, const OptionalAdopts &adopts);
// Signing requests drop out while their validation is among the pending ones.
QList<AppNotification> noticesWithoutPendingValidations(QList<AppNotification> notices,
                                                        const QList<DiveValidation> &validations);
QList<DiveAdoptInvite> openAdoptsOf(const OptionalAdopts &adopts);
int openInboxCount(const OptionalAdopts &adopts, const QList<AppNotification> &notices, const Session &session,
                   const QList<DiveValidation> &validations);

std::optional<QString> tripMomentNoticeLabelKey(const AppNotification &notice);
std::optional<QString> equipmentNoticeLabelKey(const AppNotification &notice);
std::optional<QString> groupNoticeLabelKey(const AppNotification &notice, bool groupsEnabled);

// The copy key of a notice's open button, in the banner and in the inbox (which differ
// for a signing request's neighbours and for what falls through).
QString noticeOpenLabelKey(const AppNotification &notice, bool groupsEnabled, bool inInbox);
// The banner's key of that button.
QString noticeOpenButtonKey(const AppNotification &notice, bool groupsEnabled);
// The accept and reject labels of an actionable notice.
QString noticeAcceptLabelKey(const AppNotification &notice);
QString noticeRejectLabelKey(const AppNotification &notice);
