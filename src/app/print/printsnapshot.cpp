/*
 * Turns the service's JSON into the typed tree the page designs read. fromJson wraps the root in a
 * SnapFields, and the list readers wrap each object element in one of its own, with a path such as
 * "dives[2].cylinders[0]", so that a failure deep down names its place. The reader called for a
 * key decides what a wrong kind does: some throw, some log, and some pass over the value. The
 * finished views hold their own values, while SnapFields only refers to the JSON, which must
 * therefore outlive the reading.
 */
#include "print/printsnapshot.h"

#include "api/json/jsonfull.h"
#include "api/records/apiexception.h"
#include "l10n/uicopy.h"
#include "print/printtexts.h"

#include <QLoggingCategory>
#include <QSet>
#include <limits>

Q_LOGGING_CATEGORY(lcPrintSnapshot, "pelarvinde.print.snapshot")

namespace {

// One object of the snapshot, read with the path that names it in a failure.
class SnapFields {
public:
    SnapFields(const Json &object, QString path)
        : m_object(object)
        , m_path(std::move(path)) {}

    // The root has an empty path, so its keys stand without a leading dot: "locale", but
    // "diver.units".
    QString pathOf(const char *key) const {
        const QString k = QString::fromLatin1(key);
        return m_path.isEmpty() ? k : m_path + QLatin1Char('.') + k;
    }

    // Being noreturn, it lets the readers use the value right after their check without another
    // branch.
    [[noreturn]] void fail(const char *key) const {
        throw ApiException(l10n::t("errPrintSnapshotField", {{QStringLiteral("field"), pathOf(key)}}));
    }

    // Absent and null alike give nullptr.
    const Json *find(const char *key) const {
        const auto it = m_object.find(key);
        if (it == m_object.end() || it->is_null()) return nullptr;
        return &*it;
    }

    // An empty optional means absent or null; a value of another kind throws, so callers never
    // mistake one for the other.
    std::optional<QString> text(const char *key) const {
        const Json *v = find(key);
        if (!v) return std::nullopt;
        if (!v->is_string()) fail(key);
        return QString::fromStdString(v->get<std::string>());
    }
    // The fallback stands in for an absent or null value only: an empty string is kept, and a
    // wrong kind still throws.
    QString textOr(const char *key, const QString &fallback) const { return text(key).value_or(fallback); }

    // Only numbers written without a fraction part: 12.0 is no integer.
    std::optional<qint64> integer(const char *key) const {
        const Json *v = find(key);
        if (!v) return std::nullopt;
        // Tested before the signed case, because is_number_integer accepts unsigned values too.
        // Above 9223372036854775807 there is no qint64 for the value, so it fails instead of
        // turning negative.
        if (v->is_number_unsigned()) {
            const auto u = v->get<std::uint64_t>();
            if (u > std::uint64_t(std::numeric_limits<qint64>::max())) fail(key);
            return qint64(u);
        }
        if (!v->is_number_integer()) fail(key);
        return v->get<qint64>();
    }
    // Whole numbers are accepted as well: 12 is read as 12.0.
    std::optional<double> number(const char *key) const {
        const Json *v = find(key);
        if (!v) return std::nullopt;
        if (!v->is_number()) fail(key);
        return v->get<double>();
    }
    std::optional<bool> flag(const char *key) const {
        const Json *v = find(key);
        if (!v) return std::nullopt;
        if (!v->is_boolean()) fail(key);
        return v->get<bool>();
    }

