/*
 * Builds the sections of the dive editor and wires them to each other. installSections creates
 * them in dependency order, since later ones take pointers to earlier ones, and finds the ones
 * built by helpers again by name. Sections read the editor through a context function, and changes
 * travel by signals: gear hears the form, conditions and catalogue hear the place, photos and
 * sightings hear the chosen site. The profile section is joined differently: its function members
 * are replaced, so that an import can read and fill fields that other sections own.
 */
#include "features/dive_edit/editor/editormediainstall.h"
#include "features/dive_edit/editor/newdivepagestate.h"

#include "data/numberformat.h"
#include "features/dive_edit/aftersave/aftersavesection.h"
#include "features/dive_edit/profile/profilesection.h"
#include "features/dive_edit/sections/catalog/catalogsection.h"
#include "features/dive_edit/sections/conditions/conditionssection.h"
#include "features/dive_edit/sections/gear/kitsection.h"
#include "features/dive_edit/sections/gear/tankssection.h"
#include "features/dive_edit/sections/media/mediasection.h"
#include "features/dive_edit/sections/people/buddysection.h"
#include "features/dive_edit/sections/people/partysection.h"
#include "features/dive_edit/sections/place/placesection.h"
#include "features/dive_edit/sections/sightings/sightingssection.h"
#include "features/dive_edit/signing/signingsection.h"
#include "platform/detached.h"

#include <QPointer>

