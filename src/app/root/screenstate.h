#pragma once

#include "api/describefailure.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <exception>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <type_traits>

namespace detail {
template <typename T> struct LoadApply { using type = std::function<void(T)>; };
template <> struct LoadApply<void> { using type = std::function<void()>; };
} // namespace detail

// The base of every screen's state: `busy` while its load runs, `errorText` for the
// failure a user is shown, and a generation that moves on with every new load and when
// the screen closes, so that whatever a stale load or a closed screen gets back after a
// wait is dropped.
class ScreenState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)
public:
    ~ScreenState() override;

    bool busy() const { return m_busy; }
    const QString &errorText() const { return m_errorText; }
    quint64 generation() const { return m_generation; }
    bool isClosed() const { return m_closed; }

    // The screen went away: every wait still running is dropped when it ends.
    void close();

    // Taken before a wait, asked after it: whether the state may still be touched.
    class Ticket {
    public:
        // The state still exists, is open and, for a load, no newer load began.
        bool alive() const;
        explicit operator bool() const { return alive(); }

    private:
        friend class ScreenState;
        Ticket(ScreenState *state, std::optional<quint64> generation)
            : m_state(state)
            , m_generation(generation) {}
        QPointer<ScreenState> m_state;
        std::optional<quint64> m_generation;
    };

Q_SIGNALS:
    void busyChanged();
    void errorTextChanged();

protected:
    explicit ScreenState(QObject *parent = nullptr);

    // A new load: earlier loads' tickets go stale.
    Ticket beginLoad();
    // An action (a save, a delete) that a later load must not cancel; stale only once
    // the screen closed or went.
    Ticket beginAction() const;

    void setBusy(bool busy);
    void setErrorText(const QString &text);
    // The user's text for the failure (describeFailure), as the error text.
    void showFailure(const std::exception_ptr &error, const char *fallbackKey = "errorLoginFailed");

    // Runs one load of the screen: a new generation, busy while it runs, the error text
    // cleared first and set from a failure; `apply` gets the value only when the load is
    // still the newest and the screen open. Completes with whether it applied.
    template <typename T>
    [[nodiscard]] QCoro::Task<bool> load(QCoro::Task<T> task, typename detail::LoadApply<T>::type apply,
                                         const char *failureKey = "errorLoginFailed");

private:
    bool m_busy = false;
    QString m_errorText;
    quint64 m_generation = 0;
    bool m_closed = false;
};

template <typename T>
QCoro::Task<bool> ScreenState::load(QCoro::Task<T> task, typename detail::LoadApply<T>::type apply,
                                    const char *failureKey) {
    if (m_closed) co_return false;
    const Ticket ticket = beginLoad();
    setBusy(true);
    setErrorText(QString());
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    std::exception_ptr failure;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            value.emplace(true);
        } else {
            value.emplace(co_await std::move(task));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Gone, closed or overtaken: `this` may be destroyed, so nothing is touched.
    if (!ticket.alive()) co_return false;
    setBusy(false);
    if (failure) {
        showFailure(failure, failureKey);
        co_return false;
    }
    if (apply) {
        if constexpr (std::is_void_v<T>)
            apply();
        else
            apply(std::move(*value));
    }
    co_return true;
}
