/*
 * Compares an imported dive with the texts in the dive form, works out what to write into the
 * form, and patches the JSON dump of the dives. importDiffs lists the fields where both sides hold
 * text and disagree; a set of chosen groups then steers importDraftFill, which writes those groups
 * and blank fields. profileGapFill derives values from the profile's points for blank fields, and
 * mergeImportFill joins two fills, the first one winning. The functions do not touch the form
 * itself, and the texts they produce are in the form's own units.
 */
#include "features/dive_edit/import/diveimportfill.h"

#include "api/json/jsonfull.h"
#include "data/jsonparse.h"
#include "data/numberformat.h"
#include "data/oxygenformat.h"
#include "data/units.h"
#include "features/dive_edit/profile/profilepoints.h"

#include <QStringDecoder>
#include <cmath>

namespace {

constexpr double kPsiPerBar = 14.5037738;

bool blankImportText(const QString &text) {
    return text.trimmed().isEmpty();
}

QString dateRowText(const QDateTime &value) {
    return value.toString(QStringLiteral("d MMM yyyy · HH:mm"));
}

// Adds a row only when both sides hold text and the trimmed texts differ, so filling a blank field
// never raises a question. The comparison is on formatted text: a difference that the callers'
// rounding already removed gives no row.
void checkRow(QList<DiveImportDiff> &rows, const char *group, const char *label, const QString &current,
              const QString &imported) {
    const QString a = current.trimmed();
    const QString b = imported.trimmed();
    if (a.isEmpty() || b.isEmpty() || a == b) return;
    rows << DiveImportDiff{QString::fromLatin1(group), QString::fromLatin1(label), a, b};
}

QString joinPresent(const QStringList &parts, const QString &separator) {
    QStringList kept;
    for (const QString &p : parts)
        if (!p.trimmed().isEmpty()) kept << p.trimmed();
    return kept.join(separator);
}

// Invalid UTF-8 would otherwise decode to replacement characters and still parse, so the error
// flag decides. The decoding runs when the result becomes a QString, which is why hasError() is
// read after that line. Stateless makes a sequence cut off at the end count as an error too.
std::optional<Json> parseStrictUtf8(const QByteArray &bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(bytes);
    if (decoder.hasError()) return std::nullopt;
    Json root;
    if (!parseJsonText(text.toUtf8(), root)) return std::nullopt;
    return root;
}

QByteArray encodeImportJson(const Json &json) {
    return QByteArray::fromStdString(json.dump());
}

} // namespace

// Testing lat alone covers the coordinates, because importDraftFill and mergeImportFill set lat
// and lon together. A set value counts even if its text is empty.
bool DiveImportFill::isEmpty() const {
    return !started && !minutes && !depth && !meanDepth && !stop && !air && !water && !siteQuery &&
           !compBrand && !compModel && !compSerial && !notes && !lat && tanks.isEmpty() && !importedData;
}

// The names must match the literals passed to checkRow and to the writable test in
// importDraftFill; a group spelled differently would never be matched there.
const QStringList &diveImportGroups() {
    static const QStringList groups{QStringLiteral("time"),  QStringLiteral("temp"),
                                    QStringLiteral("site"),  QStringLiteral("computer"),
                                    QStringLiteral("tanks"), QStringLiteral("notes")};
    return groups;
}

QString importDepthText(double metres, bool imperial) {
    return formatInputDecimal(imperial ? metres * kFeetPerMetre : metres, 1);
}

// Rounded to whole units: 200 bar stays 200, or becomes 200 × 14.5037738 = 2900.75, shown as 2901
// psi.
QString importPressureText(double bar, bool imperial) {
    return formatInputDecimal(imperial ? bar * kPsiPerBar : bar, 0);
}

// The division is done in floating point so that rounding has a fraction to work on: 119 s gives
// 1.98 and so 2 minutes, where an integer division would give 1.
qint64 importMinutes(qint64 seconds) {
    return qint64(std::llround(double(seconds) / 60.0));
}

