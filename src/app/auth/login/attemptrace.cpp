#include "auth/login/attemptrace.h"

#include "api/records/apiexception.h"
#include "l10n/uicopy.h"

void throwSignInCancelled() {
    throw ApiException(l10n::t("errLoginCancelled"));
}

void detail::armRace(const std::shared_ptr<RaceState> &state, CancelSignal *cancelled, qint64 limitMs) {
    const std::weak_ptr<RaceState> weak = state;
    if (cancelled) {
        state->cancelConnection = QObject::connect(cancelled, &CancelSignal::cancelled, [weak] {
            if (auto s = weak.lock()) {
                try {
                    throwSignInCancelled();
                } catch (...) {
                    s->settle(std::current_exception());
                }
            }
        });
    }
    if (limitMs > 0)
        platform::clock().callAfter(limitMs, nullptr, [weak] {
            if (auto s = weak.lock()) s->settle(std::make_exception_ptr(SignInStepTimedOut()));
        });
}

QCoro::Task<> pauseOrCancel(qint64 ms, CancelSignal *cancelled) {
    if (cancelled && cancelled->isFired()) throwSignInCancelled();
    auto state = std::make_shared<detail::RaceState>();
    detail::armRace(state, cancelled, 0);
    const std::weak_ptr<detail::RaceState> weak = state;
    platform::clock().callAfter(ms, nullptr, [weak] {
        if (auto s = weak.lock()) s->settle(nullptr);
    });
    co_await detail::RaceAwaiter{state};
    if (state->error) std::rethrow_exception(state->error);
}
