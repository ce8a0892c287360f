/*
 * Builds the sections of the dive editor and wires them to the editor and to one another. Sections
 * that need the dive get a callback that reads the editor's context on demand, while depths,
 * duration, start and place are pushed to them by signals. The order of construction matters: the
 * kit takes the tanks, the party takes the buddies, and signing and the after-save prompts take
 * what was built before them. Sections are also looked up by the name they were added under.
 */
#include "features/dive_edit/editormediainstall.h"
#include "features/dive_edit/newdivepagestate.h"

#include "data/numberformat.h"
#include "features/dive_edit/aftersaveprompts.h"
#include "features/dive_edit/buddysection.h"
#include "features/dive_edit/catalogsection.h"
#include "features/dive_edit/conditionssection.h"
#include "features/dive_edit/kitsection.h"
#include "features/dive_edit/partysection.h"
#include "features/dive_edit/placesection.h"
#include "features/dive_edit/signingsection.h"
#include "features/dive_edit/tanksection.h"
#include "platform/detached.h"

namespace {

// Gives metres whatever unit the form shows: with `imperial` set, 100 becomes about 30.48. Text
// that doesn't parse gives none, not zero, so a blank field isn't taken for a depth.
std::optional<double> gearDepthMetres(const QString &text, bool imperial) {
    const auto value = parseLocaleNumber(text);
    if (!value) return std::nullopt;
    return imperial ? *value * 0.3048000000012192 : *value;
}

// Conditions, tanks, kit and catalogue read the editor's context when they need it, follow
// its depths, duration and start, and take the first preview's kit.
void installGearSections(NewDivePageState *editor) {
    const auto source = [editor] { return editor->context(); };
    auto *conditions = new DiveConditionsSection(editor->services(), editor);
    conditions->setContextSource(source);
    editor->addSection(QStringLiteral("conditions"), conditions);
    auto *tanks = new DiveTanksSection(editor->services(), editor);
    tanks->setContextSource(source);
    editor->addSection(QStringLiteral("tanks"), tanks);
    auto *kit = new DiveKitSection(editor->services(), tanks, editor);
    kit->setContextSource(source);
    editor->addSection(QStringLiteral("kit"), kit);
    auto *catalog = new DiveCatalogSection(editor->services(), editor);
    catalog->setContextSource(source);
    editor->addSection(QStringLiteral("catalog"), catalog);

    // Figures are pushed only when formChanged fires, nothing at connection time. A missing
    // duration is passed on as none.
    QObject::connect(editor, &NewDivePageState::formChanged, tanks, [editor, tanks, conditions] {
        const bool imperial = editor->imperial();
        const auto seconds = editor->durationSeconds();
        tanks->setDiveFigures(gearDepthMetres(editor->depth(), imperial),
                              gearDepthMetres(editor->meanDepth(), imperial),
                              seconds ? std::optional<qint64>(qint64(*seconds)) : std::nullopt);
        conditions->setStartedAt(Instant::fromDateTime(editor->startedAt()));
    });
    // Runs at each chromeChanged once a preview is loaded, so the prefill can be called
    // repeatedly; keeping to the first preview is up to the kit section.
    QObject::connect(editor, &NewDivePageState::chromeChanged, kit, [editor, kit] {
        if (editor->previewLoaded()) kit->prefillFromPreview(editor->preview());
    });
}

// The temperature suggestions and the schools near the dive follow the chosen place.
void followPlace(DivePlaceSection *place, DiveConditionsSection *conditions, DiveCatalogSection *catalog) {
    QObject::connect(place, &DivePlaceSection::positionChanged, place, [place, conditions, catalog] {
        if (conditions) {
            // The refresh takes no position of its own, so the new one has to be set first.
            conditions->setSitePosition(place->siteLat(), place->siteLon());
            runDetached(conditions->refreshAirTemp(), "suggesting the air temperature");
        }
        if (catalog)
            catalog->setSite(place->siteId(), place->siteLat(), place->siteLon(), place->siteCountryCode(),
                             place->siteCountry());
    });
}

} // namespace

// One line per section, in the order the editor calls them; a section not built yet is a
// comment. Each line constructs its section with the editor as parent and adds it.
void NewDivePageState::installSections() {
    auto *place = new DivePlaceSection(m_services, this);
    addSection(QStringLiteral("place"), place);
    installGearSections(this); // conditions, tanks, kit, catalog
    // Looks the two sections up by name, so this must come after installGearSections(). A name
    // that isn't found, or has another type, arrives as null and is skipped in followPlace().
    followPlace(place, qobject_cast<DiveConditionsSection *>(section(QStringLiteral("conditions"))),
                qobject_cast<DiveCatalogSection *>(section(QStringLiteral("catalog"))));
    auto *buddy = new DiveBuddySection(m_services, this);
    addSection(QStringLiteral("buddy"), buddy);
    auto *party = new DivePartySection(m_services, buddy, this);
    party->setContextSource([this] { return context(); });
    addSection(QStringLiteral("party"), party);
    installMediaSections(*this); // media, sightings, profile
    auto *signing = new DiveSigningSection(m_services, buddy, party, this);
    signing->setContextSource([this] { return context(); });
    // Signing can save the dive through the editor's own save().
    signing->setSaveKeepOpen([this]() { return save(true); });
    addSection(QStringLiteral("signing"), signing);
    auto *afterSave = new DiveAfterSavePrompts(m_services, buddy, party, signing, this);
    afterSave->setContextSource([this] { return context(); });
    addSection(QStringLiteral("aftersave"), afterSave);
}
