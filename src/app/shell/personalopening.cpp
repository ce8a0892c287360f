/*
 * Hands the shell's client and session to the personal page and opens it as a sheet.
 */
#include "shell/personalopening.h"

#include "features/dossier/personalpagestate.h"
#include "root/pelarvindeappstate.h"

PersonalServices personalServicesOf(QPointer<PelarvindeAppState> owner) {
    PersonalServices services;
    services.api = owner ? &owner->api() : nullptr;
    // Looked up at each call, so a later change of session is seen, while the client pointer above
    // is fixed now. Once the owner is gone, an empty Session comes back.
    services.session = [owner] { return owner ? owner->session() : Session(); };
    return services;
}

QCoro::Task<bool> openPersonalFromShell(QPointer<PelarvindeAppState> owner,
                                        std::shared_ptr<PersonalDossierLoad> prefetch,
                                        std::optional<QString> scrollToSection) {
    if (!owner) co_return false;
    PersonalPageState::Options options;
    options.prefetch = std::move(prefetch);
    options.scrollToSection = std::move(scrollToSection);
    co_await showPersonalSheet(personalServicesOf(owner), std::move(options));
    co_return false;
}
