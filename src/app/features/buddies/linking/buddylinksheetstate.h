#pragma once

#include "api/records/buddyrecords.h"
#include "api/records/session.h"
#include "root/screenstate.h"

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

class HttpPelarvindeApi;

// Ties one buddy card to the person's account: an invitation by e-mail, or a join code
// shown for the card.
class BuddyLinkSheetState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by showBuddyLinkSheet")
    Q_PROPERTY(QString title READ title NOTIFY textsChanged)
    Q_PROPERTY(QString body READ body NOTIFY textsChanged)
    Q_PROPERTY(QString buddyName READ buddyName CONSTANT)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY emailChanged)
public:
    BuddyLinkSheetState(HttpPelarvindeApi *api, Session session, BuddyFiche buddy, QObject *parent = nullptr);

    QString title() const;
    QString body() const;
    QString buddyName() const { return m_buddy.name; }
    QString email() const { return m_email; }
    void setEmail(const QString &email);
    bool qrShown() const { return m_qrShown; }

    [[nodiscard]] QCoro::Task<> send();
    Q_INVOKABLE void sendInvite();
    Q_INVOKABLE void showQr();
    Q_INVOKABLE bool closeResult() const { return m_qrShown; }
    Q_INVOKABLE void closeSheet() { close(); }

Q_SIGNALS:
    void textsChanged();
    void emailChanged();
    // The invitation went out: the sheet closes with true.
    void sent();

private:
    void retranslate() override { Q_EMIT textsChanged(); }
    bool gate();
    [[nodiscard]] QCoro::Task<> qrSheet();

    HttpPelarvindeApi *m_api; // owned by the root state, which outlives every sheet
    Session m_session;
    BuddyFiche m_buddy;
    QString m_email;
    bool m_qrShown = false;
};

// The link sheet for one buddy; true once an invitation went out or a code was shown.
[[nodiscard]] QCoro::Task<bool> showBuddyLinkSheet(HttpPelarvindeApi *api, Session session, BuddyFiche buddy);
// Lets the diver pick another card to merge into `buddy`; true when a merge was done.
[[nodiscard]] QCoro::Task<bool> pickBuddyToMerge(HttpPelarvindeApi *api, Session session, QList<BuddyFiche> all,
                                                 BuddyFiche buddy);
