#include "platform/pushstreams.h"

namespace platform {

PushStreams &PushStreams::instance() {
    static PushStreams streams;
    return streams;
}

QCoro::Task<> registerPushToken(QString accessToken) {
    Q_UNUSED(accessToken);
    co_return;
}

} // namespace platform
