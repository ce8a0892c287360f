#pragma once

#include <QString>

namespace localservice {

class Service;

// Whose surface moment this is, when the account may read it (its owner, or a viewer of
// its trip); 404 otherwise.
QString tripMomentOwner(Service &service, const QString &userId, const QString &momentId);

} // namespace localservice
