/*
 * Turns the bytes of a dive-computer download into typed dives. The bytes are parsed once into a
 * shared, read-only JSON tree, and recognising, taking the serial and reading the dives all work
 * from that tree. Reading walks from the root to each dive and from there to its samples, events
 * and cylinders. Faults are handled in two ways: some entries or fields of the wrong kind are
 * passed over, while others, such as a time too large to hold, refuse the whole dump.
 */
#include "data/libdcdump.h"

#include "data/jsonparse.h"
#include <nlohmann/json.hpp>

#include <QRegularExpression>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

bool hasByteOrderMark(const QByteArray &bytes) {
    return bytes.startsWith("\xEF\xBB\xBF");
}

// An explicit null counts as an absent key. The pointer leads into the tree, so it must not
// outlive it.
const Json *member(const Json &object, const char *key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

// Unlike measurement, a value of the wrong type is read as none and does not spoil the dump.
std::optional<double> numberAt(const Json &object, const char *key) {
    const Json *v = member(object, key);
    if (!v || !v->is_number()) return std::nullopt;
    return v->get<double>();
}

// An optional measurement: absent is fine, anything but a number spoils the dump.
bool measurement(const Json &object, const char *key, std::optional<double> &out) {
    const Json *v = member(object, key);
    if (!v) return true;
    if (!v->is_number()) return false;
    out = v->get<double>();
    return true;
}

// Seconds cut to a whole number; none when they do not fit one (the dump is then spoilt).
std::optional<qint64> wholeSeconds(const Json &number) {
    // Must come before the integer test, which is also true for unsigned numbers:
    // 9223372036854775808 would otherwise wrap to a negative time instead of being refused.
    if (number.is_number_unsigned()) {
        const auto n = number.get<std::uint64_t>();
        if (n > std::uint64_t(std::numeric_limits<qint64>::max())) return std::nullopt;
        return qint64(n);
    }
    if (number.is_number_integer()) return number.get<qint64>();
    // Cuts towards zero: 12.9 gives 12 and -1.5 gives -1.
    const double cut = std::trunc(number.get<double>());
    // 2^63 itself is a double but no qint64; every double below it converts.
    if (!(cut >= -9223372036854775808.0 && cut < 9223372036854775808.0)) return std::nullopt;
    return qint64(cut);
}

bool readDive(const Json &object, LibdcDive &dive) {
    if (const Json *samples = member(object, "samples")) {
        if (!samples->is_array()) return false;
        dive.samples.reserve(qsizetype(samples->size()));
        for (const Json &s : *samples) {
            if (!s.is_object()) continue;
            const Json *time = member(s, "time_s");
            const Json *depth = member(s, "depth_m");
            LibdcSample sample;
            // Checked before time and depth, so a text under "temp_c" refuses the dump even in a
            // sample that would be skipped for having no depth.
            if (!measurement(s, "temp_c", sample.tempC) ||
                !measurement(s, "pressure_bar", sample.pressureBar))
                return false;
            if (!time || !depth || !time->is_number() || !depth->is_number()) continue;
            const auto seconds = wholeSeconds(*time);
            if (!seconds) return false;
            sample.timeS = *seconds;
            sample.depthM = depth->get<double>();
            dive.samples.push_back(sample);
        }
    }
    if (const Json *events = member(object, "events")) {
        if (!events->is_array()) return false;
        for (const Json &e : *events) {
            const Json *time = e.is_object() ? member(e, "time_s") : nullptr;
            if (!time || !time->is_number()) continue;
            LibdcEvent event;
            const auto seconds = wholeSeconds(*time);
            if (!seconds) return false;
            event.timeS = *seconds;
            // Without a text here the event keeps its default type, "info".
            if (const Json *type = member(e, "type"); type && type->is_string())
                event.type = libdcText(*type);
            if (const Json *name = member(e, "name"); name && name->is_string())
                event.name = libdcText(*name);
            dive.events.push_back(event);
        }
    }
    dive.maxDepthM = numberAt(object, "max_depth_m");
    dive.durationS = numberAt(object, "duration_s");
    dive.meanDepthM = numberAt(object, "mean_depth_m");
    // A stop time that is not a number is ignored, but a number out of range refuses the dump.
    if (const Json *stop = member(object, "stop_time_s"); stop && stop->is_number()) {
        dive.stopTimeS = wholeSeconds(*stop);
        if (!dive.stopTimeS) return false;
    }
    if (const Json *cylinders = member(object, "cylinders"); cylinders && cylinders->is_array()) {
        for (const Json &c : *cylinders) {
            // An object with neither pressure still adds an entry with both empty; an entry that
            // is not an object adds none, so later cylinders move up.
            if (c.is_object()) dive.cylinders.push_back({numberAt(c, "start_bar"), numberAt(c, "end_bar")});
        }
    }
    if (const Json *fp = member(object, "fingerprint"); fp && fp->is_string()) {
        static const QRegularExpression hex(QStringLiteral("^([0-9a-f]{2})+$"));
        // Trimmed and lowered before the match: " 0A1B " is kept as "0a1b". An odd count such as
        // "0a1", or an empty text, leaves the fingerprint unset.
        const QString text = libdcText(*fp).trimmed().toLower();
        if (hex.match(text).hasMatch()) dive.fingerprint = text;
    }
    if (const Json *start = member(object, "started_at"); start && start->is_string())
        dive.startedAt = Instant::parseIso(libdcText(*start).trimmed());
    return true;
}

} // namespace

