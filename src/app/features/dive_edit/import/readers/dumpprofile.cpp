/*
 * Adds summary values to a JSON dump of dives from its samples, and turns one dive of such a dump
 * into a profile. For the first, enrichChecked() validates the text without a tree of the dives,
 * then scanAndFill() writes the new values into a copy of the bytes; text the scan cannot settle
 * goes through a full tree in enrichParsed(). Both ways feed fillsOf(), so their readers must
 * agree on which samples, types and limits count. The scan checks no syntax and relies on the
 * parser having accepted the text first.
 */
#include "features/dive_edit/import/readers/dumpprofile.h"

#include "api/json/jsonfull.h"
#include "data/inputlimits.h"
#include "data/jsonparse.h"
#include "features/dive_edit/profile/profilepoints.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>
#include <vector>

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
    // Absent and null look alike to the callers. The pointer leads into the tree and lives no
    // longer than it.
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

// A time beyond any real dive counts as no time at all: its sample or event is skipped.
std::optional<qint64> wholeSeconds(const Json &number) {
    // Unsigned comes first because is_number_integer() is true for it as well, and the limit is
    // checked before the cast, which a value above the qint64 range would not survive.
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
    // A wrong type fails the dump, whereas an absent or null value is just not there.
    if (!v->is_number()) throw BadDump();
    return v->get<double>();
}

