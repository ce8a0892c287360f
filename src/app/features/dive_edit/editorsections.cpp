#include "features/dive_edit/newdivepagestate.h"

#include "features/dive_edit/aftersaveprompts.h"
#include "features/dive_edit/buddysection.h"
#include "features/dive_edit/partysection.h"
#include "features/dive_edit/placesection.h"
#include "features/dive_edit/signingsection.h"

// One line per section, in the order the editor calls them; a section not built yet is a
// comment. Each line constructs its section with the editor as parent and adds it.
void NewDivePageState::installSections() {
    addSection(QStringLiteral("place"), new DivePlaceSection(m_services, this));
    // addSection(QStringLiteral("conditions"), new DiveConditionsSection(this));
    // addSection(QStringLiteral("tanks"), new DiveTanksSection(this));
    // addSection(QStringLiteral("kit"), new DiveKitSection(this));
    // addSection(QStringLiteral("catalog"), new DiveCatalogSection(this));
    auto *buddy = new DiveBuddySection(m_services, this);
    addSection(QStringLiteral("buddy"), buddy);
    auto *party = new DivePartySection(m_services, buddy, this);
    party->setContextSource([this] { return context(); });
    addSection(QStringLiteral("party"), party);
    // addSection(QStringLiteral("media"), new DiveMediaSection(this));
    // addSection(QStringLiteral("sightings"), new DiveSightingsSection(this));
    // addSection(QStringLiteral("profile"), new DiveProfileSection(this));
    auto *signing = new DiveSigningSection(m_services, buddy, party, this);
    signing->setContextSource([this] { return context(); });
    signing->setSaveKeepOpen([this]() { return save(true); });
    addSection(QStringLiteral("signing"), signing);
    auto *afterSave = new DiveAfterSavePrompts(m_services, buddy, party, signing, this);
    afterSave->setContextSource([this] { return context(); });
    addSection(QStringLiteral("aftersave"), afterSave);
}
