#pragma once

#include <QObject>

// An application-wide counter that grows by one whenever the data it stands for changed
// somewhere, so that screens showing that data reload. Listeners are told at once, in
// the order they connected.
class RevisionCounter : public QObject {
    Q_OBJECT
    Q_PROPERTY(qint64 value READ value NOTIFY changed)
public:
    qint64 value() const { return m_value; }
    void bump();

Q_SIGNALS:
    void changed(qint64 value);

private:
    qint64 m_value = 0;
};

RevisionCounter &diveListRevision();
RevisionCounter &diveTripLinksRevision();
RevisionCounter &groupsRevision();

void noteDiveListChanged();
void noteGroupsChanged();