QList<DiveProfilePoint> readPoints(const Json &dive) {
    QList<DiveProfilePoint> points;
    const Json *samples = member(dive, "samples");
    if (!samples) return points;
    // The limit counts all items of the array, also those skipped below; DumpScan::points() counts
    // the same way.
    if (!samples->is_array() || samples->size() > std::size_t(kMostProfileSamples)) throw BadDump();
    points.reserve(qsizetype(samples->size()));
    for (const Json &s : *samples) {
        if (!s.is_object()) continue;
        DiveProfilePoint point;
        // Read before time and depth are looked at, so a wrongly typed temperature fails the dump
        // even in a sample that would be skipped. The scan keeps this order to reach the same
        // outcome.
        point.tempC = measurement(s, "temp_c");
        point.pressureBar = measurement(s, "pressure_bar");
        const Json *time = member(s, "time_s");
        const Json *depth = member(s, "depth_m");
        // Unlike the two above, a missing or wrongly typed time or depth costs just this sample.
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
    // Rounds through decimal text: 18.347 becomes "18.35" and then the double nearest to it.
    return QString::number(value, 'f', 2).toDouble();
}

bool hasFullCylinder(const Json &dive) {
    const Json *cylinders = member(dive, "cylinders");
    if (!cylinders || !cylinders->is_array()) return false;
    bool found = false;
    for (const Json &c : *cylinders) {
        if (!c.is_object()) continue;
        // An absent pressure counts as 0, so 200 and 50 bar make a full pair, 200 and nothing do
        // not. The loop goes on after a find, as a wrongly typed pressure in a later cylinder must
        // still fail the dump.
        const double start = measurement(c, "start_bar").value_or(0);
        const double end = measurement(c, "end_bar").value_or(0);
        if (start > 0 && end > 0) found = true;
    }
    return found;
}

// One summary value a dive gets: under a key it may already hold (the value is then
// replaced where it stands) or a new one (added after its last key).
struct Fill {
    const char *key;
    Json value;
};

// The values a dive with samples gets, in the order they are set; none for a dive without
// points. `fullCylinder` is asked only once there are points, as a wrongly typed cylinder
// of a dive without them fails nothing. Reads the dive as it came, before any is set.
template <class FullCylinder, class IsNumber>
std::vector<Fill> fillsOf(const QList<DiveProfilePoint> &points, FullCylinder fullCylinder, IsNumber isNumber) {
    std::vector<Fill> fills;
    if (points.isEmpty()) return fills;
    const bool full = fullCylinder();
    // A number already there is kept; null or text under the key is replaced. Depths of 3, 18.347
    // and 5 m give 18.35.
    if (!isNumber("max_depth_m")) {
        double deepest = points.first().depthM;
        for (const auto &p : points)
            deepest = std::max(deepest, p.depthM);
        fills.push_back({"max_depth_m", roundTo2(deepest)});
    }
    // Taken from the last point in dump order, not from the largest time.
    if (!isNumber("duration_s")) fills.push_back({"duration_s", points.last().t});
    if (const auto mean = meanDepthFromPoints(points); mean && !isNumber("mean_depth_m"))
        fills.push_back({"mean_depth_m", roundTo2(*mean)});
    // Set whether or not the dive has one, unlike the three values above.
    if (const auto stop = stopTimeFromPoints(points)) fills.push_back({"stop_time_s", *stop});
    // A dive with a full pair of pressures keeps its cylinders. Otherwise the whole list gives way
    // to one cylinder made from the points, provided both of its ends are known.
    if (full) return fills;
    const auto [start, end] = tankPressureFromPoints(points);
    if (!start || !end) return fills;
    Json cylinder = Json::object();
    cylinder["start_bar"] = *start;
    cylinder["end_bar"] = *end;
    Json list = Json::array();
    list.push_back(std::move(cylinder));
    fills.push_back({"cylinders", std::move(list)});
    return fills;
}

std::vector<Fill> diveFills(const Json &dive) {
    return fillsOf(
        readPoints(dive), [&] { return hasFullCylinder(dive); },
        [&](const char *key) {
            const auto it = dive.find(key);
            return it != dive.end() && it->is_number();
        });
}

// Where the parts of a text that has already been read as JSON lie, without reading their
// values again: a dump of hundreds of dives is filled by writing a few keys into its own
// bytes, not by writing out its whole tree anew.
class Spans {
public:
    struct Member {
        std::string_view key; // as written between its quotes
        std::size_t valueBegin;
        std::size_t valueEnd;
    };

    explicit Spans(std::string_view text)
        : m_text(text) {}

    // Gives the first position from `at` that is no JSON white space, or the size of the text.
    std::size_t blanks(std::size_t at) const {
        while (at < m_text.size() && (m_text[at] == ' ' || m_text[at] == '\n' || m_text[at] == '\r' || m_text[at] == '\t'))
            ++at;
        return at;
    }

    // From an opening quote to past the closing one.
    std::size_t string(std::size_t at) const {
        for (++at; at < m_text.size(); ++at) {
            if (m_text[at] == '\\')
                ++at;
            else if (m_text[at] == '"')
                return at + 1;
        }
        return at;
    }

    // From the first character of a value to just past its last.
    std::size_t value(std::size_t at) const {
        if (at >= m_text.size()) return at;
        const char first = m_text[at];
        if (first == '"') return string(at);
        if (first != '{' && first != '[') {
            // Numbers, true, false and null have no end mark of their own: they run to the next
            // separator, bracket or blank.
            for (; at < m_text.size(); ++at) {
                const char c = m_text[at];
                if (c == ',' || c == ']' || c == '}' || c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\0')
                    break;
            }
            return at;
        }
        // One counter serves both kinds of bracket, as accepted JSON closes them in order:
        // {"a":[1,2]} counts 1, 2, 1, 0. Strings are jumped over whole, so brackets in them do not
        // count.
        int depth = 0;
        while (at < m_text.size()) {
            const char c = m_text[at];
            if (c == '"') {
                at = string(at);
                continue;
            }
            ++at;
            if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                if (--depth == 0) return at;
            }
        }
        return at;
    }

    // The members of the object at `at`; `close` is where its closing brace stands.
    std::vector<Member> members(std::size_t at, std::size_t &close) const {
        std::vector<Member> out;
        members(at, close, out);
        return out;
    }
    void members(std::size_t at, std::size_t &close, std::vector<Member> &out) const {
        out.clear();
        at = blanks(at + 1);
        while (at < m_text.size() && m_text[at] == '"') {
            const std::size_t keyEnd = string(at);
            // keyEnd lies past the closing quote, hence the 2: for "t":5 at position 0 keyEnd is 3
            // and the key has 3 - 0 - 2 = 1 character.
            const std::string_view key = m_text.substr(at + 1, keyEnd - at - 2);
            const std::size_t begin = blanks(blanks(keyEnd) + 1);
            const std::size_t end = value(begin);
            out.push_back({key, begin, end});
            at = blanks(end);
            if (at < m_text.size() && m_text[at] == ',') at = blanks(at + 1);
        }
        close = at;
    }

    // The start of each item of the array at `at`.
    std::vector<std::size_t> items(std::size_t at) const {
        std::vector<std::size_t> out;
        at = blanks(at + 1);
        while (at < m_text.size() && m_text[at] != ']') {
            out.push_back(at);
            at = blanks(value(at));
            if (at < m_text.size() && m_text[at] == ',') at = blanks(at + 1);
        }
        return out;
    }

private:
    std::string_view m_text;
};

bool plainKeys(const std::vector<Spans::Member> &members) {
    for (const auto &m : members)
        if (m.key.find('\\') != std::string_view::npos) return false;
    return true;
}

// A number as the tree holds it: whole while it fits 64 bits, else a real.
struct Number {
    // `integer` holds negative whole numbers in `i`, `whole` the others in `u`, and `real` the
    // rest in `d`.
    enum Kind { integer, whole, real } kind = real;
    qint64 i = 0;
    quint64 u = 0;
    double d = 0;
    double value() const { return kind == integer ? double(i) : kind == whole ? double(u) : d; }
};

// A dump the scan cannot read as the tree would: it is read through the tree instead.
struct Unscanned {};

// Answers the same questions about a dive as the tree functions above, from its text. points()
// pairs with readPoints(), fullCylinder() with hasFullCylinder(), seconds() with wholeSeconds(); a
// change in one of a pair needs the same change in the other, or the outcome would depend on how a
// dump happens to be written.
class DumpScan {
public:
    explicit DumpScan(std::string_view text)
        : m_text(text)
        , m_spans(text) {}

    const Spans &spans() const { return m_spans; }

    // Accepted JSON gives each value at least one character, and that character settles its type:
    // just null begins with n.
    char first(const Spans::Member &m) const { return m_text[m.valueBegin]; }
    bool isNull(const Spans::Member &m) const { return first(m) == 'n'; }
    bool isNumber(const Spans::Member &m) const { return first(m) == '-' || (first(m) >= '0' && first(m) <= '9'); }

    Number number(const Spans::Member &m) const {
        const char *begin = m_text.data() + m.valueBegin, *end = m_text.data() + m.valueEnd;
        Number n;
        // No point or exponent means a whole number, unless it does not fit: 20 is `whole`, -3 is
        // `integer`, 1e2 is `real`, and 18446744073709551616, one above the quint64 range, falls
        // through to `real`.
        if (std::find_if(begin, end, [](char c) { return c == '.' || c == 'e' || c == 'E'; }) == end) {
            if (*begin == '-') {
                const auto [at, error] = std::from_chars(begin, end, n.i);
                if (error == std::errc() && at == end) {
                    n.kind = Number::integer;
                    return n;
                }
            } else {
                const auto [at, error] = std::from_chars(begin, end, n.u);
                if (error == std::errc() && at == end) {
                    n.kind = Number::whole;
                    return n;
                }
            }
        }
        const auto [at, error] = std::from_chars(begin, end, n.d);
        // A real out of range for double ends the scan and leaves the decision to the tree.
        if (error != std::errc() || at != end) throw Unscanned();
        return n;
    }

    // The last member under `key`, as the tree keeps the last value of a repeated key.
    static const Spans::Member *last(const std::vector<Spans::Member> &members, std::string_view key) {
        const Spans::Member *found = nullptr;
        for (const auto &m : members)
            if (m.key == key) found = &m;
        return found;
    }

    std::vector<Spans::Member> members(std::size_t at) const {
        std::size_t close = 0;
        auto out = m_spans.members(at, close);
        if (!plainKeys(out)) throw Unscanned();
        return out;
    }

    // A measurement: absent and null give none, a value of another type fails the dump.
    std::optional<double> measurement(const std::vector<Spans::Member> &members, std::string_view key) const {
        const Spans::Member *m = last(members, key);
        if (!m || isNull(*m)) return std::nullopt;
        if (!isNumber(*m)) throw BadDump();
        return number(*m).value();
    }

    std::optional<qint64> seconds(const Number &n) const {
        if (n.kind == Number::whole) {
            if (n.u > quint64(kLongestDiveS)) return std::nullopt;
            return qint64(n.u);
        }
        if (n.kind == Number::integer) return withinLimit(n.i, kLongestDiveS);
        return wholeSecondsWithin(n.d, kLongestDiveS);
    }

    QList<DiveProfilePoint> points(const std::vector<Spans::Member> &dive) const {
        QList<DiveProfilePoint> out;
        const Spans::Member *samples = last(dive, "samples");
        if (!samples || isNull(*samples)) return out;
        if (first(*samples) != '[') throw BadDump();
        std::vector<Spans::Member> s;
        qsizetype count = 0;
        // Each sample read as it is passed, its members into one buffer.
        for (std::size_t at = m_spans.blanks(samples->valueBegin + 1); at < m_text.size() && m_text[at] != ']';) {
            if (++count > kMostProfileSamples) throw BadDump();
            // Kept because `at` moves on to the next item first: whichever `continue` follows, the
            // loop has advanced.
            const std::size_t item = at;
            if (m_text[item] == '{') {
                std::size_t close = 0;
                m_spans.members(item, close, s);
                at = m_spans.blanks(close + 1);
            } else {
                at = m_spans.blanks(m_spans.value(item));
            }
            if (at < m_text.size() && m_text[at] == ',') at = m_spans.blanks(at + 1);
            if (m_text[item] != '{') continue;
            if (!plainKeys(s)) throw Unscanned();
            DiveProfilePoint point;
            point.tempC = measurement(s, "temp_c");
            point.pressureBar = measurement(s, "pressure_bar");
            const Spans::Member *time = last(s, "time_s");
            const Spans::Member *depth = last(s, "depth_m");
            if (!time || !depth || !isNumber(*time) || !isNumber(*depth)) continue;
            const auto whole = seconds(number(*time));
            const double metres = number(*depth).value();
            if (!whole || !depthWithinLimit(metres)) continue;
            point.t = *whole;
            point.depthM = metres;
            out.push_back(point);
        }
        return out;
    }

    bool fullCylinder(const std::vector<Spans::Member> &dive) const {
        const Spans::Member *cylinders = last(dive, "cylinders");
        if (!cylinders || first(*cylinders) != '[') return false;
        bool found = false;
        for (const std::size_t item : m_spans.items(cylinders->valueBegin)) {
            if (m_text[item] != '{') continue;
            const std::vector<Spans::Member> c = members(item);
            const double start = measurement(c, "start_bar").value_or(0);
            const double end = measurement(c, "end_bar").value_or(0);
            if (start > 0 && end > 0) found = true;
        }
        return found;
    }

private:
    std::string_view m_text;
    Spans m_spans;
};

bool repeatsKey(const std::vector<Spans::Member> &members) {
    for (std::size_t i = 0; i < members.size(); ++i)
        for (std::size_t j = i + 1; j < members.size(); ++j)
            if (members[i].key == members[j].key) return true;
    return false;
}

// Reads every event and keeps none: the list of dives is checked as JSON without its tree.
class Checked final : public JsonEvents {
public:
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool integer(qint64) override { return true; }
    bool unsignedInteger(quint64) override { return true; }
    bool real(double) override { return true; }
    bool text(std::string_view) override { return true; }
    bool startObject() override { return true; }
    bool key(std::string_view) override { return true; }
    bool endObject() override { return true; }
    bool startArray() override { return true; }
    bool endArray() override { return true; }
};

// `filled`: the output holds the new dump. `unchanged`: the input stands as it is. `unscanned`:
// the tree has to decide. With the last two the output may hold a half-written copy and must not
// be used.
enum class Scanned { filled, unchanged, unscanned };

// Fills the dump straight from its text: the dives are read where they stand and each
// one's values written into the dump's own bytes. `unscanned` where the text holds a key
// twice or escaped in a place the scan reads, which only the tree reads rightly.
Scanned scanAndFill(const QByteArray &bytes, QByteArray &out) {
    const std::string_view text(bytes.constData(), std::size_t(bytes.size()));
    try {
        const DumpScan scan(text);
        const Spans &spans = scan.spans();
        const std::vector<Spans::Member> top = scan.members(spans.blanks(0));
        const Spans::Member *list = nullptr;
        for (const auto &m : top) {
            if (m.key != "dives") continue;
            // The tree would keep the last of two lists, so it is left to decide.
            if (list) return Scanned::unscanned;
            list = &m;
        }
        if (!list || text[list->valueBegin] != '[') return Scanned::unchanged;
        out.clear();
        out.reserve(bytes.size() + bytes.size() / 16);
        // Input up to here is settled in `out`, either copied or replaced. It moves just forward,
        // and bytes not yet copied are taken along by the next copyTo().
        std::size_t copied = 0;
        const auto copyTo = [&](std::size_t at) {
            out.append(bytes.constData() + copied, qsizetype(at - copied));
            copied = at;
        };
        const auto put = [&out](const Json &value) {
            const std::string written = value.dump();
            out.append(written.data(), qsizetype(written.size()));
        };
        std::vector<Spans::Member> members;
        // Each dive read as it is passed.
        for (std::size_t at = spans.blanks(list->valueBegin + 1); at < text.size() && text[at] != ']';) {
            const std::size_t item = at;
            if (text[item] == '{') {
                std::size_t close = 0;
                spans.members(item, close, members);
                at = spans.blanks(close + 1);
            } else {
                at = spans.blanks(spans.value(item));
            }
            if (at < text.size() && text[at] == ',') at = spans.blanks(at + 1);
            if (text[item] != '{') continue;
            if (!plainKeys(members)) return Scanned::unscanned;
            const std::vector<Fill> fills = fillsOf(
                scan.points(members), [&] { return scan.fullCylinder(members); },
                [&](const char *key) {
                    const Spans::Member *m = DumpScan::last(members, key);
                    return m && scan.isNumber(*m);
                });
            if (fills.empty()) continue;
            // Asked just for a dive that gets values; one left as it is may repeat keys, as its
            // bytes are not touched.
            if (repeatsKey(members)) return Scanned::unscanned;
            // Replaced values in the order they stand, then the new keys after the last one.
            std::vector<std::pair<const Spans::Member *, const Json *>> replaced;
            std::vector<const Fill *> added;
            for (const Fill &fill : fills) {
                const Spans::Member *m = DumpScan::last(members, fill.key);
                if (m)
                    replaced.push_back({m, &fill.value});
                else
                    added.push_back(&fill);
            }
            // The fills come in their own order, not in that of the text, but `copied` can just
            // move forward.
            std::sort(replaced.begin(), replaced.end(),
                      [](const auto &a, const auto &b) { return a.first->valueBegin < b.first->valueBegin; });
            for (const auto &[member, value] : replaced) {
                copyTo(member->valueBegin);
                put(*value);
                // Jumps over the old value: from "max_depth_m":null the text up to the colon is
                // copied, 18.35 is put and null is left out.
                copied = member->valueEnd;
            }
            // If the last member was itself replaced, `copied` already stands at its end and the
            // copy below adds nothing before the new keys.
            if (added.empty()) continue;
            // Right after the last value, so that white space before the brace stays there.
            copyTo(members.empty() ? item + 1 : members.back().valueEnd);
            bool firstKey = members.empty();
            for (const Fill *fill : added) {
                // So {"samples":[...]} goes on after the bracket with ,"max_depth_m":18.35 and
                // then the closing brace from the input.
                out += firstKey ? "\"" : ",\"";
                firstKey = false;
                out += fill->key;
                out += "\":";
                put(fill->value);
            }
        }
        // The rest of the text, or all of it when no dive got a value.
        copyTo(text.size());
        return Scanned::filled;
    } catch (const BadDump &) {
        return Scanned::unchanged;
    } catch (const Unscanned &) {
        return Scanned::unscanned;
    }
}

QList<DiveProfilePoint> capped(const QList<DiveProfilePoint> &points) {
    const qsizetype n = points.size();
    if (n <= kPendingProfileMaxPoints) return points;
    // The first and last points are kept, the others picked at even steps by position. With 11
    // points and a limit of 5, inner would be 3 and the step 9 / 3 = 3, so offsets 0, 3 and 6 give
    // points 1, 4 and 7 between 0 and 10.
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
        // An event without a usable time is passed over before its type and name are looked at, so
        // a wrong type there fails nothing.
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
    // One entry per item, empty for what is no object, so the positions in the second loop match
    // those of the array.
    std::vector<std::vector<Fill>> fills;
    fills.reserve(dives->size());
    try {
        for (const Json &dive : *dives)
            fills.push_back(dive.is_object() ? diveFills(dive) : std::vector<Fill>());
    } catch (const BadDump &) {
        return bytes;
    }
    for (std::size_t d = 0; d < fills.size(); ++d)
        for (Fill &fill : fills[d])
            (*dives)[d][fill.key] = std::move(fill.value);
    // Writes the whole tree anew, even when no dive got a value, so the layout of the text may
    // change here, which the scan avoids.
    return encode(root);
}

// The dump checked as JSON, its dives without a tree (`top` holds the rest), then filled
// from its text; through the whole tree where the text cannot be read so.
std::optional<QByteArray> enrichChecked(const QByteArray &bytes, bool mustBeDump) {
    if (bytes.startsWith("\xEF\xBB\xBF")) return std::nullopt;
    Json top;
    Checked checked;
    const std::string_view text(bytes.constData(), std::size_t(bytes.size()));
    if (!parseJsonText(text, top, kJsonMaxDepth, "dives", checked) || !top.is_object()) return std::nullopt;
    // Without `mustBeDump` another JSON object passes too; it comes back unchanged if it has no
    // list under "dives".
    if (mustBeDump) {
        const Json *format = member(top, "format");
        if (!format || !format->is_string() || format->get_ref<const std::string &>() != "pelarvinde.libdc/1")
            return std::nullopt;
    }
    QByteArray out;
    switch (scanAndFill(bytes, out)) {
    case Scanned::filled:
        return out;
    case Scanned::unchanged:
        return bytes;
    case Scanned::unscanned:
        break;
    }
    Json root;
    if (!parseStrict(bytes, root)) return std::nullopt;
    return enrichParsed(bytes, root);
}

} // namespace

