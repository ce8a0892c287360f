/*
 * Holds the kit part of the dive editor: picked equipment, suit, gear flags and dive computer.
 * Values come from a stored dive, a preview of earlier dives, the equipment lists or the diver's
 * own input, and writeDraft() turns them into the draft to save. Picking equipment also fills
 * suit, computer, flags and the first tank, but mostly where the diver has left things blank or
 * untouched. Touched, prefilled and loaded markers decide which source may overwrite which.
 * Changes are announced through changed(), which also rebuilds the chip rows.
 */
#include "features/dive_edit/sections/gear/kitsection.h"

#include "api/httppelarvindeapi.h"
#include "api/json/jsonfull.h"
#include "api/records/divedetail.h"
#include "api/records/divedraft.h"
#include "api/records/divepreview.h"
#include "data/numberformat.h"
#include "features/dive_edit/sections/gear/tankssection.h"
#include "l10n/uicopy.h"
#include "platform/detached.h"
#include "widgets/editing/normedittext.h"

#include <QVariantMap>
#include <algorithm>

namespace {

// The checklist flags an item stands for, so gearChips() can leave them out while the item is
// picked. Only a suit of type "dry" or "shorty" gives a flag; other suits give none, as do
// cylinders.
QSet<QString> kitFlagsOfItem(const EquipmentItem &item) {
    const QString category = item.category.value_or(QString());
    if (category == QLatin1String("computer") || category == QLatin1String("light") ||
        category == QLatin1String("camera"))
        return {category};
    if (category == QLatin1String("suit")) {
        if (item.suitType == QLatin1String("dry")) return {QStringLiteral("drysuit")};
        if (item.suitType == QLatin1String("shorty")) return {QStringLiteral("shorty")};
    }
    return {};
}

} // namespace

// The tanks section may be null; both places that fill a tank check for it.
DiveKitSection::DiveKitSection(DiveEditorServices services, DiveTanksSection *tanks, QObject *parent)
    : DiveEditorSection(parent)
    , m_services(std::move(services))
    , m_tanks(tanks) {
    // The chip rows are rebuilt from changed() alone after this point, so a method that alters
    // flags, items or the selection has to emit it or the rows go stale.
    connect(this, &DiveKitSection::changed, this, &DiveKitSection::refreshChipRows);
    refreshChipRows();
}

void DiveKitSection::refreshChipRows() {
    QList<QVariantMap> gear;
    for (const QVariant &chip : gearChips()) gear << chip.toMap();
    m_gearChipRows->setRows(std::move(gear));
    QList<QVariantMap> kit;
    for (const QVariant &chip : kitChips()) kit << chip.toMap();
    m_kitChipRows->setRows(std::move(kit));
}

// These texts are also the saved values and are matched exactly. A suit stored as "5mm" is not "5
// mm" and counts as one no choice names, so respelling an entry would stop matching dives already
// saved with it.
const QStringList &DiveKitSection::suitThicknesses() {
    static const QStringList choices{
        QStringLiteral("Diveskin"), QStringLiteral("0.5 mm"), QStringLiteral("1 mm"),
        QStringLiteral("1.5 mm"),   QStringLiteral("2 mm"),   QStringLiteral("3 mm"),
        QStringLiteral("5 mm"),     QStringLiteral("7 mm"),   QStringLiteral("9 mm"),
        QStringLiteral("12 mm"),    QStringLiteral("15 mm"),  QStringLiteral("17 mm"),
        QStringLiteral("18 mm"),    QStringLiteral("21 mm"),  QStringLiteral("23 mm"),
        QStringLiteral("Other…")};
    return choices;
}

// Pairs the flag key kept in m_gear and saved with the dive with the key of its label. The order
// here is the order of the chips.
const QList<QPair<QString, const char *>> &DiveKitSection::gearFlagTable() {
    static const QList<QPair<QString, const char *>> table{
        {QStringLiteral("gloves"), "gearGloves"},     {QStringLiteral("shorty"), "gearShorty"},
        {QStringLiteral("booty"), "gearBooty"},       {QStringLiteral("drysuit"), "gearDrysuit"},
        {QStringLiteral("hood"), "gearHood"},         {QStringLiteral("compass"), "gearCompass"},
        {QStringLiteral("knife"), "gearKnife"},       {QStringLiteral("camera"), "gearCamera"},
        {QStringLiteral("computer"), "gearComputer"}, {QStringLiteral("pony"), "gearPony"},
        {QStringLiteral("light"), "gearLight"},       {QStringLiteral("backuplight"), "gearBackupLight"},
        {QStringLiteral("deco"), "gearDeco"},         {QStringLiteral("gps"), "gearGps"}};
    return table;
}