namespace {

// Text that is no number gives no depth at all instead of zero. With imperial units the typed feet
// become metres, so 100 gives about 30.48; otherwise the number is passed on as it is.
std::optional<double> gearDepthMetres(const QString &text, bool imperial) {
    const auto value = parseLocaleNumber(text);
    if (!value) return std::nullopt;
    return imperial ? *value * 0.3048000000012192 : *value;
}

// Conditions, tanks, kit and catalogue read the editor's context when they need it, follow
// its depths, duration and start, and take the first preview's kit.
void installGearSections(NewDivePageState *editor) {
    // The four sections below get this function and not a context value: it calls context() at
    // each use, so they see what the editor holds at that moment.
    const auto source = [editor] { return editor->context(); };
    auto *conditions = new DiveConditionsSection(editor->services(), editor);
    conditions->setContextSource(source);
    editor->addSection(QStringLiteral("conditions"), conditions);
    auto *tanks = new DiveTanksSection(editor->services(), editor);
    tanks->setContextSource(source);
    editor->addSection(QStringLiteral("tanks"), tanks);
    // The kit section takes the tanks section as an argument, so the tanks have to be built first.
    auto *kit = new DiveKitSection(editor->services(), tanks, editor);
    kit->setContextSource(source);
    editor->addSection(QStringLiteral("kit"), kit);
    auto *catalog = new DiveCatalogSection(editor->services(), editor);
    catalog->setContextSource(source);
    editor->addSection(QStringLiteral("catalog"), catalog);

    // The figures are sent anew on each change of the form, in metres and seconds whatever units
    // the diver types in. A depth that is no number, or a missing duration, goes over as nullopt.
    QObject::connect(editor, &NewDivePageState::formChanged, tanks, [editor, tanks, conditions] {
        const bool imperial = editor->imperial();
        const auto seconds = editor->durationSeconds();
        tanks->setDiveFigures(gearDepthMetres(editor->depth(), imperial),
                              gearDepthMetres(editor->meanDepth(), imperial),
                              seconds ? std::optional<qint64>(qint64(*seconds)) : std::nullopt);
        conditions->setStartedAt(Instant::fromDateTime(editor->startedAt()));
    });
    // chromeChanged comes again and again during a load, so prefillFromPreview has to stand
    // repeated calls with the same preview. The check keeps the kit from reading a preview that
    // has not arrived, and hydrate keeps the prefill from counting as the diver's edit.
    QObject::connect(editor, &NewDivePageState::chromeChanged, kit, [editor, kit] {
        if (editor->previewLoaded()) editor->hydrate([&] { kit->prefillFromPreview(editor->preview()); });
    });
}

// The temperature suggestions and the schools near the dive follow the chosen place.
void followPlace(DivePlaceSection *place, DiveConditionsSection *conditions, DiveCatalogSection *catalog) {
    // A dive without a position takes the one its temperature suggestion names.
    if (conditions)
        QObject::connect(conditions, &DiveConditionsSection::positionSuggested, place,
                         [place](double latitude, double longitude) { place->takeSuggestedPosition(latitude, longitude); });
    // The receiver is the place section itself, and the two other sections may be null: either one
    // can be absent without stopping the other from following.
    QObject::connect(place, &DivePlaceSection::positionChanged, place, [place, conditions, catalog] {
        if (conditions) {
            // The position is set before the suggestion is started, so that the lookup is made for
            // the new place and not for the one before it.
            conditions->setSitePosition(place->siteLat(), place->siteLon());
            runDetached(conditions->refreshAirTemp(), "suggesting the air temperature");
        }
        if (catalog)
            catalog->setSite(place->siteId(), place->siteLat(), place->siteLon(), place->siteCountryCode(),
                             place->siteCountry());
    });
}

// A new dive takes over the photos of the site the diver chooses and loses them when the
// choice is typed away; the photos of a save that created its site are offered to it.
void followPlaceMedia(NewDivePageState *editor, DivePlaceSection *place, DiveMediaSection *media) {
    if (!media) return;
    // A null media section has been ruled out above, which matters because it is the receiver of
    // the connections here.
    QObject::connect(place, &DivePlaceSection::siteCleared, media, &DiveMediaSection::dropSitePhotos);
    QObject::connect(place, &DivePlaceSection::storedSiteChosen, media,
                     [editor, media](const QString &siteId) {
                         // The context is read when a site is chosen, not when the signal is
                         // connected. A stored dive is left with its own photos, and a read-only
                         // editor takes none over.
                         const DiveEditorContext c = editor->context();
                         if (c.isNew && !c.readOnly)
                             runDetached(media->inheritEntityPhotos(siteId), "taking over the site's photos");
                     });
    QObject::connect(place, &DivePlaceSection::siteCreated, media,
                     [media](const QString &siteId) { media->setCreatedSiteId(siteId); });
}

// The life offered as sightings is the chosen site's: another site brings its own, and a
// choice typed away takes the old one's with it.
void followPlaceLife(NewDivePageState *editor, DivePlaceSection *place, DiveSightingsSection *sightings) {
    if (!sightings) return;
    QObject::connect(place, &DivePlaceSection::siteCleared, sightings, &DiveSightingsSection::clearLifeSuggestions);
    QObject::connect(place, &DivePlaceSection::storedSiteChosen, sightings, [editor, sightings](const QString &siteId) {
        // The old suggestions go before the load starts, so they don't stand beside the new site
        // while it runs. A read-only editor stops after the clearing.
        sightings->clearLifeSuggestions();
        if (!editor->context().readOnly)
            runDetached(sightings->prefillSiteLife(siteId, std::nullopt), "the chosen site's life");
    });
}

// An import compares with and fills the fields of the other sections through their own
// setters: the tanks, temperatures, site and computer texts, so "only empty" sees them.
void followImportFill(DiveProfileSection *profile, DivePlaceSection *place, DiveConditionsSection *conditions,
                      DiveTanksSection *tanks, DiveKitSection *kit) {
    if (!profile) return;
    // The functions built below live in the profile section and may be called when another section
    // is already gone. A QPointer turns null then, so that part is skipped instead of reaching a
    // deleted object.
    QPointer<DivePlaceSection> placeP(place);
    QPointer<DiveConditionsSection> conditionsP(conditions);
    QPointer<DiveTanksSection> tanksP(tanks);
    QPointer<DiveKitSection> kitP(kit);
    // The function set so far is copied out before the member is replaced, and the new one calls
    // the copy. Calling through the member instead would make it call itself without end. A second
    // followImportFill on the same profile would add another layer.
    const auto fields = profile->currentFields;
    profile->currentFields = [fields, placeP, conditionsP, tanksP, kitP] {
        DiveImportFields f = fields ? fields() : DiveImportFields{};
        if (conditionsP) {
            f.air = conditionsP->airText();
            f.water = conditionsP->waterText();
        }
        if (placeP) f.siteQuery = placeP->siteQuery();
        if (kitP) {
            f.compBrand = kitP->compBrandText();
            f.compModel = kitP->compModelText();
            f.compSerial = kitP->compSerialText();
        }
        if (tanksP) {
            // The list is emptied first so that its positions match the tank numbers 0 to 2,
            // whatever the inner function put there.
            f.tanks.clear();
            for (int i = 0; i < 3; ++i) {
                // The pointer is used unchecked, and tanks the diver doesn't see are read too, so
                // the tanks section must hold a draft for each of the three indexes.
                const TankDraft *t = tanksP->tank(i);
                f.tanks << DiveImportFields::Tank{t->sizeText(), t->startText(),       t->endText(),
                                                  t->workText(), t->descriptionText(), t->o2Text(),
                                                  t->gas()};
            }
        }
        return f;
    };
    // Imported tanks, computer and tissue model are sent at every level.
    QPointer<DiveProfileSection> profileP(profile);
    QObject::connect(profile, &DiveProfileSection::importFilled, profile,
                     [profileP, conditionsP, tanksP, kitP](const DiveImportFill &) {
                         // A fill without imported data behind it marks nothing. The marks are
                         // only ever set here, not taken back.
                         if (!profileP || !profileP->importedData()) return;
                         if (conditionsP) conditionsP->setImportedProfile(true);
                         if (tanksP) tanksP->setImportedProfile(true);
                         if (kitP) kitP->setImportedProfile(true);
                     });
    // Wrapped in the same way as currentFields: the earlier function runs first with the whole
    // fill, then the fields of the other sections are written.
    const auto apply = profile->applyFill;
    profile->applyFill = [apply, placeP, conditionsP, tanksP, kitP](const DiveImportFill &fill) {
        if (apply) apply(fill);
        if (conditionsP) {
            // An empty optional means that the import leaves this field alone, so what stands
            // there stays. The same holds for the site, computer and tank size below.
            if (fill.air) conditionsP->setAirText(*fill.air);
            if (fill.water) conditionsP->setWaterText(*fill.water);
        }
        if (placeP) {
            // A chosen site stays chosen: only its text follows the import.
            if (fill.siteQuery) {
                if (placeP->siteChosen())
                    placeP->setSiteQueryText(*fill.siteQuery);
                else
                    placeP->onSiteText(*fill.siteQuery);
            }
            // A position needs both halves; a latitude without a longitude is left out. An empty
            // label is passed on as no label.
            if (fill.lat && fill.lon)
                placeP->applyCoords(*fill.lat, *fill.lon, QStringLiteral("import"), std::nullopt,
                                    fill.coordsLabel.isEmpty() ? std::nullopt
                                                               : std::optional<QString>(fill.coordsLabel));
        }
        if (kitP) {
            if (fill.compBrand) kitP->setCompBrandText(*fill.compBrand);
            if (fill.compModel) kitP->setCompModelText(*fill.compModel);
            if (fill.compSerial) kitP->setCompSerialText(*fill.compSerial);
        }
        if (!tanksP) return;
        for (const DiveImportTankFill &t : fill.tanks) {
            // The index is checked before tank() is dereferenced: 0, 1 and 2 are filled, while -1
            // or 3 is skipped and the remaining tanks still follow.
            if (t.index < 0 || t.index >= 3) continue;
            TankDraft &draft = *tanksP->tank(t.index);
            // Only the size is optional. The texts and the gas are written as they come, so an
            // import has to carry the present text for a field it doesn't mean to change.
            if (t.sizeL) tanksP->setTankSize(draft, *t.sizeL);
            draft.setStartText(t.texts.start);
            draft.setEndText(t.texts.end);
            draft.setWorkText(t.texts.work);
            draft.setDescriptionText(t.texts.description);
            draft.setGas(t.texts.gas);
            draft.setO2Text(t.texts.oxygen);
        }
    };
}

// The profile viewer computes the tissue overlay with the editor's model and first tank.
void followViewerGas(DiveProfileSection *profile, DiveConditionsSection *conditions,
                     DiveTanksSection *tanks) {
    if (!profile) return;
    QPointer<DiveConditionsSection> conditionsP(conditions);
    QPointer<DiveTanksSection> tanksP(tanks);
    // Assigned outright, not wrapped like the import functions, so an earlier viewerGas is
    // dropped. It reads the sections when the viewer asks, and therefore gives the model and gas
    // of that moment.
    profile->viewerGas = [conditionsP, tanksP] {
        DiveProfileSection::ViewerGas gas;
        if (conditionsP) gas.tissueModel = conditionsP->tissueModel();
        // With no visible tank the fraction keeps the default of ViewerGas, even if the first
        // draft holds a gas.
        if (tanksP && tanksP->visibleTanks() > 0) gas.o2Fraction = tanksP->tankO2Fraction(*tanksP->tank(0));
        return gas;
    };
}

} // namespace