// Each imported value is formatted with the same helpers and units that importDraftFill uses. If
// the two drifted apart, equal values would show up as conflicts, or the question would show a
// text other than the one written.
QList<DiveImportDiff> importDiffs(const ImportCandidate &c, const DiveImportFields &f) {
    QList<DiveImportDiff> rows;
    // Without a stored dive the form's start is no conflict, and importDraftFill then replaces it
    // without the "time" group. The text stops at minutes, so starts that differ only in seconds
    // give no row.
    if (f.coreLoaded)
        checkRow(rows, "time", "importFieldDate", dateRowText(f.started),
                 dateRowText(c.startedAt.toLocal().toDateTime()));
    if (c.durationS)
        checkRow(rows, "time", "importFieldDuration", f.minutes,
                 QString::number(importMinutes(*c.durationS)));
    if (c.maxDepthM)
        checkRow(rows, "time", "importFieldDepth", f.depth, importDepthText(*c.maxDepthM, f.imperial));
    if (c.meanDepthM)
        checkRow(rows, "time", "importFieldMeanDepth", f.meanDepth,
                 importDepthText(*c.meanDepthM, f.imperial));
    // Shorter stops would round to nothing: 29 s is 0.48 and gives 0 minutes, 30 s is 0.5 and
    // gives 1. importDraftFill applies the same limit.
    if (c.stopTimeS && *c.stopTimeS >= 30)
        checkRow(rows, "time", "importFieldStop", f.stop, QString::number(importMinutes(*c.stopTimeS)));
    if (c.airTempC)
        checkRow(rows, "temp", "importFieldAir", f.air, formatTempValue(f.fahrenheit, *c.airTempC));
    if (c.waterTempC)
        checkRow(rows, "temp", "importFieldWater", f.water, formatTempValue(f.fahrenheit, *c.waterTempC));
    checkRow(rows, "site", "importFieldSite", f.siteQuery, c.siteName.value_or(QString()));
    // Brand, model and serial are compared as one text, so they share a single row. A form holding
    // just the model differs from an import with brand and the same model, although
    // importDraftFill writes the three separately.
    checkRow(rows, "computer", "importFieldComputer",
             joinPresent({f.compBrand, f.compModel, f.compSerial}, QStringLiteral(" ")),
             joinPresent({c.computerVendor.value_or(QString()), c.computerModel.value_or(QString()),
                          c.computerSerial.value_or(QString())},
                         QStringLiteral(" ")));
    // Cylinders pair with tanks by position up to the shorter list; surplus ones are neither
    // compared here nor filled in importDraftFill. A missing pressure drops out of the text, so
    // "200" against "200 → 50" is a difference.
    for (int i = 0; i < c.cylinders.size() && i < f.tanks.size(); ++i) {
        const ImportCylinder &cyl = c.cylinders[i];
        checkRow(rows, "tanks", "importFieldTank",
                 joinPresent({f.tanks[i].start, f.tanks[i].end}, QStringLiteral(" → ")),
                 joinPresent({cyl.startBar ? importPressureText(*cyl.startBar, f.imperial) : QString(),
                              cyl.endBar ? importPressureText(*cyl.endBar, f.imperial) : QString()},
                             QStringLiteral(" → ")));
    }
    const QString notes = c.notes.value_or(QString()).trimmed();
    // Containment instead of equality: once the imported notes have been appended, importing the
    // same dive again gives no row. importDraftFill uses the same test.
    if (!notes.isEmpty() && !blankImportText(f.notes) && !f.notes.contains(notes))
        rows << DiveImportDiff{QStringLiteral("notes"), QStringLiteral("importFieldNotes"), f.notes.trimmed(),
                               notes};
    return rows;
}

// Lays the imported values over a copy of the tank first and, for onlyEmpty, puts the typed texts
// back afterwards. Values the cylinder lacks keep the tank's text. The size is not taken from the
// cylinder here; it travels in DiveImportTankFill::sizeL.
DiveImportFields::Tank tankTextsFromImport(const DiveImportFields::Tank &tank, const ImportCylinder &cyl,
                                           bool onlyEmpty, bool imperial) {
    DiveImportFields::Tank out = tank;
    if (cyl.startBar) out.start = importPressureText(*cyl.startBar, imperial);
    if (cyl.endBar) out.end = importPressureText(*cyl.endBar, imperial);
    if (cyl.workPressureBar) out.work = importPressureText(*cyl.workPressureBar, imperial);
    if (cyl.description && !cyl.description->isEmpty()) out.description = *cyl.description;
    // The share comes in tenths of a percent: 320 becomes 32 and gives nitrox, 210 becomes 21 and
    // gives air. Values from 20 up to but not including 22 count as air.
    if (cyl.o2Pm) {
        const double percent = roundO2Percent(double(*cyl.o2Pm) / 10.0);
        out.oxygen = formatO2Percent(percent);
        out.gas = percent >= 20 && percent < 22 ? QStringLiteral("air") : QStringLiteral("nitrox");
    }
    if (!onlyEmpty) return out;
    if (!blankImportText(tank.size)) out.size = tank.size;
    if (!blankImportText(tank.start)) out.start = tank.start;
    if (!blankImportText(tank.end)) out.end = tank.end;
    if (!blankImportText(tank.work)) out.work = tank.work;
    if (!blankImportText(tank.description)) out.description = tank.description;
    // Air is the default of a tank, so it cannot be told from an untouched field and gives way to
    // the import. Nitrox was set on purpose or stored, and its oxygen text has to stay with it.
    if (tank.gas == QLatin1String("nitrox")) {
        out.gas = tank.gas;
        out.oxygen = tank.oxygen;
    }
    return out;
}