    // A key the designs never print: a wrong kind is logged and the job goes on.
    enum class Kind { text, integer, number, boolean };
    // Shares the rules of the throwing readers but stores nothing, so a key moved from here into a
    // view needs its throwing reader instead.
    void tested(const char *key, Kind kind) const {
        const Json *v = find(key);
        if (!v) return;
        bool ok = false;
        switch (kind) {
        case Kind::text: ok = v->is_string(); break;
        case Kind::integer: ok = v->is_number_integer() || v->is_number_unsigned(); break;
        case Kind::number: ok = v->is_number(); break;
        case Kind::boolean: ok = v->is_boolean(); break;
        }
        if (!ok) qCWarning(lcPrintSnapshot) << "ignoring a value of the wrong kind at" << pathOf(key);
    }
    // Looks at the value itself only, not at the kinds of its elements.
    void testedList(const char *key) const {
        const Json *v = find(key);
        if (v && !v->is_array()) qCWarning(lcPrintSnapshot) << "ignoring a value of the wrong kind at" << pathOf(key);
    }

    // Anything but a list gives no objects; elements that are no objects are skipped.
    template <typename T, typename Reader>
    QList<T> objects(const char *key, Reader read) const {
        QList<T> out;
        const Json *v = find(key);
        if (!v || !v->is_array()) return out;
        int index = 0;
        for (const Json &element : *v) {
            // The index goes up for skipped elements too, so the path gives the position in the
            // JSON and not the one in the returned list.
            const QString at = pathOf(key) + QStringLiteral("[%1]").arg(index++);
            if (element.is_object()) out.append(read(SnapFields(element, at)));
        }
        return out;
    }

    // The value must be a list or nothing; elements of another kind are skipped.
    QList<qint64> integers(const char *key) const {
        QList<qint64> out;
        const Json *v = find(key);
        if (!v) return out;
        // Stricter than objects(), which takes a value that is no list for an empty one.
        if (!v->is_array()) fail(key);
        for (const Json &element : *v) {
            if (element.is_number_integer()) out.append(element.get<qint64>());
            else if (element.is_number_unsigned() &&
                     element.get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<qint64>::max()))
                out.append(qint64(element.get<std::uint64_t>()));
        }
        return out;
    }

    // A text that parses as an ISO 8601 moment; anything else gives none.
    std::optional<QDateTime> date(const char *key) const {
        const Json *v = find(key);
        // Unlike text(), a value of another kind gives no date here instead of a failure.
        if (!v || !v->is_string()) return std::nullopt;
        const QString text = QString::fromStdString(v->get<std::string>()).trimmed();
        if (text.isEmpty()) return std::nullopt;
        // The form with milliseconds is tried first, the plain one after it.
        QDateTime at = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (!at.isValid()) at = QDateTime::fromString(text, Qt::ISODate);
        if (!at.isValid()) return std::nullopt;
        // "2024-05-01T10:00:00+02:00" becomes 08:00 UTC. A text without an offset stays local
        // time.
        if (at.timeSpec() == Qt::OffsetFromUTC) at = at.toUTC();
        return at;
    }

    // A required text id.
    void requireId(const char *key) const {
        // Checks presence and kind only; an empty string passes.
        const Json *v = find(key);
        if (!v || !v->is_string()) fail(key);
    }

private:
    // A reference, not a copy: the object has to live as long as these fields.
    const Json &m_object;
    QString m_path;
};

using SnapKind = SnapFields::Kind;

PrintPhotoRefView readPhoto(const SnapFields &f) {
    f.requireId("media_id");
    f.tested("variant", SnapKind::text);
    // The optional can be dereferenced unchecked only because requireId has already thrown for a
    // missing or wrong value.
    return {*f.text("media_id")};
}

PrintSightingView readSighting(const SnapFields &f) {
    PrintSightingView s;
    s.scientificName = f.textOr("scientific_name", QString());
    s.vernacularNl = f.text("vernacular_nl");
    s.vernacularEn = f.text("vernacular_en");
    return s;
}

PrintCylinderView readCylinder(const SnapFields &f) {
    PrintCylinderView c;
    // Counted from zero; the page adds one when it numbers several cylinders.
    c.position = f.integer("position").value_or(0);
    c.sizeL = f.number("size_l");
    c.startBar = f.number("start_bar");
    c.endBar = f.number("end_bar");
    f.tested("work_pressure_bar", SnapKind::number);
    f.tested("material", SnapKind::text);
    c.o2 = f.number("o2");
    c.he = f.number("he");
    f.tested("description", SnapKind::text);
    return c;
}

