#pragma once

#include "api/records/authrecords.h"
#include "api/records/session.h"
#include "platform/clock.h"
#include "root/screenstate.h"

#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

class HttpPelarvindeApi;

// What a join code is minted for.
struct JoinQrRequest {
    QString intent = QStringLiteral("buddy"); // "buddy", "dive" or "group"
    QString buddyId;
    QString diveId;
    QString groupId;
    QString groupName;
    QString role;
};

// Minted codes shown again by the next sheet of the same slot while enough of their time
// is left; kept in memory per client for the whole run.
namespace joinqrcache {
struct Entry {
    JoinMint mint;
    QString buddyId;
    QString role;
};
// The slot of a request: the owner, and the dive or group for those intents.
QString slotKey(const Session &session, const JoinQrRequest &request);
std::optional<JoinMint> reusable(const HttpPelarvindeApi *api, const Session &session,
                                 const JoinQrRequest &request, qint64 nowMs);
void remember(const HttpPelarvindeApi *api, const Session &session, const JoinQrRequest &request, Entry entry);
void forget(const HttpPelarvindeApi *api, const Session &session, const JoinQrRequest &request);
// Every client's entries gone (a test's fresh start).
void clearAll();
} // namespace joinqrcache

// The join-code sheet: mints (or reuses) a code, shows it as a QR code and a link with
// its time left, and takes back a code nobody was shown when the sheet closes at once.
class JoinQrSheetState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by showJoinQrSheet")
    Q_PROPERTY(QString title READ title NOTIFY textsChanged)
    Q_PROPERTY(QString explanation READ explanation NOTIFY textsChanged)
    Q_PROPERTY(QString url READ url NOTIFY codeChanged)
    Q_PROPERTY(bool hasCode READ hasCode NOTIFY codeChanged)
    Q_PROPERTY(QString countdown READ countdown NOTIFY tick)
    // While closing would withdraw the code: says so, with the seconds left to that.
    Q_PROPERTY(QString withdrawNote READ withdrawNote NOTIFY tick)
public:
    // Codes reused while at least this much of their time is left, and revoked on close
    // when nobody saw them and the sheet lived shorter than the other.
    static constexpr qint64 reuseMarginMs = 120'000;
    static constexpr qint64 revokeWindowMs = 15'000;

    JoinQrSheetState(HttpPelarvindeApi *api, Session session, JoinQrRequest request, QObject *parent = nullptr);
    ~JoinQrSheetState() override;

    QString title() const;
    QString explanation() const;
    QString url() const { return m_code ? m_code->url : QString(); }
    bool hasCode() const { return m_code && !m_code->url.isEmpty(); }
    QString countdown() const;
    QString withdrawNote() const;
    bool handedOut() const { return m_handedOut; }

    // The remaining time as the sheet says it.
    static QString countdownText(qint64 remainingMs);

    // The sheet shows: its clock starts, and a cached code is shown or one minted.
    [[nodiscard]] QCoro::Task<> start();
    Q_INVOKABLE void renew();
    Q_INVOKABLE void copyLink();
    Q_INVOKABLE void shareLink();
    // Part of the link was selected: counts as handing it out.
    Q_INVOKABLE void linkSelected();
    // The sheet went: a code minted moments ago that nobody was shown is revoked.
    Q_INVOKABLE void closeSheet();

Q_SIGNALS:
    void textsChanged();
    void codeChanged();
    void tick();

private:
    void retranslate() override {
        Q_EMIT textsChanged();
        Q_EMIT tick();
    }
    [[nodiscard]] QCoro::Task<> mint();
    void onTick();
    // Whether closing now takes the code back: shown, nobody handed it, moments ago.
    bool withdrawsOnClose() const;
    void handOut();

    HttpPelarvindeApi *m_api; // owned by the root state, which outlives every sheet
    Session m_session;
    JoinQrRequest m_request;
    std::optional<JoinMint> m_code;
    bool m_handedOut = false;
    qint64 m_shownAtMs = 0;
    qint64 m_nowMs = 0;
    bool m_closing = false;
    platform::ClockTimer m_timer;
};

// Shows the join-code sheet on the current navigator; completes when it closes.
[[nodiscard]] QCoro::Task<> showJoinQrSheet(HttpPelarvindeApi *api, Session session,
                                            JoinQrRequest request = JoinQrRequest());
