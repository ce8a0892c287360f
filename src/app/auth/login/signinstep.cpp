#include "auth/login/signinstep.h"

#include "api/httppelarvindeapi.h"
#include "api/records/apiexception.h"
#include "api/signinceremonies.h"

namespace {

bool isRefusedCode(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &e) {
        return e.statusCode == 400;
    } catch (...) {
        return false;
    }
}

SignInStep stepOf(SignInStep::Kind kind, const char *infoKey) {
    SignInStep step;
    step.kind = kind;
    step.infoKey = infoKey;
    return step;
}

} // namespace

QCoro::Task<SignInStep> signInStep(QCoro::Task<Session> attempt, bool verificationCounts) {
    SignInStep step;
    try {
        step.session = co_await std::move(attempt);
    } catch (const MfaRequiredException &) {
        step.kind = SignInStep::NeedsMfa;
    } catch (const EmailVerificationRequiredException &) {
        if (!verificationCounts) throw;
        step.kind = SignInStep::NeedsVerification;
    }
    co_return step;
}

QCoro::Task<SignInStep> keptSignInStep(QCoro::Task<Session> attempt, bool verificationCounts) {
    SignInStep step;
    try {
        step = co_await signInStep(std::move(attempt), verificationCounts);
    } catch (...) {
        step.kind = SignInStep::Failed;
        step.failure = std::current_exception();
    }
    co_return step;
}

QCoro::Task<SignInStep> externalSignInStep(QCoro::Task<Session> attempt, QPointer<CancelSignal> cancelled) {
    SignInStep step = co_await keptSignInStep(std::move(attempt), false);
    if (!cancelled || cancelled->isFired()) step.kind = SignInStep::Dropped;
    co_return step;
}

QCoro::Task<SignInStep> confirmAddress(HttpPelarvindeApi &api, QString code, QString email, QString password,
                                       std::optional<QString> mfa) {
    std::exception_ptr refused;
    try {
        co_await api.verifyEmail(code);
    } catch (...) {
        refused = std::current_exception();
        if (!isRefusedCode(refused)) throw;
    }
    if (password.isEmpty())
        co_return stepOf(SignInStep::Confirmed,
                         refused ? "emailAlreadyVerifiedSignIn" : "emailConfirmedLogin");
    SignInStep step;
    try {
        step = co_await signInStep(api.login(email, password, mfa), false);
    } catch (...) {
        // A refused code stays the failure unless the sign-in shows it was used before.
        if (!refused) throw;
        std::rethrow_exception(refused);
    }
    if (step.kind == SignInStep::NeedsMfa)
        step.infoKey = refused ? "emailAlreadyVerifiedLogin" : "emailConfirmedMfa";
    else if (refused && !step.session.emailVerified)
        std::rethrow_exception(refused);
    co_return step;
}

QCoro::Task<SignInStep> resetPassword(HttpPelarvindeApi &api, QString code, QString email,
                                      QString newPassword, std::optional<QString> mfa) {
    co_await api.confirmPasswordReset(newPassword, code);
    co_return co_await keptSignInStep(api.login(email, newPassword, mfa), true);
}
