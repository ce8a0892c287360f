#pragma once

#include "api/records/buddyrecords.h"
#include "api/records/session.h"
#include "root/screenstate.h"

#include <QList>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <qcoro/qcorotask.h>

class HttpPelarvindeApi;

// The name a merge keeps unless the diver types another: the source's when the target's
// name is only its account's name, else the target's.
QString defaultMergeName(const BuddyMergeCandidate &candidate);

// One proposed merge, asked about in a dialog.
class BuddyMergeDialogState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by proposeBuddyMerges")
    Q_PROPERTY(QString sourceId READ sourceId CONSTANT)
    Q_PROPERTY(QString sourceName READ sourceName CONSTANT)
    Q_PROPERTY(QString targetName READ targetName CONSTANT)
    Q_PROPERTY(QString accountLine READ accountLine NOTIFY textsChanged)
    Q_PROPERTY(QString body READ body NOTIFY textsChanged)
    Q_PROPERTY(QString reason READ reason NOTIFY textsChanged)
    Q_PROPERTY(QString keptName READ keptName WRITE setKeptName NOTIFY keptNameChanged)
public:
    explicit BuddyMergeDialogState(BuddyMergeCandidate candidate, QObject *parent = nullptr);

    QString sourceId() const { return m_candidate.source.id; }
    QString sourceName() const { return m_candidate.source.name; }
    QString targetName() const { return m_candidate.target.name; }
    QString accountLine() const;
    QString body() const;
    QString reason() const;
    QString keptName() const { return m_keptName; }
    void setKeptName(const QString &name);

Q_SIGNALS:
    void textsChanged();
    void keptNameChanged();

private:
    void retranslate() override { Q_EMIT textsChanged(); }
    BuddyMergeCandidate m_candidate;
    QString m_keptName;
};

// Walks the merge candidates (given, else fetched, for one buddy when `onlyFor`) with one
// dialog each; "later" or a dismissed dialog ends the walk. Completes with the merges done.
[[nodiscard]] QCoro::Task<int> proposeBuddyMerges(HttpPelarvindeApi *api, Session session,
                                                  std::optional<QString> buddyId,
                                                  std::optional<QList<BuddyMergeCandidate>> candidates,
                                                  bool onlyFor = false);
// Accepts an inbound link request, then offers the merges of the linked buddy. A failure
// of the acceptance reaches the caller.
[[nodiscard]] QCoro::Task<> acceptBuddyInvite(HttpPelarvindeApi *api, Session session, QString linkId);
