#include "buildinfo.h"

#ifndef PELARVINDE_PLATFORM_ID
#error "the build sets PELARVINDE_PLATFORM_ID"
#endif

namespace platform {

QString platformId() {
    return QStringLiteral(PELARVINDE_PLATFORM_ID);
}

} // namespace platform