PrintPartyView readParty(const SnapFields &f) {
    f.tested("role", SnapKind::text);
    return {f.textOr("name", QString()), f.flag("validated").value_or(false)};
}

PrintDiveView readDive(const SnapFields &f) {
    // The id has to be there but is not kept, since the view has no field for it.
    f.requireId("id");
    PrintDiveView d;
    d.number = f.integer("number");
    // A missing or unreadable start becomes the first moment of 1970 UTC, so the dates printed and
    // counted later are valid ones.
    d.startedAt = f.date("started_at").value_or(QDateTime::fromSecsSinceEpoch(0, Qt::UTC));
    // The view's own default serves as the fallback, which keeps that default in one place, the
    // struct.
    d.logLevel = f.textOr("log_level", d.logLevel);
    d.durationS = f.integer("duration_s");
    d.maxDepthM = f.number("max_depth_m");
    d.meanDepthM = f.number("mean_depth_m");
    f.tested("site_id", SnapKind::text);
    d.siteName = f.text("site_name");
    d.siteCountryCode = f.text("site_country_code");
    d.siteRegion = f.text("site_region");
    d.coordsPrecise = f.flag("coords_precise").value_or(false);
    d.siteLatitude = f.number("site_latitude");
    d.siteLongitude = f.number("site_longitude");
    d.rating = f.integer("rating");
    d.notes = f.text("notes");
    d.airTempC = f.number("air_temp_c");
    d.waterTempC = f.number("water_temp_c");
    f.tested("surface_temp_c", SnapKind::number);
    d.visibilityHorM = f.number("visibility_hor_m");
    f.tested("visibility_ver_m", SnapKind::number);
    f.tested("current", SnapKind::integer);
    f.tested("current_key", SnapKind::text);
    d.currentLabel = f.text("current_label");
    // These keys have no field in the view; they are listed so that a wrong kind shows up in the
    // log.
    for (const char *key : {"weather", "weather_label", "sea_state", "sea_state_label", "suit", "dive_type",
                            "category_name", "trip_name", "tissue_model"})
        f.tested(key, SnapKind::text);
    f.tested("wavesize", SnapKind::integer);
    d.operatorName = f.text("operator_name");
    d.priceAmount = f.number("price_amount");
    d.priceCurrency = f.text("price_currency");
    f.tested("repetitive", SnapKind::boolean);
    d.surfaceIntervalS = f.integer("surface_interval_s");
    d.stopTimeS = f.integer("stop_time_s");
    d.sacLMin = f.number("sac_l_min");
    d.cylinders = f.objects<PrintCylinderView>("cylinders", readCylinder);
    for (const char *key : {"weights_kg", "gear_keys", "computers"})
        f.testedList(key);
    d.party = f.objects<PrintPartyView>("party", readParty);
    d.spark = f.objects<PrintSparkPointView>("spark", [](const SnapFields &p) {
        // A point without a time or depth is kept and reads as 0.
        return PrintSparkPointView{p.integer("t").value_or(0), p.number("d").value_or(0.0)};
    });
    d.sparkEvents = f.objects<PrintSparkEventView>("spark_events", [](const SnapFields &e) {
        return PrintSparkEventView{e.integer("t").value_or(0), e.textOr("type", QString())};
    });
    d.photos = f.objects<PrintPhotoRefView>("photos", readPhoto);
    d.sightings = f.objects<PrintSightingView>("sightings", readSighting);
    f.tested("owner_is_viewer", SnapKind::boolean);
    return d;
}

