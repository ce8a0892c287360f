#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <ctime>

namespace testing {

// The process's local zone set for the life of the object; empty keeps the machine's.
class ZoneScope {
public:
    explicit ZoneScope(const QByteArray &zone)
        : m_set(!zone.isEmpty())
        , m_old(qgetenv("TZ")) {
        if (!m_set) return;
        qputenv("TZ", zone);
        tzset();
    }
    ~ZoneScope() {
        if (!m_set) return;
        if (m_old.isEmpty())
            qunsetenv("TZ");
        else
            qputenv("TZ", m_old);
        tzset();
    }
    ZoneScope(const ZoneScope &) = delete;
    ZoneScope &operator=(const ZoneScope &) = delete;

private:
    bool m_set;
    QByteArray m_old;
};

} // namespace testing
