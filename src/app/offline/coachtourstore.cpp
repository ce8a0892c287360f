/*
 * Remembers per user id that the coach tour is done, and merges requests to run it. request()
 * counts and signals, and take() empties the count in one go.
 */
#include "offline/coachtourstore.h"

#include "platform/platformservices.h"
#include "platform/preferences.h"

CoachTourStore::CoachTourStore(QString userId)
    : m_userId(std::move(userId).trimmed()) {}

QString CoachTourStore::key() const {
    return QStringLiteral("coach_tour_done_") + m_userId;
}

bool CoachTourStore::load() const {
    if (m_userId.isEmpty()) return false;
    return platform::preferences().value(key(), false).toBool();
}

void CoachTourStore::markDone() {
    if (m_userId.isEmpty()) return;
    platform::preferences().setValue(key(), true);
}

CoachTourRequests &CoachTourRequests::instance() {
    // Allocated once and never deleted, so it stays valid while other statics are destroyed at
    // exit.
    static CoachTourRequests *requests = new CoachTourRequests;
    return *requests;
}

void CoachTourRequests::request() {
    ++m_pending;
    Q_EMIT changed();
}

bool CoachTourRequests::take() {
    if (m_pending == 0) return false;
    m_pending = 0;
    return true;
}
