#pragma once

#include "features/dossier/personaldossier.h"
#include "features/dossier/personalservices.h"

#include <QPointer>
#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class PelarvindeAppState;

// What the dossier's screens are given: the client and the session as it is when asked.
PersonalServices personalServicesOf(QPointer<PelarvindeAppState> owner);
// Opens the personal page, joining the load the more sheet started; completes when it
// closed. The page changes neither the globe nor the logbook.
[[nodiscard]] QCoro::Task<bool> openPersonalFromShell(QPointer<PelarvindeAppState> owner,
                                                      std::shared_ptr<PersonalDossierLoad> prefetch,
                                                      std::optional<QString> scrollToSection = std::nullopt);
