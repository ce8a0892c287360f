#pragma once

#include "api/outboxop.h"
#include "offline/outboxlabels.h"
#include "root/screenstate.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

class OfflineEngine;
class OfflineStore;


// The outbox issues sheet: the queued writes the service refused, each with what it was
// and why, to try again or to throw away. Holds nothing of its own; it follows the engine.
class OutboxIssuesState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened with showOutboxIssuesSheet")
    // One map per failed operation in queue order: id, headline, reason, createHint.
    Q_PROPERTY(QVariantList issues READ issues NOTIFY changed)
public:
    explicit OutboxIssuesState(OfflineEngine &engine, QObject *parent = nullptr);
    ~OutboxIssuesState() override;

    QVariantList issues() const;

    Q_INVOKABLE void retry(const QString &opId);
    Q_INVOKABLE void discard(const QString &opId);

Q_SIGNALS:
    void changed();

private:
    // The headlines and reasons are made here.
    void retranslate() override { Q_EMIT changed(); }
    [[nodiscard]] QCoro::Task<> perform(QCoro::Task<> work);

    OfflineEngine &m_engine;
};

// Opens the sheet on the navigator; completes when it closes.
[[nodiscard]] QCoro::Task<> showOutboxIssuesSheet(OfflineEngine *engine);
