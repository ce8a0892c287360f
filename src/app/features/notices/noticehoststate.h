#pragma once

#include "api/records/catalogrecords.h"
#include "api/records/diveadoption.h"
#include "api/records/divevalidation.h"
#include "api/records/noticerecords.h"
#include "api/records/session.h"
#include "features/notices/noticeclassification.h"
#include "platform/clock.h"
#include "root/screenstate.h"

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QVariantList>
#include <QPointer>
#include <QSet>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class HttpPelarvindeApi;

// Whom a chat notice names.
struct NoticeChatTarget {
    QString linkId;
    QString peerName;
    QString peerUserId;
    QString disclosureId;
    QString avatarMediaId;
    std::optional<QByteArray> avatar;
    QString groupId;
};

// A site of an approved suggestion, as the globe is asked to show it.
struct NoticeSiteTarget {
    QString siteId;
    QString name;
    double latitude = 0;
    double longitude = 0;
};

// The screens a notice opens, installed by the shell. A screen that does not exist yet
// is left empty: its notices then open nothing.
struct NoticeScreens {
    std::function<QCoro::Task<>(std::optional<QString> itemId)> equipment;
    std::function<QCoro::Task<>()> pasteValidation;
    std::function<QCoro::Task<bool>(DiveValidation validation)> confirmValidation;
    std::function<QCoro::Task<>(QString diveId, bool readOnly)> dive;
    std::function<QCoro::Task<>(NoticeChatTarget target)> chat;
    // The group's page; with a member chat when the target's link id is set.
    std::function<QCoro::Task<>(QString groupId, std::optional<NoticeChatTarget> chat)> group;
    std::function<QCoro::Task<>(CatalogGroup trip, std::optional<QString> momentId)> trip;
    std::function<QCoro::Task<>(int tab)> buddies;
    std::function<QCoro::Task<>(NoticeSiteTarget site)> site;
    // The merge walk for a buddy a link made; completes with the number merged.
    std::function<QCoro::Task<int>(QString buddyId)> proposeMerges;
    // The inbox over the host's lists; completes when it and its follow-up are done.
    // Set once the host exists (it hands the host's own operations over).
    std::function<QCoro::Task<>()> inbox;
};

// Around the signed-in frame for as long as the diver is signed in: polls the unread
// notices, the signing requests and the dive adopts; shows one notice at a time as the
// banner; carries out what the banner and the inbox ask (opening what a notice concerns,
// answering invitations, requests and adopts); and gives the bell its number.
class NoticeHostState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the signed-in shell")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(bool bannerShown READ bannerShown NOTIFY bannerChanged)
    Q_PROPERTY(QString bannerId READ bannerId NOTIFY bannerChanged)
    Q_PROPERTY(QString bannerTitle READ bannerTitle NOTIFY bannerChanged)
    Q_PROPERTY(QString bannerBody READ bannerBody NOTIFY bannerChanged)
    // The body's words and creature glyphs, as the chat shows them; empty when it has none.
    Q_PROPERTY(QVariantList bannerBodyPieces READ bannerBodyPieces NOTIFY bannerChanged)
    Q_PROPERTY(QString bannerTime READ bannerTime NOTIFY bannerChanged)
    Q_PROPERTY(QString bannerName READ bannerName NOTIFY bannerChanged)
    Q_PROPERTY(QVariant bannerAvatar READ bannerAvatar NOTIFY bannerChanged)
    Q_PROPERTY(QString bannerAvatarMediaId READ bannerAvatarMediaId NOTIFY bannerChanged)
    Q_PROPERTY(bool bannerAccepts READ bannerAccepts NOTIFY bannerChanged)
    Q_PROPERTY(bool bannerRejects READ bannerRejects NOTIFY bannerChanged)
    Q_PROPERTY(bool bannerOpens READ bannerOpens NOTIFY bannerChanged)
    Q_PROPERTY(bool bannerCodeHint READ bannerCodeHint NOTIFY bannerChanged)
    Q_PROPERTY(QString acceptLabel READ acceptLabel NOTIFY bannerChanged)
    Q_PROPERTY(QString rejectLabel READ rejectLabel NOTIFY bannerChanged)
    Q_PROPERTY(QString openLabel READ openLabel NOTIFY bannerChanged)
    Q_PROPERTY(QString openKey READ openKey NOTIFY bannerChanged)
