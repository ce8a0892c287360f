#pragma once

#include "api/records/milestonerecords.h"
#include "api/records/session.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <qcoro/qcorotask.h>

class HttpPelarvindeApi;

// What the celebration sheet of one unlock shows.
class CelebrationSheetState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the celebration host")
    Q_PROPERTY(QString code READ code CONSTANT)
    Q_PROPERTY(QString titleKey READ titleKey CONSTANT)
    Q_PROPERTY(QString bodyKey READ bodyKey CONSTANT)
public:
    explicit CelebrationSheetState(QString code, QObject *parent = nullptr);
    QString code() const { return m_code; }
    QString titleKey() const;
    QString bodyKey() const;

private:
    QString m_code;
};

// Celebrates the milestones that the service reports as newly unlocked, one sheet after
// another, each code at most once while the host lives (one signed-in shell).
class CelebrationHost : public QObject {
    Q_OBJECT
public:
    struct Deps {
        HttpPelarvindeApi *api = nullptr; // outlives the host
        std::function<Session()> session;
        // Opens the milestones page and completes when it closes.
        std::function<QCoro::Task<>()> openMilestones;
        // Opens one sheet and completes with whether the diver asked for the milestones;
        // the celebration sheet on the current navigator when empty.
        std::function<QCoro::Task<bool>(QString)> showOne;
    };

    explicit CelebrationHost(Deps deps, QObject *parent = nullptr);
    ~CelebrationHost() override;

    // Queues the unlocks not celebrated yet; a drain starts after the next turn of the loop.
    void offer(const QList<MilestoneUnlock> &unlocks);

    bool uiEnabled() const { return m_uiEnabled; }
    QStringList queuedCodes() const;
    bool draining() const { return m_draining; }

    // The celebration sheet of one code on the current navigator.
    [[nodiscard]] static QCoro::Task<bool> showCelebrationSheet(QString code);

private:
    [[nodiscard]] QCoro::Task<> bootstrap();
    [[nodiscard]] QCoro::Task<> drain();
    bool celebrating() const;

    Deps m_deps;
    QSet<QString> m_shownCodes;
    QList<MilestoneUnlock> m_queue;
    bool m_uiEnabled = true;
    bool m_draining = false;
};
