#pragma once

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class OfflineEngine;
class QJSEngine;
class QQmlEngine;

// The application never leaves its root screen without asking: a back action on the root
// screen (the login page or the signed-in shell) and a close request of the window both
// lead to one modal exit dialog, shared by every request that arrives while it is open.
// QML reaches it as the singleton AppExit.
class AppExit : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool dialogOpen READ dialogOpen NOTIFY dialogOpenChanged)
public:
    static AppExit &instance();
    static AppExit *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    bool dialogOpen() const { return bool(m_pending); }

    // True when the user confirmed leaving; an open dialog's answer when one is open.
    [[nodiscard]] QCoro::Task<bool> confirmAppExit();
    // Asks the platform to end the application.
    void leaveApp();
    // Tests replace the platform's quit; none restores it.
    void setLeaveHandler(std::function<void()> handler) { m_leave = std::move(handler); }

    // A back action on the root screen: `onBack` (when given) handles it first by
    // completing with true; otherwise the exit dialog asks.
    [[nodiscard]] QCoro::Task<> back(std::function<QCoro::Task<bool>()> onBack);
    // The login page's back action.
    Q_INVOKABLE void requestBack();

    // Installs the handler of the window channel; once per run, at start-up.
    void bindWindowCloseGuard();
    // The window channel's handler: "closeRequested" asks and leaves on a confirmation;
    // the reply is empty for every call.
    [[nodiscard]] QCoro::Task<QVariant> handleWindowCall(QString method, QVariant arguments);

    // The window's close: goes through the exit dialog only while the outbox holds writes
    // not sent or refused; otherwise the window closes at once.
    Q_INVOKABLE bool closeNeedsConfirm() const;
    // The outbox the window's close asks about: the root state's unless replaced.
    void setOutboxSource(std::function<const OfflineEngine *()> source) { m_outbox = std::move(source); }
    Q_INVOKABLE void requestWindowClose();

Q_SIGNALS:
    void dialogOpenChanged();

private:
    struct Pending;
    explicit AppExit(QObject *parent = nullptr);
    ~AppExit() override;
    [[nodiscard]] QCoro::Task<bool> showDialog();
    const OfflineEngine *outbox() const;
    [[nodiscard]] QCoro::Task<> closeRequested();

    // The open dialog's answer, shared by every request while it is open.
    std::shared_ptr<Pending> m_pending;
    std::function<void()> m_leave;
    std::function<const OfflineEngine *()> m_outbox;
};
