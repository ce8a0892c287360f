#include "features/dive_edit/newdivepagestate.h"
#include "features/dive_edit/editormediainstall.h"

// One line per section, in the order the editor calls them; a section not built yet is a
// comment. Each line constructs its section with the editor as parent and adds it.
void NewDivePageState::installSections() {
    // addSection(QStringLiteral("place"), new DivePlaceSection(this));
    // addSection(QStringLiteral("conditions"), new DiveConditionsSection(this));
    // addSection(QStringLiteral("tanks"), new DiveTanksSection(this));
    // addSection(QStringLiteral("kit"), new DiveKitSection(this));
    // addSection(QStringLiteral("catalog"), new DiveCatalogSection(this));
    // addSection(QStringLiteral("buddy"), new DiveBuddySection(this));
    // addSection(QStringLiteral("party"), new DivePartySection(this));
    installMediaSections(*this); // "media", "sightings", "profile"
    // addSection(QStringLiteral("signing"), new DiveSigningSection(this));
    // addSection(QStringLiteral("aftersave"), new AfterSaveSection(this));
}
