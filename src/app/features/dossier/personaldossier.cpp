/*
 * Fetches the parts of the dossier concurrently and joins them into one PersonalDossier. Failures
 * are parked in a shared slot while the other requests finish, and the first one is rethrown after
 * the last wait. Credentials use a slot of their own, so their failure ends up as a text in the
 * result. A prefetch wraps the same load and also leaves its value on the load object.
 */
#include "features/dossier/personaldossier.h"

#include "api/describefailure.h"
#include "api/httppelarvindeapi.h"

#include <exception>
#include <stdexcept>

namespace {

using FirstFailure = std::shared_ptr<std::exception_ptr>;

// Keeps a request's value, or notes its failure when it is the first to end in one.
template <typename T> QCoro::Task<std::optional<T>> guarded(QCoro::Task<T> task, FirstFailure first) {
    try {
        co_return co_await std::move(task);
    } catch (...) {
        if (!*first) *first = std::current_exception();
    }
    co_return std::nullopt;
}

// Stands in when credentials are not wanted, so both branches of the choice in loadPersonalDossier
// yield the same task type.
QCoro::Task<QList<ProfessionalCredential>> noCredentials() {
    co_return QList<ProfessionalCredential>();
}

// The result is set before the load's waiters resume: a page opening later reads it at once.
QCoro::Task<PersonalDossier> keepingResult(std::weak_ptr<PersonalDossierLoad> load,
                                           QCoro::Task<PersonalDossier> task) {
    PersonalDossier d = co_await std::move(task);
    // The load holds the future that runs this coroutine, hence the weak pointer; if the load is
    // gone, the value is still returned.
    if (const auto held = load.lock()) held->result = d;
    co_return d;
}

// The co_return makes this a coroutine, so the exception ends the task instead of being thrown at
// the caller.
QCoro::Task<PersonalDossier> failed(std::exception_ptr error) {
    std::rethrow_exception(error);
    co_return PersonalDossier();
}

} // namespace

QCoro::Task<PersonalDossier> loadPersonalDossier(QString accessToken, HttpPelarvindeApi *api,
                                                 bool withCredentials) {
    const FirstFailure first = std::make_shared<std::exception_ptr>();
    // Started here, all before the first wait: the requests run side by side.
    auto personal = guarded(api->getPersonal(accessToken), first);
    auto medical = guarded(api->getMedical(accessToken), first);
    auto certs = guarded(api->listCertifications(accessToken), first);
    auto ice = guarded(api->listEmergencyContacts(accessToken), first);
    auto insurance = guarded(api->listInsurance(accessToken), first);
    auto outgoing = guarded(api->listOutgoingDisclosures(accessToken), first);
    const FirstFailure credentialFailure = std::make_shared<std::exception_ptr>();
    auto credentials = guarded(
        withCredentials ? api->listProfessionalCredentials(accessToken) : noCredentials(), credentialFailure);
    PersonalDossier d;
    auto p = co_await std::move(personal);
    auto m = co_await std::move(medical);
    auto c = co_await std::move(certs);
    auto e = co_await std::move(ice);
    auto i = co_await std::move(insurance);
    auto o = co_await std::move(outgoing);
    auto pc = co_await std::move(credentials);
    // Past this line the six optionals are filled, because an empty one would have set the slot.
    if (*first) std::rethrow_exception(*first);
    d.personal = std::move(*p);
    d.medical = std::move(*m);
    d.certs = std::move(*c);
    d.ice = std::move(*e);
    d.insurance = std::move(*i);
    d.outgoing = std::move(*o);
    if (pc) {
        d.credentials = std::move(*pc);
        // Credentials that were not asked for arrive as an empty success, yet must not count as
        // loaded.
        d.credentialsLoaded = withCredentials;
    } else {
        d.credentialsError = describeFailure(*credentialFailure, "errorLoginFailed");
    }
    co_return d;
}

std::shared_ptr<PersonalDossierLoad> PersonalDossierLoad::start(HttpPelarvindeApi *api, Session session) {
    auto load = std::make_shared<PersonalDossierLoad>();
    const std::weak_ptr<PersonalDossierLoad> weak = load;
    QCoro::Task<PersonalDossier> task =
        session.accessToken && !session.accessToken->isEmpty() && api
            ? loadPersonalDossier(*session.accessToken, api, session.diveValidation)
            : failed(std::make_exception_ptr(std::logic_error("no session")));
    load->future = SharedTask<PersonalDossier>::start(keepingResult(weak, std::move(task)));
    return load;
}