// Hands the bytes back as they are when they cannot be read.
QByteArray enrichLibdcDump(const QByteArray &bytes) {
    return enrichChecked(bytes, false).value_or(bytes);
}

// Nothing means that the bytes could not be read as such a dump. A dump that fails on a wrong type
// is still returned, unchanged, so a value does not show that something was filled.
std::optional<QByteArray> enrichIfLibdcDump(const QByteArray &bytes) {
    return enrichChecked(bytes, true);
}

std::optional<DiveProfile> profileFromLibdcDump(const QByteArray &bytes, qint64 index,
                                                const std::optional<QString> &label) {
    Json root;
    if (!parseStrict(bytes, root) || !root.is_object()) return std::nullopt;
    const auto dives = root.find("dives");
    if (dives == root.end() || !dives->is_array()) return std::nullopt;
    // Negative is tested first, since the cast would turn it into a huge number.
    if (index < 0 || quint64(index) >= dives->size()) return std::nullopt;
    const Json &dive = (*dives)[std::size_t(index)];
    if (!dive.is_object()) return std::nullopt;
    try {
        const QList<DiveProfilePoint> points = readPoints(dive);
        // Comes before the events, so a dive without points gives nothing whatever its events
        // hold.
        if (points.isEmpty()) return std::nullopt;
        DiveProfile profile;
        profile.events = readEvents(dive);
        profile.diveId = QStringLiteral("pending");
        profile.sampleCount = points.size();
        profile.points = capped(points);
        // A given label wins, and the type of "model" is then not checked; without either no label
        // is set here.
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
