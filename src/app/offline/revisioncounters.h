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

// The counters of a run. The root state owns them and installs them for its
// lifetime; code that runs without one (a tool, a test) shares a set made on first use.
class RevisionCounters {
public:
    RevisionCounter diveList;
    RevisionCounter diveTripLinks;
    RevisionCounter groups;
    // Chats read or unread chat notices changed: chat badges reload their totals.
    RevisionCounter chatActivity;

    // The installed counters, else the shared set.
    static RevisionCounters &current();

    // Makes `counters` the current ones until the scope ends; scopes nest.
    class Scope {
    public:
        explicit Scope(RevisionCounters &counters);
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        RevisionCounters *m_previous;
    };
};

RevisionCounter &diveListRevision();
RevisionCounter &diveTripLinksRevision();
RevisionCounter &groupsRevision();

void noteDiveListChanged();
void noteGroupsChanged();
RevisionCounter &chatActivity();
void noteChatActivity();