PrintSiteView readSite(const SnapFields &f) {
    f.requireId("id");
    PrintSiteView s;
    s.name = f.textOr("name", QString());
    s.countryCode = f.text("country_code");
    s.countryName = f.text("country_name");
    s.region = f.text("region");
    s.waterType = f.text("water_type");
    f.tested("altitude_class", SnapKind::text);
    s.coordsPrecise = f.flag("coords_precise").value_or(false);
    s.latitude = f.number("latitude");
    s.longitude = f.number("longitude");
    s.ownPrintableDiveCount = f.integer("own_printable_dive_count").value_or(0);
    f.tested("depth_min_m", SnapKind::number);
    s.depthMaxM = f.number("depth_max_m");
    // Fails when the value is there but is no list, whereas the photos and sightings below would
    // just be empty.
    s.diveNumbers = f.integers("dive_numbers");
    s.photos = f.objects<PrintPhotoRefView>("photos", readPhoto);
    s.loggedLife = f.objects<PrintSightingView>("logged_life", readSighting);
    return s;
}

} // namespace

QString PrintPartyView::label(const QString &locale) const {
    return validated ? printSignedBy(name, locale) : name;
}

QString PrintSightingView::label(const QString &locale) const {
    // Only the one language is tried: with a Dutch locale, a sighting that has just an English
    // name prints its scientific one.
    const std::optional<QString> &vernacular = locale == QLatin1String("en") ? vernacularEn : vernacularNl;
    return vernacular ? *vernacular : scientificName;
}

PrintSnapshotView PrintSnapshotView::fromJson(const Json &json) {
    // Static because SnapFields keeps a reference; a temporary would be gone before the first
    // read.
    static const Json empty = Json::object();
    const SnapFields f(json.is_object() ? json : empty, QString());
    PrintSnapshotView v;
    const Json *diver = f.find("diver");
    // A root or diver that is no object is read as an empty one, so the defaults apply and nothing
    // throws.
    const SnapFields d(diver && diver->is_object() ? *diver : empty, QStringLiteral("diver"));
    // Read here but used further down, since the fallback name depends on the locale.
    const std::optional<QString> named = d.text("display_name");
    d.tested("units", SnapKind::text);
    d.tested("temp_scale", SnapKind::text);
    // Stats that are absent or no object leave the zeros of the struct; a wrong kind inside them
    // throws.
    if (const Json *stats = f.find("stats"); stats && stats->is_object()) {
        const SnapFields s(*stats, QStringLiteral("stats"));
        v.stats.diveCount = s.integer("dive_count").value_or(0);
        v.stats.siteCount = s.integer("site_count").value_or(0);
        v.stats.countryCount = s.integer("country_count").value_or(0);
        v.stats.totalDurationS = s.integer("total_duration_s").value_or(0);
        v.stats.maxDepthM = s.number("max_depth_m");
    }
    f.tested("job_id", SnapKind::text);
    v.templateId = f.textOr("template_id", v.templateId);
    f.tested("template_version", SnapKind::text);
    v.locale = f.textOr("locale", v.locale);
    // Without a name the cover calls the diver so in the document's language.
    v.displayName = named.value_or(UiCopy::translate(printTextLanguage(v.locale), QStringLiteral("diver")));
    v.paper = f.textOr("paper", v.paper);
    f.tested("field_mode", SnapKind::text);
    f.tested("include_shared", SnapKind::boolean);
    // An exception from any dive or site leaves this function before it returns, so no half-filled
    // snapshot reaches the designs.
    v.dives = f.objects<PrintDiveView>("dives", readDive);
    v.sites = f.objects<PrintSiteView>("sites", readSite);
    return v;
}

QStringList PrintSnapshotView::photoMediaIds() const {
    QStringList out;
    // A media id used by a dive and by its site comes out twice; callers that load each photo once
    // have to drop repeats themselves.
    for (const PrintDiveView &dive : dives)
        for (const PrintPhotoRefView &photo : dive.photos)
            out << photo.mediaId;
    for (const PrintSiteView &site : sites)
        for (const PrintPhotoRefView &photo : site.photos)
            out << photo.mediaId;
    return out;
}
