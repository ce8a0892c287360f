#pragma once

#include "api/records/catalogrecords.h"
#include "api/records/divelistitem.h"
#include "api/records/session.h"
#include "features/catalog/smart/smartgrouping.h"
#include "features/catalog/smart/smartundo.h"
#include "root/keyedlistmodel.h"
#include "root/screenstate.h"

#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

class GlobeFocus;
class HttpPelarvindeApi;

// What the smart dialogs reach beyond themselves.
struct SmartGroupingServices {
    HttpPelarvindeApi *api = nullptr;
    std::function<Session()> session;
    // The globe that an undo reloads; may be null.
    QPointer<GlobeFocus> globe;
    // The result with its undo; unset: the smart-apply snack bar.
    std::function<void(QString message, SmartApplied applied)> done;
    // The dives whose trip changed; unset: the client's detail cache is told.
    std::function<void(QStringList diveIds)> diveTripLinksChanged;
};

// The part the two smart dialogs share: the dives handed in, the gap, the cluster list
// with its check boxes, a question asked in the dialog, and the bookkeeping of a confirm
// that writes one request at a time. What a confirm wrote stays written when a later
// request fails: those clusters leave the lists, so that confirming again writes only
// the rest, and the undo of the finished run covers every attempt.
class SmartGroupingState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a base of the smart dialogs")
    Q_PROPERTY(int gapDays READ gapDays NOTIFY formChanged)
    Q_PROPERTY(bool canDecreaseGap READ canDecreaseGap NOTIFY formChanged)
    Q_PROPERTY(bool canIncreaseGap READ canIncreaseGap NOTIFY formChanged)
    Q_PROPERTY(KeyedListModel *clusterRows READ clusterRows CONSTANT)
    Q_PROPERTY(bool canConfirm READ canConfirm NOTIFY formChanged)
    // The question the dialog asks now: "" for none, else its title, body and yes label.
    Q_PROPERTY(QString question READ question NOTIFY questionChanged)
    Q_PROPERTY(QString questionTitle READ questionTitle NOTIFY questionChanged)
    Q_PROPERTY(QString questionBody READ questionBody NOTIFY questionChanged)
    Q_PROPERTY(QString questionYes READ questionYes NOTIFY questionChanged)
    // The height of the dialog's list area.
    Q_PROPERTY(int listHeight READ listHeight CONSTANT)
public:
    ~SmartGroupingState() override;

    int gapDays() const { return m_gapDays; }
    virtual int listHeight() const { return 320; }
    bool canDecreaseGap() const { return m_gapDays > smartLeastGapDays; }
    bool canIncreaseGap() const { return m_gapDays < smartMostGapDays; }
    KeyedListModel *clusterRows() const { return m_clusterRows; }
    virtual bool canConfirm() const { return false; }
    const QString &question() const { return m_question; }
    const QString &questionTitle() const { return m_questionTitle; }
    const QString &questionBody() const { return m_questionBody; }
    const QString &questionYes() const { return m_questionYes; }
    // Whether any request of a confirm went through, finished or not.
    bool wroteAny() const { return m_wroteAny; }
    int count() const { return m_count; }

    // The clusters the list shows now.
    virtual QList<DiveCluster> clusters() const { return {}; }
    // The positions checked, ascending.
    QList<int> selectedPositions() const;

    Q_INVOKABLE void increaseGap() { setGap(m_gapDays + 1); }
    Q_INVOKABLE void decreaseGap() { setGap(m_gapDays - 1); }
    Q_INVOKABLE void toggleCluster(int position);
    Q_INVOKABLE void confirm();
    [[nodiscard]] virtual QCoro::Task<> confirmTask();
    Q_INVOKABLE void answer(bool yes);

Q_SIGNALS:
    void formChanged();
    void questionChanged();
    void answered(bool yes);
    // The dialog closes with this result.
    void closeRequested(bool result);
    // The first request of a confirm went through: the opener has something to reload.
    void wrote();

protected:
    SmartGroupingState(SmartGroupingServices services, QList<DiveListItem> dives, const char *keyPrefix,
                       QObject *parent = nullptr);
    void retranslate() override { rebuild(); }

    // The dives handed in, without those whose cluster this dialog already wrote.
    QList<DiveListItem> remainingDives() const;
    void setGap(int days);
    void clearSelection();
    // The selection changed, or the lists: the rows and what depends on them.
    virtual void rebuild();
    // Keeps only checked clusters that are still listed.
    void pruneSelection();
    QString token() const;
    [[nodiscard]] QCoro::Task<bool> ask(QString kind, QString title, QString body, QString yes);

    // One cluster written in steps; a retry of the same cluster goes on where it stopped.
    struct Progress {
        QStringList diveIds;
        std::optional<QString> tripId;
        bool assigned = false;
        std::optional<QString> categoryId;
        int patched = 0;
    };
    Progress &progressFor(const DiveCluster &cluster);
    void finishCluster(const QStringList &diveIds);
    // The cluster's new trip, made unless an earlier attempt made it, then its dives moved
    // in; counts one group.
    [[nodiscard]] QCoro::Task<> writeClusterTrip(QString token, DiveCluster cluster, QString name);
    void noteTripLinks(const QStringList &diveIds);
    void markWrote();
    // Runs the writes as the dialog's action; on success the result snack bar and the close.
    [[nodiscard]] QCoro::Task<> runWrites(QCoro::Task<> writes, QString doneKey);
    static QStringList idsOf(const QList<DiveListItem> &dives);

    SmartGroupingServices m_services;
    QList<DiveListItem> m_dives;
    QSet<QString> m_written;
    QStringList m_selected; // the checked clusters by their first dive, in the order checked
    SmartApplied m_applied;
    std::optional<Progress> m_progress;
    int m_count = 0;
    bool m_wroteAny = false;
    int m_gapDays = smartDefaultGapDays;
    KeyedListModel *m_clusterRows;
    QString m_keyPrefix;

private:
    QString m_question, m_questionTitle, m_questionBody, m_questionYes;
};