DiveImportFill importDraftFill(const ImportCandidate &c, const QSet<QString> &groups,
                               const DiveImportFields &f) {
    DiveImportFill fill;
    // A blank field is writable even when its group was not chosen. This matches checkRow, which
    // leaves blank fields out of the question.
    const auto writable = [&groups](const char *group, const QString &text) {
        return groups.contains(QString::fromLatin1(group)) || blankImportText(text);
    };
    if (!f.coreLoaded || groups.contains(QStringLiteral("time")))
        fill.started = c.startedAt.toLocal().toDateTime();
    // Set whatever the groups are, so a candidate with samples or cylinders gives a fill that
    // isEmpty() does not call empty, even if no text changes.
    if (c.sampleCount > 0 || !c.cylinders.isEmpty()) fill.importedData = true;
    if (c.durationS && writable("time", f.minutes))
        fill.minutes = QString::number(importMinutes(*c.durationS));
    if (c.maxDepthM && writable("time", f.depth)) fill.depth = importDepthText(*c.maxDepthM, f.imperial);
    if (c.meanDepthM && writable("time", f.meanDepth))
        fill.meanDepth = importDepthText(*c.meanDepthM, f.imperial);
    if (c.stopTimeS && *c.stopTimeS > 29 && writable("time", f.stop))
        fill.stop = QString::number(importMinutes(*c.stopTimeS));
    const QString notes = c.notes.value_or(QString()).trimmed();
    if (!notes.isEmpty()) {
        // A set value replaces the whole field, so appending means sending the old text along.
        // Trailing white space goes first to leave exactly one blank line between: "Reef \n" and
        // "Drift" become "Reef\n\nDrift". Notes already contained leave the field unset.
        if (blankImportText(f.notes)) {
            fill.notes = notes;
        } else if (!f.notes.contains(notes)) {
            QString current = f.notes;
            while (!current.isEmpty() && current.back().isSpace())
                current.chop(1);
            fill.notes = current + QStringLiteral("\n\n") + notes;
        }
    }
    if (c.airTempC && writable("temp", f.air)) fill.air = formatTempValue(f.fahrenheit, *c.airTempC);
    if (c.waterTempC && writable("temp", f.water)) fill.water = formatTempValue(f.fahrenheit, *c.waterTempC);
    // The coordinates hang on the site name's field: typed text there protects them too unless
    // "site" was chosen. They are taken only as a pair, and also without a name, in which case the
    // label is empty.
    if (writable("site", f.siteQuery)) {
        const QString name = c.siteName.value_or(QString()).trimmed();
        if (!name.isEmpty()) fill.siteQuery = name;
        if (c.siteLat && c.siteLon) {
            fill.lat = c.siteLat;
            fill.lon = c.siteLon;
            fill.coordsLabel = name;
        }
    }
    // Each part is tested on its own, so without the "computer" group a typed model stays while a
    // blank serial is still filled.
    if (c.computerModel && !c.computerModel->isEmpty() && writable("computer", f.compModel))
        fill.compModel = c.computerModel;
    if (c.computerVendor && !c.computerVendor->isEmpty() && writable("computer", f.compBrand))
        fill.compBrand = c.computerVendor;
    if (c.computerSerial && !c.computerSerial->isEmpty() && writable("computer", f.compSerial))
        fill.compSerial = c.computerSerial;
    const bool onlyEmpty = !groups.contains(QStringLiteral("tanks"));
    for (int i = 0; i < c.cylinders.size() && i < f.tanks.size(); ++i) {
        DiveImportTankFill tank;
        tank.index = i;
        tank.texts = tankTextsFromImport(f.tanks[i], c.cylinders[i], onlyEmpty, f.imperial);
        if (c.cylinders[i].sizeL && (!onlyEmpty || blankImportText(f.tanks[i].size)))
            tank.sizeL = c.cylinders[i].sizeL;
        // Every paired tank gets an entry, even if its cylinder changes nothing; its texts then
        // simply repeat the form's.
        fill.tanks << tank;
    }
    return fill;
}

