#pragma once

#include <QString>

namespace platform {

// The platform name this build gives the service: the client id, the update check's platform
// and the activity report's platform. A setting of the build.
QString platformId();

} // namespace platform
