#pragma once

#include "api/json/json.h"
#include "api/signinceremonies.h"

#include <qcoro/qcorotask.h>

class HttpPelarvindeApi;

// How long the platform's passkey prompt may stay open.
inline constexpr qint64 passkeyCeremonyLimitMs = 45'000;

// The authenticator's request for the service's sign-in options (WebAuthn JSON form).
Json passkeyLoginRequest(const Json &options);
// The credential the service checks, from the authenticator's assertion.
Json passkeyLoginResult(const Json &assertion);
// The same pair for creating a passkey; the request throws when "rp" or "user" is not
// an object.
Json passkeyRegisterRequest(const Json &options);
Json passkeyRegisterResult(const Json &attestation);

// The ceremonies through the platform's passkey service; fail only with ApiException.
[[nodiscard]] QCoro::Task<Json> performPasskeyLogin(Json options);
[[nodiscard]] QCoro::Task<Json> performPasskeyRegister(Json options);

// The ceremonies that run outside the service, over the platform's services.
class DesktopSignInCeremonies final : public SignInCeremonies {
public:
    [[nodiscard]] QCoro::Task<Json> performPasskeyLogin(Json options) override;
    [[nodiscard]] QCoro::Task<Json> performPasskeyRegister(Json options) override;
    [[nodiscard]] QCoro::Task<Session> providerSignIn(HttpPelarvindeApi &api, QString provider,
                                                      std::optional<QString> accessToken,
                                                      CancelSignal *cancelled,
                                                      std::optional<QString> mfaCode) override;

    // Installs one for the client's life unless the client already has ceremonies.
    static void installOn(HttpPelarvindeApi &api);
};