public:
    static constexpr int pollMs = 25'000;
    static constexpr qint64 pushRepeatMs = 3'000;

    NoticeHostState(HttpPelarvindeApi *api, std::function<Session()> session, NoticeScreens screens,
                    QObject *parent = nullptr);
    ~NoticeHostState() override;

    void setInboxOpener(std::function<QCoro::Task<>()> opener) { m_screens.inbox = std::move(opener); }
    // Starts polling and listening; the shell calls it once its frame is up.
    void start();
    // The session may have changed: a new access token looks again; another account also
    // forgets which notices were shown.
    void sessionChanged();

    int count() const;
    bool refreshing() const { return m_refreshing; }
    int refreshesRun() const { return m_refreshesRun; }
    const std::optional<AppNotification> &banner() const { return m_banner; }
    const QList<AppNotification> &notices() const { return m_notices; }
    const QList<DiveValidation> &validations() const { return m_validations; }
    const OptionalAdopts &openAdopts() const { return m_openAdopts; }
    HttpPelarvindeApi *api() const { return m_api; }
    Session session() const { return m_session ? m_session() : Session(); }

    bool bannerShown() const { return m_banner.has_value(); }
    QString bannerId() const { return m_banner ? m_banner->id : QString(); }
    QString bannerTitle() const;
    QString bannerBody() const;
    QVariantList bannerBodyPieces() const;
    QString bannerTime() const { return m_bannerTime; }
    QString bannerName() const;
    // The sender's picture the notice carries; undefined in QML when it has none.
    QVariant bannerAvatar() const;
    QString bannerAvatarMediaId() const;
    bool bannerAccepts() const;
    bool bannerRejects() const;
    bool bannerOpens() const;
    bool bannerCodeHint() const;
    QString acceptLabel() const;
    QString rejectLabel() const;
    QString openLabel() const;
    QString openKey() const;

    Q_INVOKABLE void dismissBanner();
    Q_INVOKABLE void openBanner();
    Q_INVOKABLE void acceptBanner();
    Q_INVOKABLE void rejectBanner();
    Q_INVOKABLE void openInbox();

    [[nodiscard]] QCoro::Task<> refresh();
    // Both complete with whether the host is still there.
    [[nodiscard]] QCoro::Task<bool> dismiss(AppNotification notice, bool mark = true);
    [[nodiscard]] QCoro::Task<bool> markRead(AppNotification notice);
    [[nodiscard]] QCoro::Task<> openNotice(AppNotification notice);
    [[nodiscard]] QCoro::Task<> openValidation(AppNotification notice, bool codeFallback = false);
    [[nodiscard]] QCoro::Task<> openPasteCode(AppNotification notice);
    [[nodiscard]] QCoro::Task<> accept(AppNotification notice);
    [[nodiscard]] QCoro::Task<> reject(AppNotification notice);
    [[nodiscard]] QCoro::Task<> declineValidation(AppNotification notice);
    // Settles one adopt; the message about it (none when there is nothing to say).
    [[nodiscard]] QCoro::Task<std::optional<QString>> settleAdopt(QString adoptId, bool accept,
                                                                  std::optional<QString> fromName = std::nullopt,
                                                                  std::optional<AppNotification> note = std::nullopt,
                                                                  bool snack = true);
    [[nodiscard]] QCoro::Task<> openPushTap(QMap<QString, QString> data);
    [[nodiscard]] QCoro::Task<> runInbox();

Q_SIGNALS:
    void countChanged();
    void bannerChanged();

private:
    void requestRefresh();
    void setBanner(std::optional<AppNotification> banner);
    // An answer the banner waits on: busy while it runs, its failure in the snack bar.
    RunStyle inSnack();
    void chooseBanner();
    void applyLists(QList<AppNotification> notices, QList<DiveValidation> validations, OptionalAdopts adopts);
    QString token() const { return session().accessToken.value_or(QString()); }
    void tell(const QString &text) const;
    [[nodiscard]] QCoro::Task<> openDive(AppNotification notice, bool readOnly, bool fallback);
    [[nodiscard]] QCoro::Task<std::optional<QString>> fallbackSharedDive(AppNotification notice);
    [[nodiscard]] static QCoro::Task<std::optional<DiveValidation>>
    findValidation(HttpPelarvindeApi *api, QString token, QString validationId);
    [[nodiscard]] QCoro::Task<> confirmValidationFlow(AppNotification notice, bool codeFallback,
                                                      QString token, QString validationId);
    [[nodiscard]] QCoro::Task<> openChat(AppNotification notice);
    [[nodiscard]] QCoro::Task<> openTrip(AppNotification notice, bool moment);
    [[nodiscard]] QCoro::Task<bool> reuseOpenTrip(QString tripId, std::optional<QString> momentId);
    [[nodiscard]] QCoro::Task<> openSite(AppNotification notice);
    [[nodiscard]] QCoro::Task<> acceptBuddy(AppNotification notice);
    [[nodiscard]] QCoro::Task<> rejectBuddy(AppNotification notice);
    [[nodiscard]] QCoro::Task<> answerGroup(AppNotification notice, bool accept);
    [[nodiscard]] static QCoro::Task<> answerGroupCall(HttpPelarvindeApi *api, QString token, QString groupId,
                                                       std::optional<QString> memberId, bool request, bool accept);
    [[nodiscard]] static QCoro::Task<> declineValidationCall(HttpPelarvindeApi *api, QString token,
                                                             QString validationId);
    [[nodiscard]] QCoro::Task<> resolveAdoptNotice(AppNotification notice, bool accept);

    HttpPelarvindeApi *m_api; // owned by the root state, which outlives the host
    std::function<Session()> m_session;
    NoticeScreens m_screens;
    QString m_lastToken;
    std::optional<QString> m_chatKey;
    // The notices shown as the banner (or settled) for the account `m_seenFor`: closed is
    // closed, also across token refreshes.
    QSet<QString> m_seen;
    QString m_seenFor;
    bool m_started = false;
    bool m_refreshing = false;
    bool m_refreshAgain = false;
    int m_refreshesRun = 0;
    std::optional<AppNotification> m_banner;
    QString m_bannerTime;
    QList<AppNotification> m_notices;
    QList<DiveValidation> m_validations;
    OptionalAdopts m_openAdopts;
    std::optional<QSet<QString>> m_previousOpenAdoptIds;
    std::optional<QString> m_lastPushKey;
    std::optional<qint64> m_lastPushMs;
    int m_lastCount = 0;
    platform::ClockTimer m_pollTimer;
    int m_resumeListener = 0;
};
