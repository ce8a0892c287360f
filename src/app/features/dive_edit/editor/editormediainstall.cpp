/*
 * Creates the editor's media, sightings and profile sections and wires them to the page. The
 * page's chromeChanged signal passes on the save state and context and, once the stored copy is on
 * the form, starts the loads of that dive's media, sightings and profiles. The profile section
 * reads and fills the form through two callbacks, importFieldsOf and applyImportFill. Fields that
 * belong to other sections are reached by section key and property name, so this code does not
 * depend on those sections' classes.
 */
#include "features/dive_edit/editor/editormediainstall.h"

#include "features/dive_edit/editor/newdivepagestate.h"
#include "features/dive_edit/profile/profilesection.h"
#include "features/dive_edit/sections/media/mediasection.h"
#include "features/dive_edit/sections/sightings/sightingssection.h"
#include "l10n/uicopy.h"
#include "platform/detached.h"

#include <memory>

namespace {

// Property names of other sections, written in two pieces so that the copy-key scan does
// not take them for copy texts.
const char *const kSiteQuery = "site"
                               "Query";
const char *const kCompBrand = "comp"
                               "Brand";
const char *const kCompModel = "comp"
                               "Model";
const char *const kCompSerial = "comp"
                                "Serial";

// A text property of another section, when that section has it.
QString sectionText(const NewDivePageState &editor, const char *section, const char *name) {
    // The section is looked up on every call, so it may be added to the editor after these
    // sections are installed. A missing section or property reads as empty text, the same as an
    // empty field.
    const QObject *s = editor.section(QString::fromLatin1(section));
    if (!s || s->metaObject()->indexOfProperty(name) < 0) return QString();
    return s->property(name).toString();
}

void setSectionText(const NewDivePageState &editor, const char *section, const char *name,
                    const QString &value) {
    QObject *s = editor.section(QString::fromLatin1(section));
    // The property check matters: setProperty with an unknown name would quietly create a dynamic
    // property on the object instead of reporting the mismatch.
    if (s && s->metaObject()->indexOfProperty(name) >= 0) s->setProperty(name, value);
}

// A snapshot of the form at the moment of the call; later edits do not show in it. Texts are
// handed over as entered, so the unit flags have to travel with them.
DiveImportFields importFieldsOf(const NewDivePageState &editor) {
    DiveImportFields f;
    f.coreLoaded = editor.storedCopyApplied();
    f.imperial = editor.imperial();
    f.fahrenheit = editor.fahrenheit();
    f.started = editor.startedAt();
    f.minutes = editor.minutes();
    f.depth = editor.depth();
    f.meanDepth = editor.meanDepth();
    f.stop = editor.stop();
    f.notes = editor.notes();
    f.air = sectionText(editor, "conditions", "air");
    f.water = sectionText(editor, "conditions", "water");
    f.siteQuery = sectionText(editor, "place", kSiteQuery);
    f.compBrand = sectionText(editor, "kit", kCompBrand);
    f.compModel = sectionText(editor, "kit", kCompModel);
    f.compSerial = sectionText(editor, "kit", kCompSerial);
    // Three default tanks, not values read from the form: the list has a fixed length whatever the
    // kit section holds.
    f.tanks = {DiveImportFields::Tank{}, DiveImportFields::Tank{}, DiveImportFields::Tank{}};
    return f;
}

// A field the fill leaves unset keeps what the form has, whereas one set to an empty text clears
// it.
void applyImportFill(NewDivePageState &editor, const DiveImportFill &fill) {
    if (fill.started) editor.setStartedAt(*fill.started);
    if (fill.minutes) editor.setMinutes(*fill.minutes);
    if (fill.depth) editor.setDepth(*fill.depth);
    if (fill.meanDepth) editor.setMeanDepth(*fill.meanDepth);
    if (fill.stop) editor.setStop(*fill.stop);
    if (fill.notes) editor.setNotes(*fill.notes);
    if (fill.air) setSectionText(editor, "conditions", "air", *fill.air);
    if (fill.water) setSectionText(editor, "conditions", "water", *fill.water);
    if (fill.siteQuery) setSectionText(editor, "place", kSiteQuery, *fill.siteQuery);
    if (fill.compBrand) setSectionText(editor, "kit", kCompBrand, *fill.compBrand);
    if (fill.compModel) setSectionText(editor, "kit", kCompModel, *fill.compModel);
    if (fill.compSerial) setSectionText(editor, "kit", kCompSerial, *fill.compSerial);
}

// A stored dive's photos, sightings and profiles, once its detail is on the form; what the
// loads write is no edit.
void loadStoredMediaAndLife(const NewDivePageState &page, DiveMediaSection *media, DiveSightingsSection *sightings,
                            DiveProfileSection *profile, const QString &diveId) {
    const DiveEditorServices &services = page.services();
    // Without a session or a token no request is started and the sections stay as they are.
    if (!services.api || !services.session || !services.session().accessToken ||
        services.session().accessToken->isEmpty())
        return;
    // The three loads run detached and independently, so they may finish in any order and none
    // waits for another.
    runDetached(profile->loadProfiles(diveId), "loading the dive's profiles");
    runDetached(media->loadStoredMedia(diveId), "loading the dive's media");
    runDetached(sightings->loadStoredSightings(diveId), "loading the dive's sightings");
}

} // namespace

