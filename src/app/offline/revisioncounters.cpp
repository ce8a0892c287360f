#include "offline/revisioncounters.h"

void RevisionCounter::bump() {
    ++m_value;
    Q_EMIT changed(m_value);
}

RevisionCounter &diveListRevision() {
    static RevisionCounter counter;
    return counter;
}

RevisionCounter &diveTripLinksRevision() {
    static RevisionCounter counter;
    return counter;
}

RevisionCounter &groupsRevision() {
    static RevisionCounter counter;
    return counter;
}

void noteDiveListChanged() {
    diveListRevision().bump();
}

void noteGroupsChanged() {
    groupsRevision().bump();
}
