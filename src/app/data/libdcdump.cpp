#include "data/libdcdump.h"

#include <QRegularExpression>
#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {

bool hasByteOrderMark(const QByteArray &bytes) {
    return bytes.startsWith("\xEF\xBB\xBF");
}

// Walks the whole text without building it, to tell a dump by its top-level "format".
class FormatProbe final : public nlohmann::json_sax<json> {
public:
    bool isDump() const { return m_rootIsObject && m_formatMatches; }

    bool null() override { return scalar(nullptr); }
    bool boolean(bool) override { return scalar(nullptr); }
    bool number_integer(number_integer_t) override { return scalar(nullptr); }
    bool number_unsigned(number_unsigned_t) override { return scalar(nullptr); }
    bool number_float(number_float_t, const string_t &) override { return scalar(nullptr); }
    bool string(string_t &value) override { return scalar(&value); }
    bool binary(binary_t &) override { return scalar(nullptr); }
    bool start_object(std::size_t) override { return open(true); }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(false); }
    bool end_array() override { return close(); }
    bool key(string_t &name) override {
        if (m_depth == 1) m_atFormat = name == "format";
        return true;
    }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) override {
        return false;
    }

private:
    // A key given twice counts with its last value, as any JSON reader here takes it.
    void settle(const string_t *text) {
        if (m_depth == 1 && m_atFormat) {
            m_formatMatches = text && *text == "pelarvinde.libdc/1";
            m_atFormat = false;
        }
    }
    bool scalar(const string_t *text) {
        settle(text);
        return true;
    }
    bool open(bool object) {
        if (m_depth == 0) m_rootIsObject = object;
        settle(nullptr);
        ++m_depth;
        return true;
    }
    bool close() {
        --m_depth;
        return true;
    }

    int m_depth = 0;
    bool m_rootIsObject = false;
    bool m_atFormat = false;
    bool m_formatMatches = false;
};

const json *member(const json &object, const char *key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

std::optional<double> numberAt(const json &object, const char *key) {
    const json *v = member(object, key);
    if (!v || !v->is_number()) return std::nullopt;
    return v->get<double>();
}

// An optional measurement: absent is fine, anything but a number spoils the dump.
bool measurement(const json &object, const char *key, std::optional<double> &out) {
    const json *v = member(object, key);
    if (!v) return true;
    if (!v->is_number()) return false;
    out = v->get<double>();
    return true;
}

// Seconds cut to a whole number; none when they do not fit one (the dump is then spoilt).
std::optional<qint64> wholeSeconds(const json &number) {
    if (number.is_number_unsigned()) {
        const auto n = number.get<std::uint64_t>();
        if (n > std::uint64_t(std::numeric_limits<qint64>::max())) return std::nullopt;
        return qint64(n);
    }
    if (number.is_number_integer()) return number.get<qint64>();
    const double cut = std::trunc(number.get<double>());
    // 2^63 itself is a double but no qint64; every double below it converts.
    if (!(cut >= -9223372036854775808.0 && cut < 9223372036854775808.0)) return std::nullopt;
    return qint64(cut);
}

bool readDive(const json &object, LibdcDive &dive) {
    if (const json *samples = member(object, "samples")) {
        if (!samples->is_array()) return false;
        dive.samples.reserve(qsizetype(samples->size()));
        for (const json &s : *samples) {
            if (!s.is_object()) continue;
            const json *time = member(s, "time_s");
            const json *depth = member(s, "depth_m");
            LibdcSample sample;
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
    if (const json *events = member(object, "events")) {
        if (!events->is_array()) return false;
        for (const json &e : *events) {
            const json *time = e.is_object() ? member(e, "time_s") : nullptr;
            if (!time || !time->is_number()) continue;
            LibdcEvent event;
            const auto seconds = wholeSeconds(*time);
            if (!seconds) return false;
            event.timeS = *seconds;
            if (const json *type = member(e, "type"); type && type->is_string())
                event.type = libdcText(*type);
            if (const json *name = member(e, "name"); name && name->is_string())
                event.name = libdcText(*name);
            dive.events.push_back(event);
        }
    }
    dive.maxDepthM = numberAt(object, "max_depth_m");
    dive.durationS = numberAt(object, "duration_s");
    dive.meanDepthM = numberAt(object, "mean_depth_m");
    if (const json *stop = member(object, "stop_time_s"); stop && stop->is_number()) {
        dive.stopTimeS = wholeSeconds(*stop);
        if (!dive.stopTimeS) return false;
    }
    if (const json *cylinders = member(object, "cylinders"); cylinders && cylinders->is_array()) {
        for (const json &c : *cylinders) {
            if (c.is_object()) dive.cylinders.push_back({numberAt(c, "start_bar"), numberAt(c, "end_bar")});
        }
    }
    if (const json *fp = member(object, "fingerprint"); fp && fp->is_string()) {
        static const QRegularExpression hex(QStringLiteral("^([0-9a-f]{2})+$"));
        const QString text = libdcText(*fp).trimmed().toLower();
        if (hex.match(text).hasMatch()) dive.fingerprint = text;
    }
    if (const json *start = member(object, "started_at"); start && start->is_string())
        dive.startedAt = Instant::parseIso(libdcText(*start).trimmed());
    return true;
}

} // namespace

bool looksLikeLibdcJson(const QByteArray &bytes) {
    if (bytes.isEmpty() || hasByteOrderMark(bytes)) return false;
    FormatProbe probe;
    const bool wellFormed = json::sax_parse(bytes.constBegin(), bytes.constEnd(), &probe);
    return wellFormed && probe.isDump();
}

bool parseLibdcJson(const QByteArray &bytes, json &out) {
    if (hasByteOrderMark(bytes)) return false;
    out = json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    return !out.is_discarded();
}

QString libdcText(const json &value) {
    if (value.is_string()) return QString::fromStdString(value.get_ref<const std::string &>());
    if (value.is_null()) return {};
    return QString::fromStdString(value.dump());
}

std::optional<LibdcDump> readLibdcDump(const QByteArray &bytes) {
    json root;
    if (!parseLibdcJson(bytes, root) || !root.is_object()) return std::nullopt;
    const json *format = member(root, "format");
    if (!format || !format->is_string() || format->get_ref<const std::string &>() != "pelarvinde.libdc/1")
        return std::nullopt;
    LibdcDump dump;
    if (const json *model = member(root, "model"); model && model->is_string())
        dump.model = libdcText(*model);
    if (const json *serial = member(root, "serial")) {
        const QString text = libdcText(*serial).trimmed();
        if (!text.isEmpty()) dump.serial = text;
    }
    if (const json *dives = member(root, "dives")) {
        if (!dives->is_array()) return std::nullopt;
        dump.dives.reserve(qsizetype(dives->size()));
        for (const json &d : *dives) {
            LibdcDive dive;
            if (!d.is_object() || !readDive(d, dive)) return std::nullopt;
            dump.dives.push_back(std::move(dive));
        }
    }
    return dump;
}