void DiveKitSection::applyStored(const nlohmann::ordered_json &dive, const DiveEditorContext &context) {
    setContext(context);
    // What the diver edited on the offline copy stays; the stored values it is compared
    // against follow the service.
    const auto edited = [&context](const char *key) {
        // The keys are those addSnapshot() writes, so both places have to be renamed together.
        return context.editedKeys.contains(QLatin1String(key));
    };
    const DiveDetail d = DiveDetail::fromJson(dive);
    m_stored = true;
    // A kit the diver picked is the diver's edit, whichever copy arrives under it.
    if (!m_kitTouched) {
        m_kitItemIds = d.equipmentIds;
        m_kitSetName.reset();
        m_pendingKit.clear();
    }
    // Set even when the dive has no equipment, so that a preview arriving later does not fill in a
    // kit.
    m_kitPrefilled = true;

    const bool suitEdited = edited("wetsuit") || edited("text.suit");
    // Starts from the current choice, so a dive that stores no suit leaves it as it was.
    std::optional<QString> wetsuit = m_wetsuit;
    bool suitStored = false;
    m_storedSuit.reset();
    if (d.suit && !d.suit->isEmpty()) {
        suitStored = true;
        if (!edited("text.suit")) m_suit = *d.suit;
        // A suit outside the list clears the choice, while its text lives on in m_storedSuit for
        // writeDraft() to send back.
        wetsuit = suitThicknesses().contains(*d.suit) ? d.suit : std::nullopt;
        m_storedSuit = d.suit;
    }
    QStringList gear;
    std::optional<QString> otherGear;
    for (const auto &entry : d.gearItems) {
        if (entry.key == QLatin1String("wetsuit") && entry.value && !entry.value->isEmpty()) {
            // A listed thickness among the gear items wins over the one from the suit field, since
            // it is read later.
            if (suitThicknesses().contains(*entry.value)) wetsuit = entry.value;
            suitStored = true;
        } else if (entry.key == QLatin1String("other") && entry.value) {
            otherGear = *entry.value;
        } else if (!entry.value || *entry.value == QLatin1String("true")) {
            // A flag counts when it has no value or the value "true"; with another value, such as
            // "false", it is ignored. Duplicates are kept once.
            if (!gear.contains(entry.key)) gear << entry.key;
        }
    }
    if (!suitEdited) {
        m_wetsuit = wetsuit;
        if (suitStored) m_suitTouched = true;
    }
    // Follows the service even when the diver edited the suit. The edit then differs from it,
    // which is how writeDraft() recognises a changed suit.
    m_keptWetsuit = wetsuit;
    if (!edited("gear")) {
        m_gear = gear;
        // Stored flags belong to the dive and not to a picked item, so dropStaleKitFlags() must
        // not take them away.
        m_gearFromKit.clear();
    }
    if (otherGear && !edited("text.otherGear")) m_otherGear = *otherGear;
    if (!d.computers.isEmpty()) {
        // The editor has fields for one computer, so the first one is used.
        const auto &c = d.computers.first();
        if (c.source && !c.source->isEmpty() && !edited("text.compSource")) m_compSource = *c.source;
        if (c.vendor && !c.vendor->isEmpty() && !edited("text.compBrand")) m_compBrand = *c.vendor;
        if (c.model && !edited("text.compModel")) m_compModel = *c.model;
        if (c.serial && !edited("text.compSerial")) m_compSerial = *c.serial;
    }
    const bool gearEdited = suitEdited || edited("gear") || edited("text.otherGear");
    const bool computerEdited = edited("text.compSource") || edited("text.compBrand") ||
                                edited("text.compModel") || edited("text.compSerial");
    // Taken after the fields above are filled, as it must describe the loaded state. An edit
    // already present leaves it empty, so writeDraft() cannot mistake that edit for an untouched
    // list.
    m_loadedGear = gearEdited ? std::nullopt : std::optional<QString>(gearSignature());
    m_loadedComputer = computerEdited ? std::nullopt : std::optional<QString>(computerSignature());
    Q_EMIT changed();
}

// A text to compare the gear with its loaded state, for example "5 mm|slate|gloves,hood". Flags
// are sorted, so unticking and ticking one again, which moves it to the end of m_gear, still
// compares equal.
QString DiveKitSection::gearSignature() const {
    QStringList gear = m_gear;
    gear.sort();
    return QStringList{m_wetsuit.value_or(QString()), m_otherGear.trimmed(), gear.join(QLatin1Char(','))}
        .join(QLatin1Char('|'));
}

