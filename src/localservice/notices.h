#pragma once

#include "http.h"

#include <QString>

namespace localservice {

class Service;

// The name another diver sees of an account: its display name, its names, or the part of
// its address before the at sign.
QString personName(Service &service, const QString &userId);

// The words of a notice the service raises; the addressee reads them in its profile's
// language.
enum class NoticeWords {
    ChatFrom,
    DiveHeart,
    BuddyInvite,
    BuddyInviteBody,
    // Group notices: the inviter's or applicant's name, else the group's name.
    GroupInvite,
    GroupJoinRequest,
    GroupNews,
    GroupDiscussion,
    GroupEvent,
    DiveShared,
    DivesShared,
    AdoptRequest,
    AdoptAccepted,
    AdoptDeclined,
    ValidationRequest,
    ValidationSigned,
    ValidationDeclined,
    MedicalShared,
    CertificationsShared,
    TripComment,
    TripReaction,
};

// The language the service words `userId`'s notices in: its profile's ("nl", "en", "de",
// "fr" or "es"), Dutch when the profile names none.
QString noticeLanguage(Service &service, const QString &userId);
// `words` in `language` (Dutch for any other), with "%1" set to `name` and "%2" to `count`.
QString noticeWords(const QString &language, NoticeWords words, const QString &name = QString(),
                    qsizetype count = 0);
// `words` as `userId` reads them.
QString noticeWordsFor(Service &service, const QString &userId, NoticeWords words,
                       const QString &name = QString(), qsizetype count = 0);

// A notice for `userId`, raised by another account's action. Unread until its addressee
// reads it or answers what it asks.
void raiseNotice(Service &service, const QString &userId, const QString &kind, const QString &title,
                 const QString &body, const Json &payload);
// The addressee's unread notices of the kind whose payload holds `value` under `key` are
// read: what they asked was answered, here or elsewhere.
void settleNotices(Service &service, const QString &userId, const QString &kind, const char *key,
                   const QString &value);

} // namespace localservice
