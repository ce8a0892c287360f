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

// The base of every screen's state: `busy` while a load or an action runs, `errorText`
// for the failure a user is shown, and a generation that moves on with every new load and
// when the screen closes, so that whatever a stale load or a closed screen gets back after
// a wait is dropped. Texts a state formats itself follow the bound language through
// `retranslate`.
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

    // The screen went away: every wait still running is dropped when it ends, its own
    // and those of the states it owns as children.
    void close();

    // A line of loads of its own beside the screen's load (a search, a lookup): a newer load
    // on it drops only the older ones on it.
    class LoadLane {
    private:
        friend class ScreenState;
        quint64 m_generation = 0;
    };

    // Taken before a wait, asked after it: whether the state may still be touched.
    class Ticket {
    public:
        // The state still exists, is open and, for a load, no newer load began.
        bool alive() const;
        explicit operator bool() const { return alive(); }

    private:
        friend class ScreenState;
        Ticket(ScreenState *state, std::optional<quint64> generation, const LoadLane *lane = nullptr)
            : m_state(state)
            , m_generation(generation)
            , m_lane(lane) {}
        QPointer<ScreenState> m_state;
        std::optional<quint64> m_generation;
        // Lives as long as the state: asked only while m_state is.
        const LoadLane *m_lane = nullptr;
    };

Q_SIGNALS:
    void busyChanged();
    void errorTextChanged();

protected:
    explicit ScreenState(QObject *parent = nullptr);

    // The bound language changed: a state that formats texts in C++ notifies them here.
    virtual void retranslate() {}

    // The fallback text key for failures without a text of their own, for this screen.
    void setFailureKey(const char *key) { m_failureKey = key; }
    const char *failureKey() const { return m_failureKey; }

    // A new load: earlier loads' tickets go stale.
    Ticket beginLoad();
    // A new load on `lane`: earlier loads' tickets on it go stale.
    Ticket beginLoad(LoadLane &lane);
    // An action (a save, a delete) that a later load must not cancel; stale only once
    // the screen closed or went.
    Ticket beginAction() const;

    void setBusy(bool busy);
    // Busy from now until the screen closes: a sheet that closes with the answer it got
    // offers nothing more meanwhile.
    void holdBusy();
    void setErrorText(const QString &text);
    // The user's text for the failure (describeFailure), as the error text, worded again
    // when the language changes. With no key, the screen's own fallback.
    void showFailure(const std::exception_ptr &error, const char *fallbackKey = nullptr);

    // How one load or action shows itself.
    struct RunStyle {
        // Whether it counts towards `busy`: a heart or a quiet refresh does not.
        bool showsBusy = true;
        const char *failureKey = nullptr;
        // Given the failure's text in place of `errorText` (the snack bar, a field's own
        // line); the error text is then left as it was.
        std::function<void(const QString &)> failed;
        // Called once a failure has shown, either way (a spinner or a poll that ends with it).
        std::function<void()> afterFailure = {};
        // Given the failure itself before it shows: one it takes (a conflict that asks a
        // question instead) shows no other way.
        std::function<bool(const std::exception_ptr &)> takesFailure = {};
    };

    // Runs one load of the screen: a new generation, busy while it runs, the error text
    // cleared first and set from a failure; `apply` gets the value only when the load is
    // still the newest and the screen open. Completes with whether it applied.
    template <typename T>
    [[nodiscard]] QCoro::Task<bool> load(QCoro::Task<T> task, typename detail::LoadApply<T>::type apply,
                                         const char *failureKey = nullptr);
    // Runs one action (a save, a delete, a send) the same way, except that a later load
    // does not drop it: only the screen closing or going does.
    template <typename T>
    [[nodiscard]] QCoro::Task<bool> act(QCoro::Task<T> task, typename detail::LoadApply<T>::type apply = {},
                                        const char *failureKey = nullptr);
    template <typename T>
    [[nodiscard]] QCoro::Task<bool> load(QCoro::Task<T> task, typename detail::LoadApply<T>::type apply,
                                         RunStyle style);
    template <typename T>
    [[nodiscard]] QCoro::Task<bool> act(QCoro::Task<T> task, typename detail::LoadApply<T>::type apply,
                                        RunStyle style);
    // A load on a lane of its own. Quiet by default, and then a failure only ends it
    // (apply is not called) unless the style has a hook.
    // The quiet style is made here, not as a default argument the caller would build inside
    // its own co_await expression, where g++ 12's coroutines have been seen to corrupt such
    // temporaries.
    template <typename T>
    [[nodiscard]] QCoro::Task<bool> load(LoadLane &lane, QCoro::Task<T> task,
                                         typename detail::LoadApply<T>::type apply);
    template <typename T>
    [[nodiscard]] QCoro::Task<bool> load(LoadLane &lane, QCoro::Task<T> task,
                                         typename detail::LoadApply<T>::type apply, RunStyle style);

    // One wait inside a longer flow of the state (a sheet, a question, another flow of its
    // own): its value once it ended, or none when the state closed or went meanwhile and the
    // flow stops there. A failure is not caught: the load() or act() that runs the flow shows
    // it, or the flow's caller gets it.
    template <typename T>
    [[nodiscard]] QCoro::Task<std::optional<T>> whileOpen(QCoro::Task<T> task);
    // The same for a wait without a value: whether the flow may go on.
    [[nodiscard]] QCoro::Task<bool> whileOpen(QCoro::Task<> task);