QString DiveKitSection::computerSignature() const {
    return QStringList{m_compSource.trimmed(), m_compBrand.trimmed(), m_compModel.trimmed(),
                       m_compSerial.trimmed()}
        .join(QLatin1Char('|'));
}

void DiveKitSection::addSnapshot(QMap<QString, QString> &snapshot) const {
    snapshot.insert(QStringLiteral("text.suit"), normEditText(m_suit));
    snapshot.insert(QStringLiteral("text.otherGear"), normEditText(m_otherGear));
    snapshot.insert(QStringLiteral("text.compSource"), normEditText(m_compSource));
    snapshot.insert(QStringLiteral("text.compBrand"), normEditText(m_compBrand));
    snapshot.insert(QStringLiteral("text.compModel"), normEditText(m_compModel));
    snapshot.insert(QStringLiteral("text.compSerial"), normEditText(m_compSerial));
    // No suit is written as the word "null", which keeps it apart from each of the listed
    // thicknesses.
    snapshot.insert(QStringLiteral("wetsuit"), m_wetsuit.value_or(QStringLiteral("null")));
    QStringList gear = m_gear;
    // Sorted so that the order of ticking does not look like an edit.
    gear.sort();
    snapshot.insert(QStringLiteral("gear"), gear.join(QLatin1Char(',')));
}

void DiveKitSection::writeDraft(DiveDraft &draft, const DiveEditorContext &context) const {
    const bool basic = context.logLevel == QLatin1String("basic");
    const bool professional = context.logLevel == QLatin1String("professional");
    // At the professional level the suit is the free text; at the other levels it is the chosen
    // thickness. The two are separate fields, so the level decides which one is saved.
    if (professional) {
        const QString suit = m_suit.trimmed();
        draft.suit = suit.isEmpty() ? std::nullopt : std::optional<QString>(suit);
    } else if (context.stored && m_stored && m_wetsuit == m_keptWetsuit) {
        // An unchanged suit stays as the service holds it: one no choice names, or none.
        draft.suit = m_storedSuit;
    } else {
        draft.suit = m_wetsuit;
    }

    draft.gearItems.clear();
    // At the basic level the list stays empty; for a stored dive it is marked untouched further
    // down.
    if (!basic) {
        const auto entry = [](const QString &key, const QString &value) {
            Json j = Json::object();
            j["key"] = json::from(key);
            j["value"] = json::from(value);
            return JsonBox(std::move(j));
        };
        if (m_wetsuit) draft.gearItems << entry(QStringLiteral("wetsuit"), *m_wetsuit);
        if (!m_otherGear.trimmed().isEmpty())
            draft.gearItems << entry(QStringLiteral("other"), m_otherGear.trimmed());
        // Written with the value "true", the form applyStored() reads back as a ticked flag.
        for (const auto &flag : m_gear)
            draft.gearItems << entry(flag, QStringLiteral("true"));
    }

    draft.computers.clear();
    const bool dropBasicLists = basic && !m_importedProfile;
    const QString model = m_compModel.trimmed();
    const QString serial = m_compSerial.trimmed();
    // A computer needs a model or a serial number. A brand or source by itself writes none, and an
    // imported profile lets the computer through even at the basic level.
    if (!dropBasicLists && !(model.isEmpty() && serial.isEmpty())) {
        Json c = Json::object();
        const QString source = m_compSource.trimmed();
        // A blank source is saved as "manual".
        c["source"] = json::from(source.isEmpty() ? QStringLiteral("manual") : source);
        const QString brand = m_compBrand.trimmed();
        // A blank brand is sent as an explicit null, whereas a blank model or serial leaves its
        // key out.
        c["vendor"] = brand.isEmpty() ? Json(nullptr) : json::from(brand);
        if (!model.isEmpty()) c["model"] = json::from(model);
        if (!serial.isEmpty()) c["serial"] = json::from(serial);
        draft.computers << JsonBox(std::move(c));
    }
    // The basic level left these lists empty above. Marking them untouched keeps that emptiness
    // from being taken for the diver removing the gear or computer of a stored dive.
    if (context.stored && basic) {
        draft.untouchedKeys.insert(QStringLiteral("gear_items"));
        if (!m_importedProfile) draft.untouchedKeys.insert(QStringLiteral("computers"));
    }
    // Opening and saving a stored dive never rewrites lists the diver left alone (a dive
    // without gear would get the default suit).
    if (context.stored && m_stored) {
        if (m_loadedGear && *m_loadedGear == gearSignature())
            draft.untouchedKeys.insert(QStringLiteral("gear_items"));
        if (m_loadedComputer && *m_loadedComputer == computerSignature())
            draft.untouchedKeys.insert(QStringLiteral("computers"));
    }

    draft.equipmentIds.reset();
    if (context.stored) {
        // For a stored dive the ids go out once the diver has touched the kit, and then even as an
        // empty list, so deselecting the last item is saved. Left unset, the kit was not changed.
        if (!basic && m_kitTouched) draft.equipmentIds = m_kitItemIds;
    } else if (!m_kitItemIds.isEmpty()) {
        draft.equipmentIds = m_kitItemIds;
    }
}

