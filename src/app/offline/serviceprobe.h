#pragma once

#include <QObject>
#include <QTimer>
#include <qcoro/qcorotask.h>

class HttpPelarvindeApi;
class OfflineEngine;

// While the outbox waits for the service, asks it whether it answers again: after a pause
// that doubles up to a ceiling, and at once when the network changes or the window comes
// back to the front. Once it answers, the outbox is sent and the screens reload their
// dives, so coming back needs no "Try again".
class ServiceProbe : public QObject {
    Q_OBJECT
public:
    struct Pauses {
        int firstMs = 1'000;
        int longestMs = 15'000;
    };

    ServiceProbe(HttpPelarvindeApi &api, OfflineEngine &engine, Pauses pauses, QObject *parent = nullptr);
    ~ServiceProbe() override;

    // Asks now; a probe already under way asks once more when its answer is a no, since the
    // network may have changed after it left. Nothing while the service answers.
    void probeNow();

private:
    void follow();
    void grow();
    [[nodiscard]] QCoro::Task<> probe();

    HttpPelarvindeApi &m_api;
    OfflineEngine &m_engine;
    Pauses m_pauses;
    int m_pauseMs;
    QTimer m_timer;
    bool m_probing = false;
    bool m_askAgain = false;
    int m_networkListener = 0;
    int m_resumeListener = 0;
};