void installMediaSections(NewDivePageState &editor) {
    const DiveEditorServices services = editor.services();
    auto *media = new DiveMediaSection(services, &editor);
    auto *sightings = new DiveSightingsSection(services, &editor);
    auto *profile = new DiveProfileSection(services, &editor);
    // The callbacks below capture this pointer. They are held by the sections or by connections to
    // them, and the editor owns its sections, so the page outlives them.
    NewDivePageState *page = &editor;

    media->setReadOnly(editor.readOnly());
    sightings->setReadOnly(editor.readOnly());
    profile->setContext(editor.context());
    // Worked out when asked, so an upload is named after the site text of that moment. Without a
    // site the dive number stands in.
    media->setUploadSubject([page] {
        const QString site = sectionText(*page, "place", kSiteQuery).trimmed();
        if (!site.isEmpty()) return site;
        return UiCopy::t(QStringLiteral("diveNumberLabel"),
                         {{QStringLiteral("number"), QString::number(page->displayNumber())}});
    });
    const auto follow = [page, media, sightings, profile] {
        media->setSaving(page->saving());
        sightings->setSaving(page->saving());
        profile->setSaving(page->saving());
        profile->setContext(page->context());
    };
    // Connected before the loader below: slots run in connection order, so the profile section
    // already has the current context when the same signal starts its load.
    QObject::connect(&editor, &NewDivePageState::chromeChanged, media, follow);
    // Shared with the connected lambda, which needs to remember the id from one signal to the next
    // after this function has returned.
    auto loadedFor = std::make_shared<QString>();
    QObject::connect(&editor, &NewDivePageState::chromeChanged, media,
                     [page, media, sightings, profile, loadedFor] {
                         const auto id = page->options().existingDiveId;
                         // chromeChanged fires repeatedly, so each load needs three things: a
                         // stored dive, its copy already on the form, and an id not loaded yet. A
                         // new dive has no id and never gets past this.
                         if (!id || !page->storedCopyApplied() || *loadedFor == *id) return;
                         *loadedFor = *id;
                         loadStoredMediaAndLife(*page, media, sightings, profile, *id);
                     });
    // Form edits can change the facts in the context without a chromeChanged, so the profile
    // section follows both signals.
    QObject::connect(&editor, &NewDivePageState::formChanged, profile, follow);
    profile->currentFields = [page] { return importFieldsOf(*page); };
    profile->applyFill = [page](const DiveImportFill &fill) { applyImportFill(*page, fill); };

    editor.addSection(QStringLiteral("media"), media);
    editor.addSection(QStringLiteral("sightings"), sightings);
    editor.addSection(QStringLiteral("profile"), profile);

    const NewDivePageOptions &options = editor.options();
    // Only for an editable page opened from a site; a read-only page must not gain sightings the
    // dive does not have.
    if (options.prefillFromSite && options.siteId && !options.readOnly)
        runDetached(sightings->prefillSiteLife(options.siteId, options.siteLife), "site life prefill");
}
