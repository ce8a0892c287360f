/*
 * Gives the logbook the callbacks that open its smart trip and smart dive group dialogs, both fed
 * from one bundle of client, session function and globe.
 */
#include "shell/logbooksmartscreens.h"

#include "features/catalog/smart/smartdivegroupdialogstate.h"
#include "features/catalog/smart/smarttripdialogstate.h"
#include "root/globefocus.h"

void installLogbookSmartScreens(LogbookSmartScreens &screens, HttpPelarvindeApi *api,
                                std::function<Session()> session, GlobeFocus *globe) {
    SmartGroupingServices services;
    services.api = api;
    services.session = std::move(session);
    services.globe = globe;
    // Each callback keeps its own copy of the bundle, but the client and globe inside are raw
    // pointers and must outlive it.
    screens.openSmartTrip = [services](QList<DiveListItem> dives, QList<CatalogGroup> trips) {
        return showSmartTripDialog(services, std::move(dives), std::move(trips));
    };
    screens.openSmartDiveGroup = [services](QList<DiveListItem> dives) {
        return showSmartDiveGroupDialog(services, std::move(dives));
    };
}
