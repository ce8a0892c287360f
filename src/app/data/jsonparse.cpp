#include "data/jsonparse.h"

#include <nlohmann/json.hpp>

#include <atomic>

namespace {

std::atomic<quint64> parses{0};

// nlohmann's own tree builder, stopped as soon as an object or array opens one level too
// deep, before the level exists.
class DepthLimitedBuilder {
public:
    using Dom = nlohmann::detail::json_sax_dom_parser<Json>;
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    DepthLimitedBuilder(Json &root, int maxDepth)
        : m_dom(root, false)
        , m_maxDepth(maxDepth) {}

    bool null() { return m_dom.null(); }
    bool boolean(bool value) { return m_dom.boolean(value); }
    bool number_integer(number_integer_t value) { return m_dom.number_integer(value); }
    bool number_unsigned(number_unsigned_t value) { return m_dom.number_unsigned(value); }
    bool number_float(number_float_t value, const string_t &text) { return m_dom.number_float(value, text); }
    bool string(string_t &value) { return m_dom.string(value); }
    bool binary(binary_t &value) { return m_dom.binary(value); }
    bool start_object(std::size_t size) { return deeper() && m_dom.start_object(size); }
    bool key(string_t &name) { return m_dom.key(name); }
    bool end_object() {
        --m_depth;
        return m_dom.end_object();
    }
    bool start_array(std::size_t size) { return deeper() && m_dom.start_array(size); }
    bool end_array() {
        --m_depth;
        return m_dom.end_array();
    }
    template <class Exception> bool parse_error(std::size_t, const std::string &, const Exception &) {
        return false;
    }

private:
    bool deeper() { return ++m_depth <= m_maxDepth; }

    Dom m_dom;
    int m_maxDepth;
    int m_depth = 0;
};

} // namespace

bool parseJsonText(std::string_view text, Json &out, int maxDepth) {
    parses.fetch_add(1, std::memory_order_relaxed);
    out = Json();
    DepthLimitedBuilder builder(out, maxDepth);
    if (Json::sax_parse(text.begin(), text.end(), &builder)) return true;
    // What was built up to the failure is no value of the text.
    out = Json();
    return false;
}

bool parseJsonText(const QByteArray &text, Json &out, int maxDepth) {
    return parseJsonText(std::string_view(text.constData(), std::size_t(text.size())), out, maxDepth);
}

quint64 jsonParseCount() {
    return parses.load(std::memory_order_relaxed);
}
