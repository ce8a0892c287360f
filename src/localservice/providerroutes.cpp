// Sign-in through outside providers and passkeys: this service offers neither, as its
// challenge says, and answers every step of them with that plain refusal.
#include "router.h"

namespace localservice {

namespace {

const RouteOptions open{false, 16 * 1024};

Reply noProvider(Call &) {
    return Reply::detail(404, QStringLiteral("This service offers no sign-in providers"));
}

Reply noPasskeys(Call &) {
    return Reply::detail(404, QStringLiteral("This service offers no passkeys"));
}

} // namespace

void addProviderRoutes(Router &r) {
    r.add("POST", QStringLiteral("/auth/oidc/{provider}/start"), noProvider, open);
    r.add("GET", QStringLiteral("/auth/oidc/{provider}/pending"), noProvider, open);
    r.add("POST", QStringLiteral("/auth/oidc/handoff"), noProvider, open);
    r.add("POST", QStringLiteral("/auth/passkeys/login/options"), noPasskeys, open);
    r.add("POST", QStringLiteral("/auth/passkeys/login"), noPasskeys, open);
    r.add("POST", QStringLiteral("/auth/passkeys/register/options"), noPasskeys);
    r.add("POST", QStringLiteral("/auth/passkeys/register"), noPasskeys);
}

} // namespace localservice
