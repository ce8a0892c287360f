/*
 * Finds the counters through one pointer to the installed set, or a shared set built on first use,
 * so the free functions need no counter passed to them.
 */
#include "offline/revisioncounters.h"

#include <utility>

namespace {
RevisionCounters *installed = nullptr;
}

void RevisionCounter::bump() {
    ++m_value;
    Q_EMIT changed(m_value);
}

RevisionCounters &RevisionCounters::current() {
    if (installed) return *installed;
    static RevisionCounters shared;
    return shared;
}

RevisionCounters::Scope::Scope(RevisionCounters &counters)
    : m_previous(std::exchange(installed, &counters)) {}

RevisionCounters::Scope::~Scope() {
    // Puts back the set that was current before, so nested scopes must end in reverse order.
    installed = m_previous;
}

RevisionCounter &diveListRevision() {
    return RevisionCounters::current().diveList;
}

RevisionCounter &diveTripLinksRevision() {
    return RevisionCounters::current().diveTripLinks;
}

RevisionCounter &groupsRevision() {
    return RevisionCounters::current().groups;
}

void noteDiveListChanged() {
    diveListRevision().bump();
}

void noteGroupsChanged() {
    groupsRevision().bump();
}

RevisionCounter &chatActivity() {
    return RevisionCounters::current().chatActivity;
}

void noteChatActivity() {
    chatActivity().bump();
}