// Touches only fields that are blank in the form. The duration is the time of the last point, so
// the points must be in time order: a last point at 2730 s is 45.5 and gives 46 minutes.
DiveImportFill profileGapFill(const DiveProfile &profile, const DiveImportFields &f) {
    DiveImportFill fill;
    const auto &points = profile.points;
    if (!points.isEmpty() && blankImportText(f.minutes))
        fill.minutes = QString::number(importMinutes(points.last().t));
    if (!points.isEmpty() && blankImportText(f.depth)) {
        double deepest = 0;
        for (const DiveProfilePoint &p : points)
            deepest = std::max(deepest, p.depthM);
        fill.depth = importDepthText(deepest, f.imperial);
    }
    if (blankImportText(f.meanDepth))
        if (const auto mean = meanDepthFromPoints(points))
            fill.meanDepth = importDepthText(*mean, f.imperial);
    if (blankImportText(f.stop))
        if (const auto stop = stopTimeFromPoints(points)) fill.stop = QString::number(importMinutes(*stop));
    // Both pressures must be blank, so a typed one is never paired with a measured one. Passing
    // false for onlyEmpty overwrites nothing typed, because the cylinder carries just these
    // pressures; without an end pressure that text stays blank.
    if (!f.tanks.isEmpty() && blankImportText(f.tanks[0].start) && blankImportText(f.tanks[0].end)) {
        const auto [start, end] = tankPressureFromPoints(points);
        if (start) {
            ImportCylinder cyl;
            cyl.startBar = start;
            cyl.endBar = end;
            fill.tanks << DiveImportTankFill{0, tankTextsFromImport(f.tanks[0], cyl, false, f.imperial),
                                             std::nullopt};
        }
    }
    return fill;
}

// Values already in `into` win, so the call order sets the priority. Set is what counts: an
// optional holding an empty text still blocks the other value.
void mergeImportFill(DiveImportFill &into, const DiveImportFill &more) {
    const auto take = [](auto &a, const auto &b) {
        if (!a && b) a = b;
    };
    take(into.started, more.started);
    take(into.minutes, more.minutes);
    take(into.depth, more.depth);
    take(into.meanDepth, more.meanDepth);
    take(into.stop, more.stop);
    take(into.air, more.air);
    take(into.water, more.water);
    take(into.siteQuery, more.siteQuery);
    take(into.compBrand, more.compBrand);
    take(into.compModel, more.compModel);
    take(into.compSerial, more.compSerial);
    take(into.notes, more.notes);
    // Latitude, longitude and label move together, or a position could be mixed from two sources.
    if (!into.lat && more.lat) {
        into.lat = more.lat;
        into.lon = more.lon;
        into.coordsLabel = more.coordsLabel;
    }
    // Tanks merge whole, by index: if both fills hold tank 0, the texts and size in `into` stay
    // and nothing of the other is mixed in.
    for (const DiveImportTankFill &t : more.tanks) {
        bool present = false;
        for (const DiveImportTankFill &have : std::as_const(into.tanks))
            present = present || have.index == t.index;
        if (!present) into.tanks << t;
    }
    into.importedData = into.importedData || more.importedData;
}

// A start that is absent, null or an empty string counts as missing; any other value stays.
// Converting to UTC first gives the text its "Z": 14:30 at two hours ahead of UTC is written as
// 12:30:00Z. A readable dump is written out anew even if no dive needed a start, so its white
// space may change.
QByteArray ensureDumpStarted(const QByteArray &dump, const QDateTime &started) {
    auto root = parseStrictUtf8(dump);
    if (!root || !root->is_object() || !root->contains("dives") || !(*root)["dives"].is_array()) return dump;
    const std::string iso = started.toUTC().toString(Qt::ISODate).toStdString();
    for (Json &dive : (*root)["dives"]) {
        if (!dive.is_object()) continue;
        const auto it = dive.find("started_at");
        if (it == dive.end() || it->is_null() || (it->is_string() && it->get<std::string>().empty()))
            dive["started_at"] = iso;
    }
    return encodeImportJson(*root);
}

// Replaces the dive's whole sample list, so anything the old samples held beyond these four keys
// is gone, and a profile without points leaves an empty list. Values stay in metres and bar
// whatever units the form shows.
QByteArray rewriteDumpSamples(const QByteArray &dump, qint64 index, const DiveProfile &profile) {
    auto root = parseStrictUtf8(dump);
    if (!root || !root->is_object() || !root->contains("dives") || !(*root)["dives"].is_array()) return dump;
    Json &dives = (*root)["dives"];
    // The range is checked on the signed value, since a negative index cast to size_t would turn
    // into a huge position.
    if (index < 0 || index >= qint64(dives.size()) || !dives[size_t(index)].is_object()) return dump;
    Json samples = Json::array();
    for (const DiveProfilePoint &p : profile.points) {
        Json s = Json::object();
        s["time_s"] = p.t;
        s["depth_m"] = p.depthM;
        // Readings a point lacks are left out instead of being written as null or 0, which could
        // pass for a measurement.
        if (p.tempC) s["temp_c"] = *p.tempC;
        if (p.pressureBar) s["pressure_bar"] = *p.pressureBar;
        samples.push_back(std::move(s));
    }
    dives[size_t(index)]["samples"] = std::move(samples);
    return encodeImportJson(*root);
}

// Only the last extension is replaced: "dive.2.json" becomes "dive.2.libdc.json".
QString libdcPreviewName(const QString &fileName) {
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) return fileName;
    return fileName.left(dot) + QStringLiteral(".libdc.json");
}
