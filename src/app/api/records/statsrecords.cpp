/*
 * Turns the answer with the logbook's statistics into plain records. The small readers wrap a JSON
 * node in JsonFields and take its keys by name, and readStats puts the results together into one
 * LogbookStatsView. There are two ways in: fromJson starts from a finished tree, while
 * fromJsonText has GasSeriesReader pick the gas points out of the parser's events and hands that
 * reader to readStats. The parse therefore has to fill the reader before readStats looks at it,
 * and a failure among the points is held back until readStats gets to the gas series.
 */
#include "api/records/statsrecords.h"

#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "data/jsonparse.h"

#include <array>
#include <string>

StatsSummaryView StatsSummaryView::fromJson(const Json &json) {
    JsonFields f(json, "StatsSummaryView");
    // The values fill the struct by position, so they must follow the order of the fields in the
    // header. All four are qint64: two swapped keys would still compile and give wrong figures.
    return {f.integerOr("dive_count", 0), f.integerOr("total_duration_s", 0), f.integerOr("site_count", 0),
            f.integerOr("country_count", 0)};
}

StatsRecordView StatsRecordView::fromJson(const Json &json) {
    JsonFields f(json, "StatsRecordView");
    return {f.requiredText("dive_id"), f.requiredInstant("started_at"),
            f.text("site_name"),       f.number("value_m"),
            f.integer("value_s"),      f.number("value_c")};
}

StatsRecordsView StatsRecordsView::fromJson(const Json &json) {
    JsonFields f(json, "StatsRecordsView");
    return {f.record<StatsRecordView>("deepest"), f.record<StatsRecordView>("longest"),
            f.record<StatsRecordView>("coldest_water"), f.record<StatsRecordView>("warmest_water")};
}

StatsAggregateView StatsAggregateView::fromJson(const Json &json) {
    JsonFields f(json, "StatsAggregateView");
    // The figures are read before n, which is checked but has no field here.
    StatsAggregateView a{f.numberOr("min", 0), f.numberOr("avg", 0), f.numberOr("max", 0)};
    f.checkInteger("n");
    return a;
}

StatsAggregatesView StatsAggregatesView::fromJson(const Json &json) {
    JsonFields f(json, "StatsAggregatesView");
    return {f.record<StatsAggregateView>("depth_m"), f.record<StatsAggregateView>("duration_s"),
            f.record<StatsAggregateView>("water_temp_c"), f.record<StatsAggregateView>("sac_ml_min")};
}

StatsDepthBandView StatsDepthBandView::fromJson(const Json &json) {
    JsonFields f(json, "StatsDepthBandView");
    // A missing lower bound reads as 0, but a missing upper bound stays none, so an open-ended
    // band differs from one that ends at 0.
    return {f.numberOr("lo_m", 0), f.number("hi_m"), f.integerOr("dives", 0)};
}

StatsGasView StatsGasView::fromJson(const Json &json) {
    JsonFields f(json, "StatsGasView");
    return {f.integerOr("air", 0), f.integerOr("nitrox", 0), f.integerOr("trimix", 0),
            f.integerOr("unknown", 0)};
}

StatsSiteRankView StatsSiteRankView::fromJson(const Json &json) {
    JsonFields f(json, "StatsSiteRankView");
    StatsSiteRankView r{f.textOr("name", {}), f.integerOr("dives", 0)};
    f.checkText("site_id");
    return r;
}

StatsCountryRankView StatsCountryRankView::fromJson(const Json &json) {
    JsonFields f(json, "StatsCountryRankView");
    return {f.textOr("code", {}), f.textOr("name", {}), f.integerOr("dives", 0)};
}

StatsGasPointView StatsGasPointView::fromJson(const Json &json) {
    JsonFields f(json, "StatsGasPointView");
    // GasSeriesReader repeats the keys and types read here for its short way, so a change here has
    // to be made there too.
    StatsGasPointView p{f.requiredInstant("started_at"), f.number("sac_l_min"), f.number("air_l_min")};
    f.checkText("dive_id");
    return p;
}

namespace {

// The gas points straight from the answer's text: ten thousand dives would otherwise make
// a tree of ten thousand objects only to read four keys of each. A point whose keys
// are all of the expected types is read here; any other point is built as the four keys
// it holds and read by StatsGasPointView::fromJson, so every point reads, or fails, as it
// does from the tree.
class GasSeriesReader final : public JsonEvents {
public:
    QList<StatsGasPointView> points;
    // The first failing point's failure; no point after it is kept.
    std::optional<std::string> failure;

