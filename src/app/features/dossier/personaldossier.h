#pragma once

#include "api/records/certification.h"
#include "api/records/disclosure.h"
#include "api/records/personalrecords.h"
#include "api/records/session.h"
#include "api/sharedtask.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class HttpPelarvindeApi;

// Everything the personal page shows, loaded in one go.
struct PersonalDossier {
    PersonalDetails personal;
    MedicalDetails medical;
    QList<CertificationItem> certs;
    QList<EmergencyItem> ice;
    QList<InsuranceItem> insurance;
    QList<PersonalDisclosure> outgoing;
    QList<ProfessionalCredential> credentials;
    // The credentials are a side list: their failure is kept here instead of failing the
    // dossier, and the page then writes no credentials over what it could not read.
    bool credentialsLoaded = false;
    std::optional<QString> credentialsError;
};

// Runs the dossier's requests side by side and waits for all of them; the first failure
// fails the whole load (credentials apart, see above).
[[nodiscard]] QCoro::Task<PersonalDossier> loadPersonalDossier(QString accessToken, HttpPelarvindeApi *api,
                                                               bool withCredentials);

// A load started before the page opens (while the diver still chooses in the more sheet),
// which the page joins instead of starting its own.
class PersonalDossierLoad {
public:
    // Starts at once; without an access token the load fails with "no session".
    static std::shared_ptr<PersonalDossierLoad> start(HttpPelarvindeApi *api, Session session);

    SharedTask<PersonalDossier> future;
    // Set once the load has succeeded, before its waiters resume.
    std::optional<PersonalDossier> result;
};
