#pragma once

#include "api/httptransport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>

namespace testing {

// Lets the requests a test left running get their answers (and the requests those answers
// start), so tearing the client down never strands a request half-way. Gives up after
// `limitMs`: a reply the test holds back on purpose stays cut off.
inline void settleRequests(int limitMs = 3000) {
    const QDeadlineTimer deadline(limitMs);
    int quietRounds = 0;
    while (!deadline.hasExpired() && quietRounds < 3) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (HttpTransport::requestsInFlight() == 0) {
            ++quietRounds;
        } else {
            quietRounds = 0;
            QThread::msleep(1);
        }
    }
}

} // namespace testing
