#pragma once

#include "api/records/diveadoption.h"
#include "api/records/divevalidation.h"
#include "api/records/noticerecords.h"
#include "api/records/session.h"
#include "features/notices/noticeclassification.h"
#include "platform/clock.h"
#include "root/keyedlistmodel.h"
#include "root/screenstate.h"

#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

class HttpPelarvindeApi;

// What the inbox hands back to the notice host, and the signing sheets it opens.
struct OpenInboxHooks {
    std::function<QCoro::Task<>(AppNotification)> openNotice;
    std::function<QCoro::Task<>(AppNotification)> accept;
    std::function<QCoro::Task<>(AppNotification)> reject;
    std::function<QCoro::Task<std::optional<QString>>(DiveAdoptInvite)> adopt;
    std::function<QCoro::Task<std::optional<QString>>(DiveAdoptInvite)> declineAdopt;
    std::function<QCoro::Task<bool>(DiveValidation)> confirmValidation;
    std::function<QCoro::Task<>()> pasteCode;
};

// The inbox: the signing requests, the dive adopts and the unread notices that wait, and
// below them the last notices already read. It keeps itself fresh while open and hands
// every answer to the notice host; what opens another screen closes it first.
class OpenInboxState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by showOpenInboxSheet")
    Q_PROPERTY(KeyedListModel *validations READ validationRows CONSTANT)
    Q_PROPERTY(KeyedListModel *adopts READ adoptRows CONSTANT)
    Q_PROPERTY(KeyedListModel *notices READ noticeRows CONSTANT)
    Q_PROPERTY(KeyedListModel *earlier READ earlierRows CONSTANT)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    Q_PROPERTY(bool clearable READ clearable NOTIFY listsChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY listsChanged)
public:
    static constexpr int refreshMs = 30'000;
    static constexpr int earlierShown = 20;

    OpenInboxState(HttpPelarvindeApi *api, Session session, QList<AppNotification> notices,
                   QList<DiveValidation> validations, OptionalAdopts adopts, OpenInboxHooks hooks,
                   QObject *parent = nullptr);
    ~OpenInboxState() override;

    KeyedListModel *validationRows() const { return m_validationRows; }
    KeyedListModel *adoptRows() const { return m_adoptRows; }
    KeyedListModel *noticeRows() const { return m_noticeRows; }
    KeyedListModel *earlierRows() const { return m_earlierRows; }
    const QString &message() const { return m_message; }
    bool clearable() const;
    bool empty() const;
    QList<AppNotification> visibleNotices() const;
    // What the sheet leaves to run once it has closed.
    std::function<QCoro::Task<>()> takeFollowUp() { return std::exchange(m_followUp, {}); }

    void start();
    Q_INVOKABLE void accept(const QString &noticeId);
    Q_INVOKABLE void reject(const QString &noticeId);
    Q_INVOKABLE void openNotice(const QString &noticeId);
    Q_INVOKABLE void adopt(const QString &adoptId);
    Q_INVOKABLE void declineAdopt(const QString &adoptId);
    Q_INVOKABLE void confirmValidation(const QString &validationId);
    Q_INVOKABLE void enterCode();
    Q_INVOKABLE void declineValidation(const QString &validationId);
    Q_INVOKABLE void clearAll();
    Q_INVOKABLE void closeSheet();

    [[nodiscard]] QCoro::Task<> reload(bool live);
    [[nodiscard]] QCoro::Task<> liveReload();
    [[nodiscard]] QCoro::Task<> runNotice(QString noticeId, bool accept);
    [[nodiscard]] QCoro::Task<> runAdopt(QString adoptId, bool accept);
    [[nodiscard]] QCoro::Task<> declineValidationFlow(QString validationId);
    [[nodiscard]] QCoro::Task<> clearAllFlow();
    [[nodiscard]] QCoro::Task<> loadEarlier();

Q_SIGNALS:
    void messageChanged();
    void listsChanged();
    // A follow-up was chosen: the view closes the sheet.
    void closeRequested();

private:
    void retranslate() override { rebuild(); }
    void rebuild();
    void setMessage(const QString &text);
    void follow(std::function<QCoro::Task<>()> action);
    // An answer the sheet waits on: busy while it runs, its failure on the message line.
    RunStyle onMessageLine();
    [[nodiscard]] QCoro::Task<> markAllThenReload();
    [[nodiscard]] QCoro::Task<> answerThenReload(QCoro::Task<> answer);
    [[nodiscard]] QCoro::Task<std::optional<QString>> settleThenReload(QCoro::Task<std::optional<QString>> settling);
    [[nodiscard]] static QCoro::Task<> declineAndMarkRead(HttpPelarvindeApi *api, QString token,
                                                          std::optional<QString> hash, QString validationId,
                                                          QStringList noticeIds);
    QVariantMap noticeRow(const AppNotification &n, const QString &prefix, bool unreadSection) const;
    std::optional<AppNotification> noticeById(const QString &id) const;
    QString token() const { return m_session.accessToken.value_or(QString()); }

    HttpPelarvindeApi *m_api; // owned by the root state, which outlives every sheet
    Session m_session;
    QList<AppNotification> m_notices;
    QList<DiveValidation> m_validations;
    OptionalAdopts m_adopts;
    QList<AppNotification> m_earlier;
    OpenInboxHooks m_hooks;
    QString m_message;
    bool m_liveLoading = false;
    std::function<QCoro::Task<>()> m_followUp;
    KeyedListModel *m_validationRows;
    KeyedListModel *m_adoptRows;
    KeyedListModel *m_noticeRows;
    KeyedListModel *m_earlierRows;
    platform::ClockTimer m_timer;
    int m_resumeListener = 0;
};

// Opens the inbox on the current navigator; once it closed, runs the follow-up it chose.
[[nodiscard]] QCoro::Task<> showOpenInboxSheet(HttpPelarvindeApi *api, Session session, QList<AppNotification> notices,
                                               QList<DiveValidation> validations, OptionalAdopts adopts,
                                               OpenInboxHooks hooks);