    bool null() override { return put({Kind::null}); }
    bool boolean(bool value) override { return put({value ? Kind::yes : Kind::no}); }
    // Kept twice: the double is what a point stores, the exact integer is what pointJson writes
    // back. 9007199254740993 would come back from the double as 9007199254740992.
    bool integer(qint64 value) override { return put({Kind::integer, double(value), value}); }
    bool unsignedInteger(quint64 value) override { return put({Kind::unsignedInteger, double(value), 0, value}); }
    bool real(double value) override { return put({Kind::real, value}); }
    bool text(std::string_view value) override {
        // Copied, since finishPoint needs the text only when the object ends.
        if (m_key == Key::startedAt && inPoint()) m_startedAt.assign(value);
        if (m_key == Key::diveId && inPoint()) m_diveId.assign(value);
        return put({Kind::text});
    }
    // The depth is compared before it goes up, so 1 means an object directly in the list: a new
    // point. Clearing the fields keeps values of the previous point out of this one. An object
    // further in leaves just its kind: in {"sac_l_min": {"x": 1}} the put comes at depth 2 and
    // counts for sac_l_min, then at depth 3 the key x and its 1 are ignored.
    bool startObject() override {
        if (m_depth == 1) {
            m_pointOpen = true;
            m_fields.fill(Field());
            m_key = Key::other;
        } else {
            put({Kind::object});
        }
        ++m_depth;
        return true;
    }
    bool key(std::string_view name) override {
        if (inPoint()) m_key = keyOf(name);
        return true;
    }
    // Back at depth 1 a point has just closed; an object inside a point goes from 3 to 2 and
    // finishes nothing.
    bool endObject() override {
        if (--m_depth == 1) {
            m_pointOpen = false;
            finishPoint();
        }
        return true;
    }
    bool startArray() override {
        if (m_depth == 0) {
            // The key once more: its last list is the one that counts.
            points.clear();
            failure.reset();
        } else {
            put({Kind::array});
        }
        ++m_depth;
        return true;
    }
    bool endArray() override {
        // Gives 0 after the outer list, which is how startArray recognises a repeat of the key.
        --m_depth;
        return true;
    }

private:
    // The first four values index m_fields, so other must stay last. A new key needs a larger
    // array, an entry in kRead and its name in both keyOf and nameOf.
    enum class Key { startedAt, sac, air, diveId, other };
    // The kinds are finer than the checks need: absent and null are alike to isNone, but pointJson
    // has to tell them apart.
    enum class Kind { absent, null, yes, no, integer, unsignedInteger, real, text, object, array };
    struct Field {
        Kind kind = Kind::absent;
        double number = 0;
        qint64 integer = 0;
        quint64 unsignedInteger = 0;
    };
    static constexpr Key kRead[] = {Key::startedAt, Key::sac, Key::air, Key::diveId};

    static Key keyOf(std::string_view name) {
        if (name == "started_at") return Key::startedAt;
        if (name == "sac_l_min") return Key::sac;
        if (name == "air_l_min") return Key::air;
        if (name == "dive_id") return Key::diveId;
        return Key::other;
    }
    static const char *nameOf(Key key) {
        switch (key) {
        case Key::startedAt: return "started_at";
        case Key::sac: return "sac_l_min";
        case Key::air: return "air_l_min";
        case Key::diveId: return "dive_id";
        case Key::other: break;
        }
        return "";
    }
    static bool isNumber(Kind kind) {
        return kind == Kind::integer || kind == Kind::unsignedInteger || kind == Kind::real;
    }
    static bool isNone(Kind kind) { return kind == Kind::absent || kind == Kind::null; }

    // Directly inside a point, not in a list or object within it.
    bool inPoint() const { return m_depth == 2 && m_pointOpen; }
    // A value of a point's key; a key written twice keeps its last value.
    bool put(Field field) {
        if (inPoint() && m_key != Key::other) m_fields[std::size_t(m_key)] = field;
        return true;
    }
    const Field &field(Key key) const { return m_fields[std::size_t(key)]; }