// None of the values held here is converted between units, so taking over the new context is
// enough.
void DiveKitSection::unitsChanged(const DiveEditorContext &from, const DiveEditorContext &to) {
    Q_UNUSED(from);
    setContext(to);
    Q_EMIT changed();
}

void DiveKitSection::levelChanged(const DiveEditorContext &context) {
    setContext(context);
    // A kit prefilled at the basic level has waited in m_pendingKit; leaving that level is the
    // moment it may fill the fields.
    applyPendingKit();
    Q_EMIT changed();
}

QCoro::Task<> DiveKitSection::loadLists(DiveEditorContext context) {
    setContext(context);
    co_await loadKit();
}

void DiveKitSection::copyFromPrevious(const DivePreview &preview, const DiveEditorContext &context) {
    setContext(context);
    copyPreviousKit(preview);
}

// Loads the items first and the sets second, in the same lane. Without an access token or a
// service it ends quietly and the lists stay as they are.
QCoro::Task<> DiveKitSection::loadKit() {
    const Session session = m_services.session ? m_services.session() : Session{};
    if (!session.accessToken || !m_services.api) co_return;
    auto listItems = m_services.api->listEquipment(*session.accessToken);
    QList<EquipmentItem> items;
    // Writes into a local of this coroutine, which stays alive across the await below.
    std::function<void(QList<EquipmentItem>)> takeItems = [&items](QList<EquipmentItem> found) {
        items = std::move(found);
    };
    // Without the items there is no kit to choose from.
    RunStyle unavailable{false, nullptr, [this](const QString &) {
                             m_kitUnavailable = true;
                             Q_EMIT changed();
                         }};
    const bool listed = co_await load(m_kitLane, std::move(listItems), std::move(takeItems), std::move(unavailable));
    if (!listed) co_return;
    auto listSets = m_services.api->listEquipmentSets(*session.accessToken);
    // Items and sets are handed over together, so the items appear once the request for the sets
    // has ended, well or badly. The items are captured by value for that reason.
    std::function<void(QList<EquipmentKitSet>)> takeSets = [this, items](const QList<EquipmentKitSet> &sets) {
        takeKit(items, sets);
    };
    // The sets only help: without them the items still show.
    RunStyle noSets{false, nullptr, [this, items](const QString &) { takeKit(items, {}); }};
    co_await load(m_kitLane, std::move(listSets), std::move(takeSets), std::move(noSets));
}

void DiveKitSection::takeKit(const QList<EquipmentItem> &items, const QList<EquipmentKitSet> &sets) {
    m_kitItems = items;
    m_kitSets = sets;
    // A successful load makes the kit buttons usable again after an earlier failure.
    m_kitUnavailable = false;
    Q_EMIT changed();
}

// Suggests a kit for a new, editable dive, at most once and not after the diver has touched the
// kit. The default set goes before the equipment of the last dive; with neither, nothing is
// marked, and a later preview may still fill it.
void DiveKitSection::prefillFromPreview(const DivePreview &preview) {
    const auto ctx = context();
    if (ctx.stored || ctx.readOnly || m_kitTouched || m_kitPrefilled) return;
    QList<EquipmentItem> pending;
    if (preview.defaultSet && !preview.defaultSet->equipmentIds.isEmpty()) {
        m_kitItemIds = preview.defaultSet->equipmentIds;
        m_kitSetName = preview.defaultSet->name;
        pending = preview.defaultSet->items;
    } else if (!preview.lastEquipmentIds.isEmpty()) {
        m_kitItemIds = preview.lastEquipmentIds;
        m_kitSetName = QStringLiteral("last");
        pending = preview.lastEquipment;
    } else {
        return;
    }
    m_kitPrefilled = true;
    m_pendingKit = pending;
    // Does nothing at the basic level, where the ids are already set but the fields wait for
    // levelChanged().
    applyPendingKit();
    Q_EMIT changed();
}

