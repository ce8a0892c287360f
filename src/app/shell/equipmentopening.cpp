/*
 * Bundles what the equipment page needs from the app state and opens that page with an optional
 * starting point, handing the session over as a function that is asked anew each time.
 */
#include "shell/equipmentopening.h"

#include "features/equipment/equipmentpagestate.h"
#include "root/pelarvindeappstate.h"
#include "shell/uploadretry.h"

EquipmentServices equipmentServicesOf(QPointer<PelarvindeAppState> owner) {
    EquipmentServices services;
    services.api = owner ? &owner->api() : nullptr;
    services.session = [owner] { return owner ? owner->session() : Session(); };
    services.showRetry = [](const QString &message, std::function<void()> retry, bool canRetry) {
        showUploadRetry(message, std::move(retry), canRetry);
    };
    return services;
}

QCoro::Task<> openEquipmentFromShell(QPointer<PelarvindeAppState> owner, std::optional<QString> openNew,
                                     std::optional<QString> openItemId) {
    // The owner is only weakly held and may already be gone; past this check the services carry a
    // real client pointer.
    if (!owner) co_return;
    EquipmentPageState::Options options;
    options.openNew = std::move(openNew);
    options.openItemId = std::move(openItemId);
    co_await showEquipmentSheet(equipmentServicesOf(owner), std::move(options));
}