LibdcFile::LibdcFile(QByteArray bytes)
    : m_bytes(std::move(bytes)) {
    // The parser would pass over a byte-order mark; strict UTF-8 text has none.
    if (m_bytes.isEmpty() || hasByteOrderMark(m_bytes)) return;
    // Filled through a local pointer, so a failed parse leaves m_root null and json() tells it
    // apart from a parsed null value.
    auto root = std::make_shared<Json>();
    if (!parseJsonText(m_bytes, *root)) return;
    if (root->is_object()) {
        const Json *format = member(*root, "format");
        m_isDump =
            format && format->is_string() && format->get_ref<const std::string &>() == "pelarvinde.libdc/1";
    }
    // Also kept when the JSON is no dump: for [1] json() is set while isDump() stays false.
    m_root = std::move(root);
}

bool looksLikeLibdcJson(const QByteArray &bytes) {
    return LibdcFile(bytes).isDump();
}

QString libdcText(const Json &value) {
    if (value.is_string()) return QString::fromStdString(value.get_ref<const std::string &>());
    if (value.is_null()) return {};
    return QString::fromStdString(value.dump());
}

std::optional<QString> libdcSerial(const Json &root) {
    const Json *serial = root.is_object() ? member(root, "serial") : nullptr;
    // A flag or a list names no computer.
    if (!serial || !(serial->is_string() || serial->is_number())) return std::nullopt;
    const QString text = libdcText(*serial).trimmed();
    if (text.isEmpty()) return std::nullopt;
    return text;
}

// The temporary file lives until the call returns, and the result holds its own values, not
// pointers into the tree.
std::optional<LibdcDump> readLibdcDump(const QByteArray &bytes) {
    return readLibdcDump(LibdcFile(bytes));
}

std::optional<LibdcDump> readLibdcDump(const LibdcFile &file) {
    if (!file.isDump()) return std::nullopt;
    // isDump() is true only after a successful parse to an object, so json() is not null here.
    const Json &root = *file.json();
    LibdcDump dump;
    if (const Json *model = member(root, "model"); model && model->is_string())
        dump.model = libdcText(*model);
    dump.serial = libdcSerial(root);
    // Missing or null "dives" gives a dump with no dives.
    if (const Json *dives = member(root, "dives")) {
        if (!dives->is_array()) return std::nullopt;
        dump.dives.reserve(qsizetype(dives->size()));
        for (const Json &d : *dives) {
            LibdcDive dive;
            // One bad dive refuses everything; skipping it would shift the index of each dive
            // after it.
            if (!d.is_object() || !readDive(d, dive)) return std::nullopt;
            dump.dives.push_back(std::move(dive));
        }
    }
    return dump;
}