void DiveKitSection::applyComputerSuggestion(const DivePreview &preview) {
    // A model or serial already present means a computer is known, and mixing it with parts of the
    // suggested one would describe neither.
    if (!m_compModel.trimmed().isEmpty() || !m_compSerial.trimmed().isEmpty()) return;
    if (preview.lastComputerSource && !preview.lastComputerSource->isEmpty())
        m_compSource = *preview.lastComputerSource;
    if (preview.lastComputerVendor && !preview.lastComputerVendor->isEmpty())
        m_compBrand = *preview.lastComputerVendor;
    if (preview.lastComputerModel) m_compModel = *preview.lastComputerModel;
    if (preview.lastComputerSerial) m_compSerial = *preview.lastComputerSerial;
    Q_EMIT changed();
}

void DiveKitSection::applyPendingKit() {
    if (context().logLevel == QLatin1String("basic") || m_pendingKit.isEmpty()) return;
    // Emptied before the loop, because each item emits changed() and a later level change calls
    // this again; the same kit must not be applied twice.
    const QList<EquipmentItem> items = std::exchange(m_pendingKit, {});
    for (const auto &item : items)
        fillFromKitItem(item);
    Q_EMIT changed();
}

// Carries what an item knows into the editor's fields. Each category has its own test for what is
// still free, so values entered by the diver are kept. Deselecting the item later does not undo
// these fields; of what is set here, only the flags are taken back.
void DiveKitSection::fillFromKitItem(const EquipmentItem &item) {
    const QString category = item.category.value_or(QString());
    if (category == QLatin1String("cylinder") && m_tanks) {
        TankDraft &tank = *m_tanks->tank(0);
        DiveCylinder cylinder;
        // Size and material go together: with a size already entered, the material of another
        // cylinder would not belong to it.
        const bool sizeBlank = tank.sizeText().trimmed().isEmpty();
        if (sizeBlank) {
            cylinder.sizeL = item.cylSizeL;
            cylinder.material = item.cylMaterial;
        }
        if (tank.workText().trimmed().isEmpty()) cylinder.workPressureBar = item.cylWorkPressureBar;
        const QString o2 = tank.o2Text().trimmed();
        // Blank or "21" on air is the untouched state, so the cylinder's oxygen may replace it. A
        // tank at "32" keeps its value.
        if (tank.gas() == QLatin1String("air") && (o2.isEmpty() || o2 == QLatin1String("21")))
            cylinder.o2 = item.cylO2;
        m_tanks->fillTank(tank, cylinder);
    } else if (category == QLatin1String("suit")) {
        // Does not set m_suitTouched, so picking another suit can still replace this one, while a
        // thickness the diver chose stays.
        if (!m_suitTouched && item.suitThickness && suitThicknesses().contains(*item.suitThickness))
            m_wetsuit = item.suitThickness;
        if (item.suitType == QLatin1String("dry"))
            addKitFlag(QStringLiteral("drysuit"));
        else if (item.suitType == QLatin1String("shorty"))
            addKitFlag(QStringLiteral("shorty"));
    } else if (category == QLatin1String("computer")) {
        // Filled when model and serial are both blank, as otherwise another computer is already
        // described. The name of the item becomes the model, which is what computerFromKitLine()
        // later compares.
        if (m_compModel.trimmed().isEmpty() && m_compSerial.trimmed().isEmpty()) {
            if (m_compBrand.trimmed().isEmpty() && item.manufacturer && !item.manufacturer->isEmpty())
                m_compBrand = *item.manufacturer;
            m_compModel = item.name;
            m_compSerial = item.serial.value_or(QString());
        }
    }
    // Outside the chain above, because a computer needs both its fields and its flag.
    if (category == QLatin1String("computer") || category == QLatin1String("light") ||
        category == QLatin1String("camera"))
        addKitFlag(category);
    Q_EMIT changed();
}

void DiveKitSection::addKitFlag(const QString &key) {
    // A flag that is already ticked is not recorded as coming from the kit, so it stays when the
    // item is deselected.
    if (m_gear.contains(key)) return;
    m_gear << key;
    m_gearFromKit.insert(key);
}

