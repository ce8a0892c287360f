// Notices from the service's inbox and from push messages, with every id the shell
// routes on read off them.
#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "api/records/noticerecords.h"
#include "data/jsonparse.h"
#include "fuzzsupport.h"

namespace {

void readIds(const AppNotification &n) {
    (void)n.groupId();
    (void)n.validationId();
    (void)n.momentId();
    (void)n.tripId();
    (void)n.linkId();
    (void)n.diveId();
    (void)n.memberUserId();
    (void)n.adoptId();
    (void)n.avatarMediaId();
    (void)n.tripName();
    (void)n.disclosureId();
    (void)n.peerName();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzing::application();
    const QByteArray bytes = fuzzing::bytes(data, size);
    Json value;
    if (parseJsonText(bytes, value)) {
        const Json list = value.is_array() ? value : Json::array({value});
        for (const Json &item : list) {
            try {
                readIds(AppNotification::fromJson(item));
            } catch (const JsonReadError &) {
            }
        }
    }
    // A push message's data: "key=value" lines.
    QMap<QString, QString> push;
    for (const QByteArray &line : bytes.split('\n')) {
        const qsizetype at = line.indexOf('=');
        if (at > 0) push.insert(QString::fromUtf8(line.left(at)), QString::fromUtf8(line.mid(at + 1)));
    }
    readIds(AppNotification::fromPushData(push));
    return 0;
}
