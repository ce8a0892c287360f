#pragma once

#include "http.h"

#include <QString>
#include <QVariant>
#include <optional>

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
    // Not a notice's: the title of a buddy's dive without a site in the timeline feed.
    UntitledDive,
};

// Which of a notice's texts are the service's own words, and what fills them in; the
// addressee reads them in its language of the moment it reads them.
struct NoticeWording {
    std::optional<NoticeWords> title;
    std::optional<NoticeWords> body;
    QString name;
    qsizetype count = 0;
};

// The language the service words `userId`'s notices in: its profile's ("nl", "en", "de",
// "fr" or "es"), English when the profile names none of them.
QString noticeLanguage(Service &service, const QString &userId);
// `words` in `language` (English for any other), with "%1" set to `name` and "%2" to `count`.
QString noticeWords(const QString &language, NoticeWords words, const QString &name = QString(),
                    qsizetype count = 0);
// `words` as `userId` reads them.
QString noticeWordsFor(Service &service, const QString &userId, NoticeWords words,
                       const QString &name = QString(), qsizetype count = 0);

// A notice for `userId`, raised by another account's action. Unread until its addressee
// reads it or answers what it asks. The texts `wording` names are the service's words,
// written in the addressee's language now and again whenever the notice is read.
void raiseNotice(Service &service, const QString &userId, const QString &kind, const QString &title,
                 const QString &body, const Json &payload, const NoticeWording &wording = {});
// A notice whose title is the service's `title` words with `name` (and `count`) in them.
void raiseNotice(Service &service, const QString &userId, const QString &kind, NoticeWords title,
                 const QString &name, const QString &body, const Json &payload, qsizetype count = 0);
// Keeps `wording` for the unread notices of `userId` of `kind` whose payload holds `value`
// under `key` (a notice freshened or made before its words were kept).
void keepNoticeWording(Service &service, const QString &userId, const QString &kind, const char *key,
                       const QString &value, const NoticeWording &wording);
// A stored notice's title or body as its addressee reads it now: `stored` when the row
// keeps no words for it.
QString noticeTextNow(const QString &language, const QString &stored, const QVariant &words,
                      const QVariant &name, const QVariant &count);
// The addressee's unread notices of the kind whose payload holds `value` under `key` are
// read: what they asked was answered, here or elsewhere.
void settleNotices(Service &service, const QString &userId, const QString &kind, const char *key,
                   const QString &value);

} // namespace localservice