// Copies the last dive's equipment on request. Unlike the prefill it counts as the diver's own
// choice, so a stored dive will save it and later previews leave it alone.
void DiveKitSection::copyPreviousKit(const DivePreview &preview) {
    if (context().logLevel != QLatin1String("basic") && !preview.lastEquipmentIds.isEmpty()) {
        m_kitItemIds = preview.lastEquipmentIds;
        m_kitTouched = true;
        m_kitSetName = QStringLiteral("last");
    }
    if (preview.lastCylinder1 && m_tanks) m_tanks->fillTank(*m_tanks->tank(0), *preview.lastCylinder1);
    if (preview.lastSuit && !preview.lastSuit->isEmpty()) {
        // The free text takes any suit, but the choice takes a listed thickness only. A last suit
        // "Semi-dry" fills the text and leaves the choice alone.
        m_suit = *preview.lastSuit;
        if (suitThicknesses().contains(*preview.lastSuit)) {
            m_wetsuit = preview.lastSuit;
            m_suitTouched = true;
        }
    }
    for (const auto &entry : preview.lastGearItems) {
        if (entry.key == QLatin1String("wetsuit")) {
            if (entry.value && suitThicknesses().contains(*entry.value)) {
                m_wetsuit = entry.value;
                m_suitTouched = true;
            }
        } else if (entry.key == QLatin1String("other")) {
            // Other gear fills a blank field and does not replace text already there.
            if (entry.value && m_otherGear.trimmed().isEmpty()) m_otherGear = *entry.value;
        } else if (!entry.value || *entry.value == QLatin1String("true")) {
            // Added without an entry in m_gearFromKit, so changing the kit afterwards does not
            // remove it.
            if (!m_gear.contains(entry.key)) m_gear << entry.key;
        }
    }
    Q_EMIT changed();
}

void DiveKitSection::setImportedProfile(bool imported) {
    // Affects what writeDraft() keeps at the basic level. The chip rows do not depend on it, so
    // changed() is not emitted.
    m_importedProfile = imported;
}

void DiveKitSection::contextChanged() {
    Q_EMIT changed();
}

// The pointer leads into m_kitItems and is valid until that list is replaced or altered. Null
// means the id is unknown, which holds for each id until the items have loaded.
const EquipmentItem *DiveKitSection::kitItem(const QString &id) const {
    for (const auto &item : m_kitItems)
        if (item.id == id) return &item;
    return nullptr;
}

// Follows the order of picking and leaves out ids without a loaded item, so the result can be
// shorter than m_kitItemIds.
QList<EquipmentItem> DiveKitSection::selectedKitItems() const {
    QList<EquipmentItem> out;
    for (const auto &id : m_kitItemIds)
        if (const auto *item = kitItem(id)) out << *item;
    return out;
}

QSet<QString> DiveKitSection::coveredKitFlags() const {
    QSet<QString> out;
    for (const auto &item : selectedKitItems())
        out.unite(kitFlagsOfItem(item));
    return out;
}

// Unticks flags that came from an item no longer picked. With a light deselected, "light" goes
// unless another picked item covers it, while a "hood" the diver ticked stays.
void DiveKitSection::dropStaleKitFlags() {
    // Without loaded items no flag would look covered, and all flags from the kit would be
    // dropped.
    if (m_kitItems.isEmpty()) return;
    const QSet<QString> covered = coveredKitFlags();
    // Loops over a copy, since the loop removes entries from the set itself.
    for (const auto &flag : QSet<QString>(m_gearFromKit)) {
        if (covered.contains(flag)) continue;
        m_gearFromKit.remove(flag);
        m_gear.removeAll(flag);
    }
}

std::optional<QString> DiveKitSection::matchingKitSetId() const {
    if (m_kitItemIds.isEmpty()) return std::nullopt;
    // Compared as sets, so order and repeats do not matter: b, a matches a set of a, b, but a
    // alone does not. The first match wins.
    const QSet<QString> selected(m_kitItemIds.begin(), m_kitItemIds.end());
    for (const auto &set : m_kitSets) {
        const QSet<QString> ids(set.equipmentIds.begin(), set.equipmentIds.end());
        if (ids == selected) return set.id;
    }
    return std::nullopt;
}

void DiveKitSection::toggleKitItem(const QString &id, bool selected) {
    m_kitTouched = true;
    if (selected) {
        const EquipmentItem *item = kitItem(id);
        if (!item) return;
        // A copy, because the pointer leads into m_kitItems, and filling the fields emits
        // changed() while the item is still in use.
        const EquipmentItem chosen = *item;
        const QString category = chosen.category.value_or(QString());
        static const QStringList single{QStringLiteral("cylinder"), QStringLiteral("suit"),
                                        QStringLiteral("computer"), QStringLiteral("bcd")};
        // A diver has one each of these, so a new pick replaces the old one. With suit A and light
        // L picked, choosing suit B leaves L, B. Ids without a loaded item have no known category
        // and stay.
        if (single.contains(category)) {
            m_kitItemIds.erase(std::remove_if(m_kitItemIds.begin(), m_kitItemIds.end(),
                                              [&](const QString &other) {
                                                  const auto *o = kitItem(other);
                                                  return o && o->category.value_or(QString()) == category;
                                              }),
                               m_kitItemIds.end());
        }
        if (!m_kitItemIds.contains(id)) m_kitItemIds << id;
        fillFromKitItem(chosen);
    } else {
        m_kitItemIds.removeAll(id);
    }
    // Runs after the ids are final and the new item has set its flags, so a suit swapped for
    // another of the same type keeps its flag.
    dropStaleKitFlags();
    Q_EMIT changed();
}

