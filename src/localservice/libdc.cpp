/*
 * Turns the JSON text of a dive computer dump into dives with profile points, events and summary
 * figures. readDump walks each dive's samples once, collecting points while it tracks the greatest
 * depth and the area under the profile; figures the dump states itself win over those. The small
 * readers above it treat a field of the wrong kind as absent, so what is optional falls back
 * instead of failing. thinPoints stands apart and shortens a finished list of points.
 */
#include "libdc.h"

#include "dives.h"
#include "fields.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

namespace localservice {

namespace {

// A number is given as its JSON text, so a serial of 1234 reads as "1234"; a blank text counts as
// absent.
std::optional<QString> textOf(const Json &o, const char *key) {
    const auto it = o.find(key);
    if (it == o.end() || it->is_null()) return std::nullopt;
    if (it->is_string()) {
        const QString t = QString::fromStdString(it->get<std::string>()).trimmed();
        return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
    }
    if (it->is_number()) return QString::fromStdString(it->dump());
    return std::nullopt;
}

std::optional<double> numberOf(const Json &o, const char *key) {
    const auto it = o.find(key);
    if (it == o.end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
}

// A time beyond the longest dive is read like one that is no number, so that the whole
// seconds fit and a span between two of them cannot overflow.
std::optional<double> timeOf(const Json &o) {
    const auto t = numberOf(o, "time_s");
    if (!t || !(std::abs(*t) <= double(longestDiveS))) return std::nullopt;
    return t;
}

// For example 18.456 becomes 18.46.
double round2(double v) {
    return std::round(v * 100.0) / 100.0;
}

} // namespace

std::optional<Dump> readDump(const QByteArray &bytes) {
    // A dump can arrive as a text inside a request, where the request's own check does not see it.
    if (!withinJsonDepth(bytes)) return std::nullopt;
    // Parsing without exceptions: broken text yields a value that is no object, which the next
    // line turns away before it asks for the format.
    const Json root = Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (!root.is_object() || root.value("format", Json()) != "pelarvinde.libdc/1") return std::nullopt;
    Dump dump;
    dump.model = textOf(root, "model");
    dump.serial = textOf(root, "serial");
    const auto dives = root.find("dives");
    // A dump without a list of dives is still valid: it keeps its model and serial and has no
    // dives.
    if (dives == root.end() || !dives->is_array()) return dump;
    for (const Json &d : *dives) {
        // One entry that is no object refuses the whole dump, while an odd sample or event below
        // is merely skipped.
        if (!d.is_object()) return std::nullopt;
        DumpDive dive;
        dive.points = std::make_shared<Json>(Json::array());
        dive.events = std::make_shared<Json>(Json::array());
        double maxDepth = 0;
        double area = 0;
        qint64 lastT = 0;
        double lastD = 0;
        bool first = true;
        if (const auto s = d.find("samples"); s != d.end() && s->is_array()) {
            for (const Json &sample : *s) {
                if (!sample.is_object()) continue;
                const auto t = timeOf(sample);
                const auto depth = numberOf(sample, "depth_m");
                if (!t || !depth) continue;
                // Missing or null is fine, but a text in these fields refuses the whole dump.
                // contains() must come first, as reading an absent key of a const object is
                // undefined.
                for (const char *key : {"temp_c", "pressure_bar"})
                    if (sample.contains(key) && !sample[key].is_null() && !sample[key].is_number())
                        return std::nullopt;
                const qint64 time = qint64(*t);
                Json point = {{"t", time}, {"d", *depth}};
                if (const auto c = numberOf(sample, "temp_c")) point["c"] = *c;
                if (const auto p = numberOf(sample, "pressure_bar")) point["p"] = *p;
                dive.points->push_back(point);
                maxDepth = std::max(maxDepth, *depth);
                // Trapezoids between neighbouring samples: 0 m at 0 s, 10 m at 60 s and 10 m at
                // 120 s give 300 + 600 = 900, a mean of 7.5 m over 120 s. The first sample only
                // sets the start.
                if (!first) area += (lastD + *depth) / 2.0 * double(time - lastT);
                first = false;
                lastT = time;
                lastD = *depth;
            }
        }
        if (const auto e = d.find("events"); e != d.end() && e->is_array())
            for (const Json &event : *e) {
                if (!event.is_object()) continue;
                const auto t = timeOf(event);
                if (!t) continue;
                Json out = {{"t", qint64(*t)},
                            {"type", textOf(event, "type").value_or("info").toStdString()}};
                if (const auto name = textOf(event, "name")) out["name"] = name->toStdString();
                dive.events->push_back(out);
            }
        dive.maxDepthM = numberOf(d, "max_depth_m").value_or(round2(maxDepth));
        // A figure beyond any real dive is taken as the longest one the logbook keeps.
        dive.durationS =
            qint64(std::clamp(numberOf(d, "duration_s").value_or(double(lastT)), 0.0, double(longestDiveS)));
        // Without a sample later than 0 s there is nothing to divide by, and the mean is 0.
        dive.meanDepthM = numberOf(d, "mean_depth_m").value_or(lastT > 0 ? round2(area / double(lastT)) : 0);
        // Whole numbers only: 180 is kept, 180.0 leaves the value unset.
        if (const auto stop = d.find("stop_time_s"); stop != d.end() && stop->is_number_integer())
            dive.stopTimeS = stop->get<qint64>();
        // A pressure that is left out becomes 0, so 0 can also mean not known.
        if (const auto c = d.find("cylinders"); c != d.end() && c->is_array())
            for (const Json &cyl : *c)
                if (cyl.is_object())
                    dive.cylinders.append(
                        {numberOf(cyl, "start_bar").value_or(0), numberOf(cyl, "end_bar").value_or(0)});
        dive.fingerprint = textOf(d, "fingerprint");
        if (const auto start = textOf(d, "started_at")) dive.startedAt = parseInstant(*start);
        dump.dives.append(std::move(dive));
    }
    return dump;
}

Json thinPoints(const Json &points, int limit) {
    const int n = int(points.size());
    // A limit of 1 or less returns all points, as the step below would divide by zero.
    if (limit <= 1 || n <= limit) return points;
    Json out = Json::array();
    // Spreads the picks evenly by index: 10 points with a limit of 4 give 0, 3, 6 and 9. The
    // product is taken in 64 bits so that long profiles do not overflow it.
    for (int i = 0; i < limit; ++i)
        out.push_back(points[std::size_t(qint64(i) * (n - 1) / (limit - 1))]);
    return out;
}

} // namespace localservice
