#pragma once

#include <QObject>
#include <QString>

// Whether a user finished the coach tour, kept in the platform's preferences per user id.
// Without a user id nothing is stored, so one account's tour never hides it for another.
class CoachTourStore {
public:
    explicit CoachTourStore(QString userId);

    bool load() const;
    void markDone();

private:
    QString key() const;
    QString m_userId;
};

// Asks the signed-in shell to run the coach tour: any number of requests before the shell
// takes them run one tour. One instance for the whole run.
class CoachTourRequests : public QObject {
    Q_OBJECT
public:
    static CoachTourRequests &instance();

    int pending() const { return m_pending; }
    void request();
    // True when at least one request was pending; none are afterwards.
    bool take();

Q_SIGNALS:
    void changed();

private:
    CoachTourRequests() = default;
    int m_pending = 0;
};
