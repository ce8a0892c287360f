#pragma once

#include "api/records/session.h"

#include <QPointer>
#include <QString>
#include <exception>
#include <optional>
#include <qcoro/qcorotask.h>

class CancelSignal;
class HttpPelarvindeApi;

// Where a sign-in attempt got to: signed in, or a step the user takes next. A failure is
// thrown, except from an attempt that keeps it (`failure`) for the page to show itself.
struct SignInStep {
    enum Kind { SignedIn, NeedsMfa, NeedsVerification, Confirmed, Failed, Dropped };
    Kind kind = SignedIn;
    Session session;
    // For NeedsMfa and Confirmed: the line that tells the user what happened.
    const char *infoKey = "mfaEnterCode";
    std::exception_ptr failure;
};

// The attempt's session, or the second factor (and, when `verificationCounts`, the address
// confirmation) it asks for; other failures are thrown.
[[nodiscard]] QCoro::Task<SignInStep> signInStep(QCoro::Task<Session> attempt, bool verificationCounts);

// The same, with every other failure kept in the step (Failed) rather than thrown.
[[nodiscard]] QCoro::Task<SignInStep> keptSignInStep(QCoro::Task<Session> attempt, bool verificationCounts);

// A browser or passkey attempt: its failure is kept, and whatever it ends in after
// `cancelled` fired (the user's cancel, a newer attempt, the page closing) is dropped.
[[nodiscard]] QCoro::Task<SignInStep> externalSignInStep(QCoro::Task<Session> attempt,
                                                         QPointer<CancelSignal> cancelled);

// The address confirmation with a mailed code, then, when a password is known, the sign-in
// it allows. A code the service refuses may be one used before: the sign-in tells. `api`
// is the page's long-lived client, passed by reference.
[[nodiscard]] QCoro::Task<SignInStep> confirmAddress(HttpPelarvindeApi &api, QString code, QString email,
                                                     QString password, std::optional<QString> mfa);

// The password reset with a mailed code, then the sign-in with the new password; that
// sign-in's failure is kept, since the reset itself went through.
[[nodiscard]] QCoro::Task<SignInStep> resetPassword(HttpPelarvindeApi &api, QString code, QString email,
                                                    QString newPassword, std::optional<QString> mfa);
