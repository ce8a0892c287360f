#pragma once

#include "api/records/chatrecords.h"
#include "api/records/disclosure.h"
#include "api/records/session.h"
#include "platform/clock.h"
#include "root/keyedlistmodel.h"
#include "root/screenstate.h"

#include <QByteArray>
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

class HttpPelarvindeApi;

// What a chat sheet is opened with besides the link and the peer's name.
struct ChatSheetOptions {
    QString peerUserId;
    QString disclosureId;
    QString groupId;
    QString peerAvatarMediaId;
    std::optional<QByteArray> peerAvatar;
};

// What was typed in a chat and not delivered, kept for the session: the messages whose
// delivery failed and the text left in the input when the sheet closed, for each account
// and link. A chat opened again shows them, so nothing typed is lost; the other diver of
// the link, signed in later on this computer, never sees them, and nothing outlives the
// session's end.
class ChatDrafts {
public:
    struct Draft {
        QStringList failed;
        QString input;
    };
    static ChatDrafts &instance();
    Draft take(const QString &account, const QString &linkId);
    // What a sheet of an earlier session keeps is dropped: `session` is the one it began in.
    void keepFailed(int session, const QString &account, const QString &linkId, const QString &body);
    void keepInput(int session, const QString &account, const QString &linkId, const QString &text);
    // The session ends: everything kept goes, and what its sheets still keep is dropped.
    void clear();
    int session() const { return m_session; }

private:
    static QString keyOf(const QString &account, const QString &linkId);
    QHash<QString, Draft> m_drafts;
    int m_session = 0;
};

// The confirmations that guard a buddy relation, by their copy and keys; they answer true
// only when the confirm button closed the dialog.
[[nodiscard]] QCoro::Task<bool> confirmUnlinkBuddy(QString name);
[[nodiscard]] QCoro::Task<bool> confirmRevokeShares(QString name);
[[nodiscard]] QCoro::Task<bool> confirmWithdrawInvite(QString name);

// The chat with one linked buddy: the messages, the buddy's shares of their dossier as
// bubbles, the messages typed here until the service has them, polling while the
// application is in front, and the two actions on the relation. Without a link id it
// only shows the matching shares.
class ChatSheetState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by showChatSheet")
    Q_PROPERTY(QString peerName READ peerName CONSTANT)
    Q_PROPERTY(bool hasThread READ hasThread CONSTANT)
    Q_PROPERTY(bool canRevoke READ canRevoke CONSTANT)
    Q_PROPERTY(QByteArray avatar READ avatar NOTIFY avatarChanged)
    Q_PROPERTY(KeyedListModel *thread READ thread CONSTANT)
    Q_PROPERTY(bool emojiOpen READ emojiOpen WRITE setEmojiOpen NOTIFY emojiOpenChanged)
    Q_PROPERTY(bool showsSpinner READ showsSpinner NOTIFY threadChanged)
    // The text typed earlier and not sent, offered in the input when the sheet opens.
    Q_PROPERTY(QString initialInput READ initialInput CONSTANT)
    // Grows whenever the conversation should show its end.
    Q_PROPERTY(int scrollToEndTick READ scrollToEndTick NOTIFY scrollToEndTickChanged)
    Q_PROPERTY(QVariantList quickPicks READ quickPicks CONSTANT)
    Q_PROPERTY(QStringList emojis READ emojis CONSTANT)