void DiveKitSection::pickKitSet(const QString &setId) {
    m_kitTouched = true;
    const EquipmentKitSet *found = nullptr;
    for (const auto &set : m_kitSets)
        if (set.id == setId) {
            found = &set;
            break;
        }
    // An id that belongs to no set clears the kit. Suit, computer and tank values filled earlier
    // remain.
    if (!found) {
        m_kitItemIds.clear();
        m_kitSetName.reset();
    } else {
        // Copied for the same reason as in toggleKitItem(): filling the fields emits changed()
        // while the set is being read.
        const EquipmentKitSet set = *found;
        m_kitItemIds = set.equipmentIds;
        m_kitSetName = set.name;
        for (const auto &item : set.items)
            fillFromKitItem(item);
    }
    dropStaleKitFlags();
    Q_EMIT changed();
}

void DiveKitSection::toggleGearFlag(const QString &key) {
    // Once the diver has toggled a flag it is the diver's, and a later change of kit no longer
    // removes it.
    m_gearFromKit.remove(key);
    if (m_gear.contains(key))
        m_gear.removeAll(key);
    else
        m_gear << key;
    Q_EMIT changed();
}

// From here on suitFromKitLine() returns nothing, even while the suit still matches the kit.
void DiveKitSection::releaseSuitLine() {
    m_suitLineReleased = true;
    Q_EMIT changed();
}

void DiveKitSection::releaseComputerLine() {
    m_computerLineReleased = true;
    Q_EMIT changed();
}

void DiveKitSection::reloadKit() {
    runDetached(loadKit(), "kit reload");
}

namespace {

// The arguments are taken by value because the coroutine outlives the call that starts it. The
// section may be destroyed while the equipment page is open, so it is held by a QPointer and
// checked before the reload.
QCoro::Task<> openEquipmentThenReload(std::function<QCoro::Task<>(QString)> open, QString openNew,
                                      QPointer<DiveKitSection> section) {
    co_await open(std::move(openNew));
    if (section) section->reloadKit();
}

} // namespace

void DiveKitSection::openEquipment(const QString &openNew) {
    if (!m_services.openEquipment || !kitButtonsEnabled()) return;
    runDetached(openEquipmentThenReload(m_services.openEquipment, openNew, QPointer<DiveKitSection>(this)),
                "equipment from the dive editor");
}

void DiveKitSection::chooseWetsuit(const QString &thickness) {
    const std::optional<QString> next =
        thickness.isEmpty() ? std::nullopt : std::optional<QString>(thickness);
    // Choosing the value already shown still counts the first time: it marks the suit as touched,
    // so a kit picked later cannot replace it.
    if (next == m_wetsuit && m_suitTouched) return;
    m_wetsuit = next;
    m_suitTouched = true;
    Q_EMIT changed();
}

namespace {
// Tells the setters whether the text really changed, so writing the same text back does not emit
// changed() again.
bool kitSetText(QString &field, const QString &text) {
    if (field == text) return false;
    field = text;
    return true;
}
} // namespace

void DiveKitSection::setOtherGearText(const QString &text) {
    if (kitSetText(m_otherGear, text)) Q_EMIT changed();
}
void DiveKitSection::setSuitText(const QString &text) {
    if (kitSetText(m_suit, text)) Q_EMIT changed();
}
void DiveKitSection::setCompBrandText(const QString &text) {
    if (kitSetText(m_compBrand, text)) Q_EMIT changed();
}
void DiveKitSection::setCompModelText(const QString &text) {
    if (kitSetText(m_compModel, text)) Q_EMIT changed();
}
void DiveKitSection::setCompSerialText(const QString &text) {
    if (kitSetText(m_compSerial, text)) Q_EMIT changed();
}

bool DiveKitSection::kitActive() const {
    const auto ctx = context();
    return ctx.logLevel != QLatin1String("basic") && !ctx.readOnly;
}