private:
    template <typename T>
    [[nodiscard]] QCoro::Task<bool> run(Ticket ticket, QCoro::Task<T> task, typename detail::LoadApply<T>::type apply,
                                        RunStyle style);
    void started(const Ticket &ticket, bool showsBusy);
    // Whether `ticket`'s state still exists and is open, newest or not; busy follows the
    // newest load and the actions still running.
    bool finished(const Ticket &ticket, bool showsBusy);
    void showBusy();
    void putErrorText(const QString &text);
    void rewordFailure();

    const char *m_failureKey = "errorLoginFailed";
    bool m_loading = false;
    int m_acting = 0;
    bool m_held = false;
    int m_languageListener = 0;
    bool m_busy = false;
    QString m_errorText;
    // The failure the error text was worded from, and the copy key a service text reads as.
    std::exception_ptr m_shownFailure;
    const char *m_shownFailureKey = nullptr;
    std::optional<QString> m_shownCopyKey;
    quint64 m_generation = 0;
    bool m_closed = false;
};

template <typename T>
QCoro::Task<bool> ScreenState::load(QCoro::Task<T> task, typename detail::LoadApply<T>::type apply,
                                    const char *failureKey) {
    return run<T>(beginLoad(), std::move(task), std::move(apply), RunStyle{true, failureKey, {}});
}

template <typename T>
QCoro::Task<bool> ScreenState::load(QCoro::Task<T> task, typename detail::LoadApply<T>::type apply, RunStyle style) {
    return run<T>(beginLoad(), std::move(task), std::move(apply), std::move(style));
}

template <typename T>
QCoro::Task<bool> ScreenState::load(LoadLane &lane, QCoro::Task<T> task, typename detail::LoadApply<T>::type apply) {
    return run<T>(beginLoad(lane), std::move(task), std::move(apply), RunStyle{false, nullptr, {}});
}

template <typename T>
QCoro::Task<bool> ScreenState::load(LoadLane &lane, QCoro::Task<T> task, typename detail::LoadApply<T>::type apply,
                                    RunStyle style) {
    return run<T>(beginLoad(lane), std::move(task), std::move(apply), std::move(style));
}

template <typename T>
QCoro::Task<bool> ScreenState::act(QCoro::Task<T> task, typename detail::LoadApply<T>::type apply,
                                   const char *failureKey) {
    return run<T>(beginAction(), std::move(task), std::move(apply), RunStyle{true, failureKey, {}});
}

template <typename T>
QCoro::Task<bool> ScreenState::act(QCoro::Task<T> task, typename detail::LoadApply<T>::type apply, RunStyle style) {
    return run<T>(beginAction(), std::move(task), std::move(apply), std::move(style));
}

template <typename T>
QCoro::Task<std::optional<T>> ScreenState::whileOpen(QCoro::Task<T> task) {
    const Ticket ticket = beginAction();
    T value = co_await std::move(task);
    if (!ticket.alive()) co_return std::nullopt;
    co_return std::optional<T>(std::move(value));
}

template <typename T>
QCoro::Task<bool> ScreenState::run(Ticket ticket, QCoro::Task<T> task, typename detail::LoadApply<T>::type apply,
                                   RunStyle style) {
    if (m_closed) co_return false;
    started(ticket, style.showsBusy);
    // A quiet lane (a search as the diver types) keeps out of the screen's failure line.
    const bool ownsErrorText = !style.failed && (!ticket.m_lane || style.showsBusy);
    if (ownsErrorText) setErrorText(QString());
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
    // Gone: `this` is destroyed, so not even a member is called on it.
    if (!ticket.m_state) co_return false;
    // Closed: nothing more is shown.
    if (!finished(ticket, style.showsBusy)) co_return false;
    // Overtaken by a newer load: that one shows its own outcome.
    if (!ticket.alive()) co_return false;
    if (failure) {
        if (!style.takesFailure || !style.takesFailure(failure)) {
            if (style.failed)
                style.failed(describeFailure(failure, style.failureKey ? style.failureKey : m_failureKey));
            else if (ownsErrorText)
                showFailure(failure, style.failureKey);
        }
        if (style.afterFailure) style.afterFailure();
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
