#pragma once

#include "api/records/diveadoption.h"
#include "root/screenstate.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace platform {
class Clock;
}

// The invitation for buddies with an account of their own to copy a dive into their own
// logbook: who has an open invitation, who accepted, and who can be invited (again), all
// of whom are invited together with one call.
class AdoptInviteDialogState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the dive editor's invitation step")
    // Each: buddyId, name, sentText, waitText (empty when the resend is allowed), busy.
    Q_PROPERTY(QVariantList openRows READ openRows NOTIFY changed)
    // Each: buddyId, text.
    Q_PROPERTY(QVariantList acceptedRows READ acceptedRows NOTIFY changed)
    Q_PROPERTY(QString inviteText READ inviteText NOTIFY changed)
    // Each: buddyId, text (declined or expired before).
    Q_PROPERTY(QVariantList priorRows READ priorRows NOTIFY changed)
    Q_PROPERTY(bool hasInvitable READ hasInvitable NOTIFY changed)
    Q_PROPERTY(bool allowMedia READ allowMedia WRITE setAllowMedia NOTIFY changed)
    Q_PROPERTY(bool sending READ sending NOTIFY changed)
    Q_PROPERTY(bool rowBusy READ rowBusy NOTIFY changed)
    Q_PROPERTY(QString notice READ notice NOTIFY changed)
public:
    struct Actions {
        std::function<QCoro::Task<>(QStringList buddyIds, bool allowMedia)> invite;
        std::function<QCoro::Task<std::optional<DiveAdoptInvite>>(QString adoptId)> resend;
        std::function<QCoro::Task<std::optional<DiveAdoptInvite>>(QString adoptId)> withdraw;
    };
    using Buddy = QPair<QString, QString>; // id, name

    AdoptInviteDialogState(QList<Buddy> buddies, const QList<DiveAdoptInvite> &sent, Actions actions,
                           QObject *parent = nullptr);

    QStringList openIds() const;
    QStringList acceptedIds() const;
    QStringList invitableIds() const;
    std::optional<DiveAdoptInvite> inviteFor(const QString &buddyId) const;

    QVariantList openRows() const;
    QVariantList acceptedRows() const;
    QString inviteText() const;
    QVariantList priorRows() const;
    bool hasInvitable() const { return !invitableIds().isEmpty(); }
    bool allowMedia() const { return m_allowMedia; }
    void setAllowMedia(bool allow);
    bool sending() const { return m_sending; }
    bool rowBusy() const { return m_rowAction.has_value(); }
    QString notice() const { return m_notice; }

    Q_INVOKABLE void send();
    Q_INVOKABLE void resendRow(const QString &buddyId) { startRowAction(buddyId, true); }
    Q_INVOKABLE void withdrawRow(const QString &buddyId) { startRowAction(buddyId, false); }
    [[nodiscard]] QCoro::Task<> sendNow();
    [[nodiscard]] QCoro::Task<> rowAction(QString buddyId, bool resend);
    // The dialog went away: late answers change nothing.
    Q_INVOKABLE void closeDialog() { close(); }

Q_SIGNALS:
    void changed();
    // Close the dialog; true after invitations were sent.
    void closeRequested(bool sent);

protected:
    // Its rows and labels are formatted here, in the language bound when read.
    void retranslate() override {
        Q_EMIT changed();
    }

private:
    void startRowAction(const QString &buddyId, bool resend);
    void applyRowAnswer(const QString &buddyId, bool resend, std::optional<DiveAdoptInvite> answer);
    QString nameOf(const QString &buddyId) const;
    qint64 nowMs() const;

    QList<Buddy> m_buddies;
    QHash<QString, DiveAdoptInvite> m_latest;
    Actions m_actions;
    bool m_allowMedia = false;
    bool m_sending = false;
    std::optional<QString> m_rowAction;
    QString m_notice;
};