bool DiveKitSection::kitEmpty() const {
    // A retired item counts only while this dive has it picked. With just unpicked retired items
    // and no sets, there is nothing to offer.
    for (const auto &item : m_kitItems)
        if (!item.retiredAt || m_kitItemIds.contains(item.id)) return false;
    return m_kitSets.isEmpty();
}

bool DiveKitSection::kitButtonsEnabled() const {
    return !context().offline && !m_kitUnavailable;
}

QVariantList DiveKitSection::gearChips() const {
    // Flags covered by a picked item are hidden while the kit can be used, since the item already
    // says so. At the basic level or when read-only, all flags are listed.
    const QSet<QString> covered = kitActive() ? coveredKitFlags() : QSet<QString>{};
    QVariantList out;
    for (const auto &[key, copy] : gearFlagTable()) {
        if (covered.contains(key)) continue;
        out << QVariantMap{{QStringLiteral("key"), key},
                           {QStringLiteral("label"), UiCopy::t(QString::fromLatin1(copy))},
                           {QStringLiteral("selected"), m_gear.contains(key)}};
    }
    return out;
}

QString DiveKitSection::checklistTitle() const {
    const bool covered = kitActive() && !coveredKitFlags().isEmpty();
    return covered ? l10n::t("diveKitExtras") : l10n::t("checklist");
}

QVariantList DiveKitSection::kitChips() const {
    QVariantList out;
    for (const auto &item : m_kitItems) {
        const bool selected = m_kitItemIds.contains(item.id);
        // A retired item can no longer be picked, but one the dive already has stays visible so it
        // can be deselected.
        if (item.retiredAt && !selected) continue;
        out << QVariantMap{{QStringLiteral("itemId"), item.id},
                           {QStringLiteral("name"), item.name},
                           {QStringLiteral("selected"), selected}};
    }
    return out;
}

QVariantList DiveKitSection::kitSetChoices() const {
    QVariantList out;
    for (const auto &set : m_kitSets)
        out << QVariantMap{{QStringLiteral("id"), set.id}, {QStringLiteral("name"), set.name}};
    out << QVariantMap{{QStringLiteral("id"), QString()}, {QStringLiteral("name"), l10n::t("diveKitNone")}};
    return out;
}

QString DiveKitSection::kitSourceLine() const {
    if (!m_kitSetName) return {};
    // "last" is the marker set when the kit came from the previous dive; other values are shown as
    // the name of a set.
    if (*m_kitSetName == QLatin1String("last")) return l10n::t("diveKitFromLast");
    return l10n::t("diveKitFromSet", {{QStringLiteral("name"), *m_kitSetName}});
}

// With several suits in the kit, the one picked last is used.
std::optional<EquipmentItem> DiveKitSection::kitSuit() const {
    std::optional<EquipmentItem> last;
    for (const auto &item : selectedKitItems())
        if (item.category == QLatin1String("suit")) last = item;
    return last;
}

std::optional<EquipmentItem> DiveKitSection::kitComputer() const {
    std::optional<EquipmentItem> last;
    for (const auto &item : selectedKitItems())
        if (item.category == QLatin1String("computer")) last = item;
    return last;
}

QString DiveKitSection::suitFromKitLine() const {
    if (!kitActive() || m_suitLineReleased) return {};
    const auto suit = kitSuit();
    // The line claims the thickness came from the kit, so it disappears as soon as the chosen
    // thickness differs from the item's.
    if (!suit || !suit->suitThickness || m_wetsuit != suit->suitThickness) return {};
    return l10n::t("diveKitFrom",
                   {{QStringLiteral("value"), *suit->suitThickness}, {QStringLiteral("name"), suit->name}});
}

QString DiveKitSection::computerFromKitLine() const {
    if (!kitActive() || m_computerLineReleased) return {};
    const auto computer = kitComputer();
    // Compares with the name fillFromKitItem() put in the model field; editing the model ends the
    // match.
    if (!computer || m_compModel.trimmed() != computer->name) return {};
    QStringList parts;
    for (const QString &part : {m_compBrand.trimmed(), m_compModel.trimmed()})
        if (!part.isEmpty()) parts << part;
    // Brand "Abyss", model "One" and serial "42" read as "Abyss One · 42"; blank parts leave no
    // stray spaces.
    if (!m_compSerial.trimmed().isEmpty()) parts << QStringLiteral("· ") + m_compSerial.trimmed();
    return l10n::t("diveKitFrom", {{QStringLiteral("value"), parts.join(QLatin1Char(' '))},
                                   {QStringLiteral("name"), computer->name}});
}
