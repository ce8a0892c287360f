#include "features/dive_edit/import/readers/dumpprofile.h"

#include "api/json/jsonfull.h"
#include "data/inputlimits.h"
#include "data/jsonparse.h"
#include "features/dive_edit/profile/profilepoints.h"

#include <algorithm>
#include <cmath>

namespace {

// A wrongly typed value somewhere in the dump: the whole step gives up.
struct BadDump {};

bool parseStrict(const QByteArray &bytes, Json &out) {
    // The parser would pass over a byte-order mark; strict UTF-8 text has none.
    if (bytes.startsWith("\xEF\xBB\xBF")) return false;
    return parseJsonText(bytes, out);
}

QByteArray encode(const Json &root) {
    const std::string text = root.dump();
    return QByteArray(text.data(), qsizetype(text.size()));
}

const Json *member(const Json &object, const char *key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

// A time beyond any real dive counts as no time at all: its sample or event is skipped.
std::optional<qint64> wholeSeconds(const Json &number) {
    if (number.is_number_unsigned()) {
        if (number.get<quint64>() > quint64(kLongestDiveS)) return std::nullopt;
        return qint64(number.get<quint64>());
    }
    if (number.is_number_integer()) return withinLimit(number.get<qint64>(), kLongestDiveS);
    return wholeSecondsWithin(number.get<double>(), kLongestDiveS);
}

std::optional<double> measurement(const Json &object, const char *key) {
    const Json *v = member(object, key);
    if (!v) return std::nullopt;
    if (!v->is_number()) throw BadDump();
    return v->get<double>();
}

QList<DiveProfilePoint> readPoints(const Json &dive) {
    QList<DiveProfilePoint> points;
    const Json *samples = member(dive, "samples");
    if (!samples) return points;
    if (!samples->is_array() || samples->size() > std::size_t(kMostProfileSamples)) throw BadDump();
    points.reserve(qsizetype(samples->size()));
    for (const Json &s : *samples) {
        if (!s.is_object()) continue;
        DiveProfilePoint point;
        point.tempC = measurement(s, "temp_c");
        point.pressureBar = measurement(s, "pressure_bar");
        const Json *time = member(s, "time_s");
        const Json *depth = member(s, "depth_m");
        if (!time || !depth || !time->is_number() || !depth->is_number()) continue;
        const auto seconds = wholeSeconds(*time);
        if (!seconds || !depthWithinLimit(depth->get<double>())) continue;
        point.t = *seconds;
        point.depthM = depth->get<double>();
        points.push_back(point);
    }
    return points;
}

double roundTo2(double value) {
    return QString::number(value, 'f', 2).toDouble();
}

bool hasFullCylinder(const Json &dive) {
    const Json *cylinders = member(dive, "cylinders");
    if (!cylinders || !cylinders->is_array()) return false;
    bool found = false;
    for (const Json &c : *cylinders) {
        if (!c.is_object()) continue;
        const double start = measurement(c, "start_bar").value_or(0);
        const double end = measurement(c, "end_bar").value_or(0);
        if (start > 0 && end > 0) found = true;
    }
    return found;
}

void enrichDiveRow(Json &dive) {
    const QList<DiveProfilePoint> points = readPoints(dive);
    if (points.isEmpty()) return;
    const bool fullCylinder = hasFullCylinder(dive);
    const auto isNumber = [&](const char *key) {
        const auto it = dive.find(key);
        return it != dive.end() && it->is_number();
    };
    if (!isNumber("max_depth_m")) {
        double deepest = points.first().depthM;
        for (const auto &p : points)
            deepest = std::max(deepest, p.depthM);
        dive["max_depth_m"] = roundTo2(deepest);
    }
    if (!isNumber("duration_s")) dive["duration_s"] = points.last().t;
    if (const auto mean = meanDepthFromPoints(points); mean && !isNumber("mean_depth_m"))
        dive["mean_depth_m"] = roundTo2(*mean);
    if (const auto stop = stopTimeFromPoints(points)) dive["stop_time_s"] = *stop;
    if (fullCylinder) return;
    const auto [start, end] = tankPressureFromPoints(points);
    if (!start || !end) return;
    Json cylinder = Json::object();
    cylinder["start_bar"] = *start;
    cylinder["end_bar"] = *end;
    Json list = Json::array();
    list.push_back(std::move(cylinder));
    dive["cylinders"] = std::move(list);
}

QList<DiveProfilePoint> capped(const QList<DiveProfilePoint> &points) {
    const qsizetype n = points.size();
    if (n <= kPendingProfileMaxPoints) return points;
    const qsizetype inner = kPendingProfileMaxPoints - 2;
    QList<DiveProfilePoint> out;
    out.reserve(kPendingProfileMaxPoints);
    out.push_back(points.first());
    for (qsizetype i = 0; i < inner; ++i) {
        const double k = std::round(double(n - 2) / double(inner) * double(i));
        out.push_back(points[1 + std::clamp(qsizetype(k), qsizetype(0), n - 2)]);
    }
    out.push_back(points.last());
    return out;
}

QList<DiveProfileEvent> readEvents(const Json &dive) {
    QList<DiveProfileEvent> events;
    const Json *list = member(dive, "events");
    if (!list) return events;
    if (!list->is_array()) throw BadDump();
    for (const Json &e : *list) {
        if (!e.is_object()) continue;
        const Json *time = member(e, "time_s");
        const auto seconds = time && time->is_number() ? wholeSeconds(*time) : std::nullopt;
        if (!seconds) continue;
        DiveProfileEvent event;
        event.t = *seconds;
        if (const Json *type = member(e, "type")) {
            if (!type->is_string()) throw BadDump();
            event.type = json::text(*type);
        }
        if (const Json *name = member(e, "name")) {
            if (!name->is_string()) throw BadDump();
            event.name = json::text(*name);
        }
        events.push_back(event);
    }
    return events;
}

} // namespace

namespace {

QByteArray enrichParsed(const QByteArray &bytes, Json &root) {
    const auto dives = root.find("dives");
    if (dives == root.end() || !dives->is_array()) return bytes;
    try {
        for (Json &dive : *dives)
            if (dive.is_object()) enrichDiveRow(dive);
    } catch (const BadDump &) {
        return bytes;
    }
    return encode(root);
}

} // namespace

QByteArray enrichLibdcDump(const QByteArray &bytes) {
    Json root;
    if (!parseStrict(bytes, root) || !root.is_object()) return bytes;
    return enrichParsed(bytes, root);
}

std::optional<QByteArray> enrichIfLibdcDump(const QByteArray &bytes) {
    Json root;
    if (!parseStrict(bytes, root) || !root.is_object()) return std::nullopt;
    const Json *format = member(root, "format");
    if (!format || !format->is_string() || format->get_ref<const std::string &>() != "pelarvinde.libdc/1")
        return std::nullopt;
    return enrichParsed(bytes, root);
}

std::optional<DiveProfile> profileFromLibdcDump(const QByteArray &bytes, qint64 index,
                                                const std::optional<QString> &label) {
    Json root;
    if (!parseStrict(bytes, root) || !root.is_object()) return std::nullopt;
    const auto dives = root.find("dives");
    if (dives == root.end() || !dives->is_array()) return std::nullopt;
    if (index < 0 || quint64(index) >= dives->size()) return std::nullopt;
    const Json &dive = (*dives)[std::size_t(index)];
    if (!dive.is_object()) return std::nullopt;
    try {
        const QList<DiveProfilePoint> points = readPoints(dive);
        if (points.isEmpty()) return std::nullopt;
        DiveProfile profile;
        profile.events = readEvents(dive);
        profile.diveId = QStringLiteral("pending");
        profile.sampleCount = points.size();
        profile.points = capped(points);
        if (label) {
            profile.label = label;
        } else if (const Json *model = member(root, "model")) {
            if (!model->is_string()) throw BadDump();
            profile.label = json::text(*model);
        }
        return profile;
    } catch (const BadDump &) {
        return std::nullopt;
    }
}