// One line per section, in the order the editor calls them; a section not built yet is a
// comment. Each line constructs its section with the editor as parent and adds it.
void NewDivePageState::installSections() {
    auto *place = new DivePlaceSection(m_services, this);
    place->setContextSource([this] { return context(); });
    addSection(QStringLiteral("place"), place);
    installGearSections(this); // conditions, tanks, kit, catalog
    // section() finds a section by the name it was added under, so these strings must match the
    // addSection calls. A missing section or one of another type comes out of the cast as null,
    // which followPlace accepts.
    followPlace(place, qobject_cast<DiveConditionsSection *>(section(QStringLiteral("conditions"))),
                qobject_cast<DiveCatalogSection *>(section(QStringLiteral("catalog"))));
    auto *buddy = new DiveBuddySection(m_services, this);
    addSection(QStringLiteral("buddy"), buddy);
    // Buddy comes before party, and both before signing and aftersave, because each later section
    // takes the earlier ones as constructor arguments.
    auto *party = new DivePartySection(m_services, buddy, this);
    party->setContextSource([this] { return context(); });
    addSection(QStringLiteral("party"), party);
    // This has to run before the lookups of media, sightings and profile below; without it they
    // would yield null and the wiring would be skipped without a word.
    installMediaSections(*this); // media, sightings, profile
    if (auto *media = qobject_cast<DiveMediaSection *>(section(QStringLiteral("media"))))
        connect(media, &DiveMediaSection::message, this, &NewDivePageState::setMessage);
    if (auto *profile = qobject_cast<DiveProfileSection *>(section(QStringLiteral("profile")))) {
        connect(profile, &DiveProfileSection::message, this, &NewDivePageState::setMessage);
        // Only its own text goes: a message that came since stays.
        connect(profile, &DiveProfileSection::messageWithdrawn, this, [this](const QString &text) {
            // The text is compared with the message on show. If a save message has replaced the
            // profile's own since, the withdrawal changes nothing.
            if (m_message == text) setMessage(QString());
        });
    }
    followPlaceMedia(this, place, qobject_cast<DiveMediaSection *>(section(QStringLiteral("media"))));
    followPlaceLife(this, place, qobject_cast<DiveSightingsSection *>(section(QStringLiteral("sightings"))));
    followImportFill(qobject_cast<DiveProfileSection *>(section(QStringLiteral("profile"))), place,
                     qobject_cast<DiveConditionsSection *>(section(QStringLiteral("conditions"))),
                     qobject_cast<DiveTanksSection *>(section(QStringLiteral("tanks"))),
                     qobject_cast<DiveKitSection *>(section(QStringLiteral("kit"))));
    followViewerGas(qobject_cast<DiveProfileSection *>(section(QStringLiteral("profile"))),
                    qobject_cast<DiveConditionsSection *>(section(QStringLiteral("conditions"))),
                    qobject_cast<DiveTanksSection *>(section(QStringLiteral("tanks"))));
    auto *signing = new DiveSigningSection(m_services, buddy, party, this);
    signing->setContextSource([this] { return context(); });
    // The signing section gets the save as a function, so it can start one without knowing the
    // editor's type.
    signing->setSaveKeepOpen([this]() { return save(true); });
    // A request is made for the dive's day and waits for a running save.
    const auto followSigning = [this, signing, buddy, party] {
        signing->setDiveStart(Instant::fromDateTime(startedAt()));
        signing->setSaving(saving());
        buddy->setSaving(saving());
        party->setSaving(saving());
    };
    // Both signals run the same update, which simply sends the start and the saving state again,
    // so repeated calls do no harm as long as the setters accept equal values.
    connect(this, &NewDivePageState::formChanged, signing, followSigning);
    connect(this, &NewDivePageState::chromeChanged, signing, followSigning);
    // Run once by hand, since the signals only report later changes and the sections would
    // otherwise start without the dive's day.
    followSigning();
    connect(signing, &DiveSigningSection::message, this, &NewDivePageState::setMessage);
    connect(buddy, &DiveBuddySection::message, this, &NewDivePageState::setMessage);
    if (auto *catalog = qobject_cast<DiveCatalogSection *>(section(QStringLiteral("catalog")))) {
        connect(catalog, &DiveCatalogSection::messageRequested, this, &NewDivePageState::setMessage);
        connect(catalog, &DiveCatalogSection::snackRequested, this, &NewDivePageState::showSnack);
    }
    addSection(QStringLiteral("signing"), signing);
    // Built last because it takes buddy, party and signing, which must exist by now.
    auto *afterSave = new DiveAfterSaveSection(m_services, buddy, party, signing, this);
    afterSave->setContextSource([this] { return context(); });
    connect(afterSave, &DiveAfterSaveSection::snack, this, &NewDivePageState::showSnack);
    addSection(QStringLiteral("aftersave"), afterSave);
}