    // Stores the point directly if the kinds fit; otherwise fromJson decides whether it reads or
    // fails. A whole number such as 12 is taken here as 12.0, while the text "12" goes to
    // fromJson.
    void finishPoint() {
        if (failure) return;
        const Field &sac = field(Key::sac), &air = field(Key::air);
        const Kind dive = field(Key::diveId).kind;
        if (field(Key::startedAt).kind == Kind::text && (isNone(sac.kind) || isNumber(sac.kind)) &&
            (isNone(air.kind) || isNumber(air.kind)) && (isNone(dive) || dive == Kind::text)) {
            // A text that is no readable time falls through to fromJson, so the failure comes from
            // the same code as for a tree.
            if (const std::optional<Instant> at = Instant::parseIso(m_startedAt)) {
                StatsGasPointView p;
                p.startedAt = *at;
                if (isNumber(sac.kind)) p.sacLMin = sac.number;
                if (isNumber(air.kind)) p.airLMin = air.number;
                points.push_back(p);
                return;
            }
        }
        try {
            points.push_back(StatsGasPointView::fromJson(pointJson()));
        } catch (const JsonReadError &e) {
            // Kept instead of thrown out of the parse, because a repeat of the key may still
            // replace this list.
            failure = e.what();
        }
    }

    // The point as its reader sees it: the keys it reads, a list or object among them empty.
    Json pointJson() const {
        Json point = Json::object();
        for (const Key key : kRead) {
            const Field &f = field(key);
            Json value;
            switch (f.kind) {
            // The continue goes on with the next key, so a missing key stays missing, while null
            // breaks with value still at its default null and is written.
            case Kind::absent: continue;
            case Kind::null: break;
            case Kind::yes: value = true; break;
            case Kind::no: value = false; break;
            case Kind::integer: value = f.integer; break;
            case Kind::unsignedInteger: value = f.unsignedInteger; break;
            case Kind::real: value = f.number; break;
            case Kind::text: value = key == Key::startedAt ? m_startedAt : m_diveId; break;
            case Kind::object: value = Json::object(); break;
            case Kind::array: value = Json::array(); break;
            }
            point[nameOf(key)] = std::move(value);
        }
        return point;
    }

    int m_depth = 0; // levels open in the list: 1 is the list itself, 2 a point
    // Depth 2 alone does not prove a point: in [[5]] the 5 is at depth 2 as well.
    bool m_pointOpen = false;
    Key m_key = Key::other;
    std::array<Field, 4> m_fields;
    std::string m_startedAt, m_diveId;
};

// The answer as a tree, its gas points read from the text when `series` holds them.
LogbookStatsView readStats(const Json &json, GasSeriesReader *series);

} // namespace

LogbookStatsView LogbookStatsView::fromJson(const Json &json) {
    return readStats(json, nullptr);
}

LogbookStatsView LogbookStatsView::fromJsonText(const QByteArray &text) {
    GasSeriesReader series;
    const Json body = json::parse(text, "gas_series", series);
    return readStats(body, &series);
}

namespace {

LogbookStatsView readStats(const Json &json, GasSeriesReader *series) {
    JsonFields f(json, "LogbookStatsView");
    LogbookStatsView v;
    v.yearsAvailable = f.wholeNumbers("years_available");
    // A missing group becomes its default, zeros or no records, so the view is whole either way.
    v.summary = f.record<StatsSummaryView>("summary").value_or(StatsSummaryView());
    v.records = f.record<StatsRecordsView>("records").value_or(StatsRecordsView());
    v.aggregates = f.record<StatsAggregatesView>("aggregates").value_or(StatsAggregatesView());
    v.depthBands = f.records<StatsDepthBandView>("depth_bands");
    f.forEachObject("years", [&](const Json &o) {
        JsonFields year(o, "StatsYearView");
        v.years.push_back({year.integerOr("year", 0), year.integerOr("dives", 0)});
    });
    f.forEachObject("season", [&](const Json &o) {
        JsonFields month(o, "StatsSeasonView");
        v.season.push_back({month.integerOr("month", 0), month.integerOr("dives", 0)});
    });
    v.gas = f.record<StatsGasView>("gas").value_or(StatsGasView());
    v.topSites = f.records<StatsSiteRankView>("top_sites");
    v.topCountries = f.records<StatsCountryRankView>("top_countries");
    // A list under the key was read from the text; anything else is in the tree.
    if (series && f.array("gas_series")) {
        // Thrown only now, after the keys above have been read, so a failure among those is
        // reported first, as with a tree.
        if (series->failure) throw JsonReadError(*series->failure);
        v.gasSeries = std::move(series->points);
    } else {
        // Also used with a reader when the key holds no list, so that case is judged as it is from
        // a tree.
        v.gasSeries = f.records<StatsGasPointView>("gas_series");
    }
    f.checkText("period");
    return v;
}

} // namespace