public:
    struct Pending {
        QString localId;
        QString body;
        bool failed = false;
    };
    // The thread a running poll or send lands in; outlives the sheet so that a delivery
    // that fails after it closed is kept.
    struct Sender;

    ChatSheetState(HttpPelarvindeApi *api, Session session, QString linkId, QString peerName,
                   ChatSheetOptions options, QObject *parent = nullptr);
    ~ChatSheetState() override;

    static constexpr int pollMs = 7000;
    // Within this many pixels of the end, new messages scroll the conversation down.
    static constexpr double nearEndPx = 80;

    const QString &peerName() const { return m_peerName; }
    const QString &linkId() const { return m_linkId; }
    bool hasThread() const { return !m_linkId.isEmpty(); }
    bool canRevoke() const { return !m_options.peerUserId.isEmpty(); }
    QByteArray avatar() const { return m_avatar.value_or(QByteArray()); }
    KeyedListModel *thread() const { return m_thread; }
    bool emojiOpen() const { return m_emojiOpen; }
    void setEmojiOpen(bool open);
    bool showsSpinner() const { return busy() && m_thread->count() == 0; }
    const QString &initialInput() const { return m_initialInput; }
    int scrollToEndTick() const { return m_scrollTick; }
    QVariantList quickPicks() const;
    QStringList emojis() const;
    bool polling() const { return m_pollTimer.isActive(); }
    bool refreshing() const { return m_refreshing; }
    const QList<ChatMessage> &messages() const { return m_messages; }
    const QList<Pending> &pending() const { return m_pending; }

    // Opening: the load, and with a thread the poll, the lifecycle and push listeners.
    void start();
    [[nodiscard]] QCoro::Task<> load();
    [[nodiscard]] QCoro::Task<> refresh();
    // The view's scroll position: how far the list is from its end, or none before it
    // has one.
    Q_INVOKABLE void setDistanceFromEnd(double px) { m_distanceFromEnd = px; }

    // Sends the trimmed text; false (nothing sent, the input keeps it) for blank text.
    Q_INVOKABLE bool send(const QString &text);
    Q_INVOKABLE void retry(const QString &localId);
    Q_INVOKABLE void markSeen(const QString &disclosureId);
    Q_INVOKABLE void openShareImage(const QString &disclosureId, const QString &imageId);
    Q_INVOKABLE void revokeShares();
    Q_INVOKABLE void unlink();
    // The view goes: what is left in the input is kept for the next opening.
    Q_INVOKABLE void keepInput(const QString &text);
    Q_INVOKABLE void closeSheet();

    [[nodiscard]] QCoro::Task<> revokeSharesFlow();
    [[nodiscard]] QCoro::Task<> unlinkFlow();
    [[nodiscard]] QCoro::Task<> markSeenFlow(QString disclosureId);

    // The loaded thread takes the place of what shows (messages delivered meanwhile stay).
    void applyThread(QList<ChatMessage> messages, const QList<PersonalDisclosure> &shares);
    // A poll's answer: what shows becomes it; true when it brought unread messages from
    // the peer that were not there before (the chat is then marked read again).
    bool applyPoll(QList<ChatMessage> fetched);

    // What a share shows, by the sheet's match rule; public for the rule's tests.
    bool shareMatches(const PersonalDisclosure &share) const;

Q_SIGNALS:
    void avatarChanged();
    void emojiOpenChanged();
    void threadChanged();
    void scrollToEndTickChanged();
    // The unlink went through: the sheet closes itself.
    void closeRequested();

private:
    struct Loaded;
    [[nodiscard]] static QCoro::Task<Loaded> fetch(HttpPelarvindeApi *api, QString token, QString linkId,
                                                   std::optional<QByteArray> avatar, QString avatarMediaId);
    void apply(Loaded loaded);
    void rebuild();
    void scrollToEnd();
    void startPoll();
    // Adds the poll's new messages as rows at the end when that is where they belong.
    bool appendsAtEnd(const QList<ChatMessage> &fetched);
    void onLifecycle(bool resumed);
    void onPush(const QMap<QString, QString> &data);
    void enqueue(Pending pending);
    void delivered(const QString &localId, const ChatMessage &message);
    // A delivery that failed; a refusal in words (sending too fast) shows as the error line.
    void failed(const QString &localId, const QString &refusal);
    QVariantMap messageRow(const ChatMessage &message);
    QVariantMap shareRow(const PersonalDisclosure &share) const;
    QString token() const { return m_session.accessToken.value_or(QString()); }
    QString account() const;
    [[nodiscard]] static QCoro::Task<> drain(std::shared_ptr<Sender> sender);
    [[nodiscard]] QCoro::Task<> openShareImageFlow(QList<CertificationMedia> images, int start);

    HttpPelarvindeApi *m_api; // owned by the root state, which outlives every sheet
    Session m_session;
    QString m_linkId;
    QString m_peerName;
    ChatSheetOptions m_options;
    std::optional<QByteArray> m_avatar;
    QList<ChatMessage> m_messages;
    QList<PersonalDisclosure> m_shares;
    QList<Pending> m_pending;
    QHash<QString, QVariantMap> m_messageRows; // built once per message id
    KeyedListModel *m_thread;
    std::shared_ptr<Sender> m_sender;
    QString m_initialInput;
    int m_draftSession = 0; // the drafts' session the sheet opened in
    bool m_emojiOpen = false;
    int m_counter = 0;
    int m_scrollTick = 0;
    bool m_refreshing = false;
    bool m_resumed = true;
    std::optional<double> m_distanceFromEnd;
    platform::ClockTimer m_pollTimer;
    int m_resumeListener = 0;
    int m_pauseListener = 0;
};

// Opens the chat on the current navigator, 0.82 of the window high; completes when it
// closes.
[[nodiscard]] QCoro::Task<> showChatSheet(HttpPelarvindeApi *api, QString linkId, QString peerName, Session session,
                                          ChatSheetOptions options = {});
