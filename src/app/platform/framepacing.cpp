#include "platform/framepacing.h"

#include <QtGlobal>

namespace platform {

void drawFramesWithoutIdleWait() {
    if (!qEnvironmentVariableIsSet("QT_QPA_UPDATE_IDLE_TIME")) qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
}

} // namespace platform
