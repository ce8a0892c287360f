#include "media/mediaworkers.h"

#include <QThread>
#include <QThreadPool>

QThreadPool &mediaWorkers() {
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        // A decoded camera photo takes tens of megabytes; a few at a time is plenty.
        p->setMaxThreadCount(qBound(1, QThread::idealThreadCount(), 4));
        p->setExpiryTimeout(30'000);
        return p;
    }();
    return *pool;
}
