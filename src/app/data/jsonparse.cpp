#include "data/jsonparse.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <iterator>
#include <vector>

namespace {

std::atomic<quint64> parses{0};

// Builds the tree from nlohmann's parse events. The members of every open object and the
// items of every open array wait on two scratch stacks shared by the whole parse; a
// container is made once it closes, at its exact size, so no object or array grows (and
// reallocates) member by member. Nesting is refused as soon as an object or array opens
// one level too deep, before the level exists. Repeated keys keep the first position and
// the last value, as nlohmann's ordered objects do.
class TreeBuilder {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    TreeBuilder(Json &root, int maxDepth)
        : m_root(root)
        , m_maxDepth(maxDepth) {}

    bool null() { return put(Json(nullptr)); }
    bool boolean(bool value) { return put(Json(value)); }
    bool number_integer(number_integer_t value) { return put(Json(value)); }
    bool number_unsigned(number_unsigned_t value) { return put(Json(value)); }
    bool number_float(number_float_t value, const string_t &) { return put(Json(value)); }
    bool string(string_t &value) { return put(Json(std::move(value))); }
    bool binary(binary_t &value) { return put(Json::binary(value)); }

    bool start_object(std::size_t) {
        if (int(m_open.size()) >= m_maxDepth) return false;
        m_open.push_back({true, m_members.size(), 0});
        return true;
    }
    bool key(string_t &name) {
        Open &open = m_open.back();
        for (std::size_t i = open.begin; i < m_members.size(); ++i) {
            if (m_members[i].first == name) {
                open.target = i;
                return true;
            }
        }
        open.target = m_members.size();
        m_members.emplace_back(std::move(name), Json());
        return true;
    }
    bool end_object() {
        const std::size_t begin = m_open.back().begin;
        m_open.pop_back();
        Json object(nlohmann::detail::value_t::object);
        auto &members = object.get_ref<Json::object_t &>();
        members.reserve(m_members.size() - begin);
        for (std::size_t i = begin; i < m_members.size(); ++i)
            members.Container::emplace_back(std::move(m_members[i]));
        m_members.resize(begin);
        return put(std::move(object));
    }
    bool start_array(std::size_t) {
        if (int(m_open.size()) >= m_maxDepth) return false;
        m_open.push_back({false, m_items.size(), 0});
        return true;
    }
    bool end_array() {
        const std::size_t begin = m_open.back().begin;
        m_open.pop_back();
        Json array(nlohmann::detail::value_t::array);
        auto &items = array.get_ref<Json::array_t &>();
        items.assign(std::make_move_iterator(m_items.begin() + std::ptrdiff_t(begin)),
                     std::make_move_iterator(m_items.end()));
        m_items.resize(begin);
        return put(std::move(array));
    }
    template <class Exception> bool parse_error(std::size_t, const std::string &, const Exception &) {
        return false;
    }

private:
    struct Open {
        bool object;
        std::size_t begin;  // first member or item of this container on its stack
        std::size_t target; // the member the next value belongs to
    };

    bool put(Json &&value) {
        if (m_open.empty())
            m_root = std::move(value);
        else if (m_open.back().object)
            m_members[m_open.back().target].second = std::move(value);
        else
            m_items.push_back(std::move(value));
        return true;
    }

    Json &m_root;
    int m_maxDepth;
    std::vector<Open> m_open;
    std::vector<std::pair<std::string, Json>> m_members;
    std::vector<Json> m_items;
};

// The tree builder's events, but for one member of the top-level object whose value is
// an array: that array goes to the receiver's events and the tree gets an empty one.
class DivertingBuilder {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;

    DivertingBuilder(Json &root, int maxDepth, std::string_view key, JsonEvents &events)
        : m_tree(root, maxDepth)
        , m_maxDepth(maxDepth)
        , m_key(key)
        , m_events(events) {}

    bool null() { return m_diverted ? m_events.null() : tree().null(); }
    bool boolean(bool value) { return m_diverted ? m_events.boolean(value) : tree().boolean(value); }
    bool number_integer(number_integer_t value) {
        return m_diverted ? m_events.integer(value) : tree().number_integer(value);
    }
    bool number_unsigned(number_unsigned_t value) {
        return m_diverted ? m_events.unsignedInteger(value) : tree().number_unsigned(value);
    }
    bool number_float(number_float_t value, const string_t &text) {
        return m_diverted ? m_events.real(value) : tree().number_float(value, text);
    }
    bool string(string_t &value) { return m_diverted ? m_events.text(value) : tree().string(value); }

    bool start_object(std::size_t size) {
        if (m_depth >= m_maxDepth) return false;
        ++m_depth;
        if (m_diverted) {
            ++m_diverted;
            return m_events.startObject();
        }
        return tree().start_object(size);
    }
    bool key(string_t &name) {
        if (m_diverted) return m_events.key(name);
        m_atKey = m_depth == 1 && name == m_key;
        return m_tree.key(name);
    }
    bool end_object() {
        --m_depth;
        if (m_diverted) {
            --m_diverted;
            return m_events.endObject();
        }
        return m_tree.end_object();
    }
    bool start_array(std::size_t size) {
        if (m_depth >= m_maxDepth) return false;
        ++m_depth;
        if (m_diverted || m_atKey) {
            m_atKey = false;
            ++m_diverted;
            return m_events.startArray();
        }
        return m_tree.start_array(size);
    }
    bool end_array() {
        --m_depth;
        if (!m_diverted) return m_tree.end_array();
        if (!m_events.endArray()) return false;
        // The member stays in the tree, so that its place and type read as before.
        return --m_diverted > 0 || (m_tree.start_array(0) && m_tree.end_array());
    }
    template <class Exception> bool parse_error(std::size_t, const std::string &, const Exception &) {
        return false;
    }

private:
    // A value that goes to the tree: the key, if it was the diverted one, was not an array.
    TreeBuilder &tree() {
        m_atKey = false;
        return m_tree;
    }

    TreeBuilder m_tree;
    int m_maxDepth;
    std::string_view m_key;
    JsonEvents &m_events;
    int m_depth = 0;     // containers open, in the tree or diverted
    int m_diverted = 0;  // of those, the ones inside the diverted array (itself included)
    bool m_atKey = false; // the value about to start is the diverted key's
};

// Reads one JSON text into parse events, as nlohmann's parser would send them for the
// same text (the same grammar, UTF-8 checks, number types and refusals), several times
// faster: a whole service answer passes here before the screen waiting for it can draw.
// Runs of plain characters are copied at once and numbers converted by from_chars.
template <class Events> class Reader {
public:
    Reader(std::string_view text, Events &events)
        : m_at(text.data())
        , m_end(text.data() + text.size())
        , m_events(events) {}

    bool read() {
        // A byte order mark may open the text, whole or not at all.
        if (m_at != m_end && uchar(*m_at) == 0xEF) {
            if (m_end - m_at < 3 || uchar(m_at[1]) != 0xBB || uchar(m_at[2]) != 0xBF) return false;
            m_at += 3;
        }
        skipBlanks();
        if (!value()) return false;
        skipBlanks();
        // nlohmann takes a NUL byte between tokens for the end of the text.
        return m_at == m_end || *m_at == '\0';
    }

private:
    static unsigned uchar(char c) { return static_cast<unsigned char>(c); }

    void skipBlanks() {
        while (m_at != m_end && (*m_at == ' ' || *m_at == '\n' || *m_at == '\r' || *m_at == '\t')) ++m_at;
    }

    bool value() {
        if (m_at == m_end) return false;
        switch (*m_at) {
        case '{':
            return object();
        case '[':
            return array();
        case '"': {
            // One buffer for every text: a value the tree keeps is moved out of it, and
            // the texts of a diverted list reuse its room.
            m_text.clear();
            if (!string(m_text)) return false;
            return m_events.string(m_text);
        }
        case 't':
            return literal("true") && m_events.boolean(true);
        case 'f':
            return literal("false") && m_events.boolean(false);
        case 'n':
            return literal("null") && m_events.null();
        default:
            return number();
        }
    }

    bool literal(std::string_view word) {
        if (std::size_t(m_end - m_at) < word.size() || std::string_view(m_at, word.size()) != word) return false;
        m_at += word.size();
        return true;
    }

    bool object() {
        ++m_at;
        if (!m_events.start_object(std::size_t(-1))) return false;
        skipBlanks();
        if (m_at != m_end && *m_at == '}') {
            ++m_at;
            return m_events.end_object();
        }
        std::string name;
        for (;;) {
            if (m_at == m_end || *m_at != '"') return false;
            name.clear();
            if (!string(name) || !m_events.key(name)) return false;
            skipBlanks();
            if (m_at == m_end || *m_at != ':') return false;
            ++m_at;
            skipBlanks();
            if (!value()) return false;
            const Next next = afterItem('}');
            if (next != Next::item) return next == Next::closed && m_events.end_object();
        }
    }

    bool array() {
        ++m_at;
        if (!m_events.start_array(std::size_t(-1))) return false;
        skipBlanks();
        if (m_at != m_end && *m_at == ']') {
            ++m_at;
            return m_events.end_array();
        }
        for (;;) {
            if (!value()) return false;
            const Next next = afterItem(']');
            if (next != Next::item) return next == Next::closed && m_events.end_array();
        }
    }

    enum class Next { item, closed, fault };
    // After a member or an item: past its comma to the next, or past the closing bracket.
    Next afterItem(char close) {
        skipBlanks();
        if (m_at == m_end) return Next::fault;
        if (*m_at == close) {
            ++m_at;
            return Next::closed;
        }
        if (*m_at != ',') return Next::fault;
        ++m_at;
        skipBlanks();
        return Next::item;
    }

    // The byte `offset` past the current one, when there is one, within [low, high].
    bool continuation(std::ptrdiff_t offset, unsigned low = 0x80, unsigned high = 0xBF) const {
        return m_end - m_at > offset && uchar(m_at[offset]) >= low && uchar(m_at[offset]) <= high;
    }

    int hexDigit(char c) const {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // Four hex digits after "\u"; -1 when they are not.
    long codeUnit() {
        if (m_end - m_at < 4) return -1;
        long unit = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = hexDigit(m_at[i]);
            if (digit < 0) return -1;
            unit = unit * 16 + digit;
        }
        m_at += 4;
        return unit;
    }

    static void putUtf8(std::string &out, unsigned long c) {
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }

    // Whether none of the eight bytes at `p` ends a run of plain characters: no quote,
    // backslash, control character or byte of a multi-byte sequence.
    static bool plainWord(const char *p) {
        std::uint64_t word;
        std::memcpy(&word, p, sizeof word);
        constexpr std::uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
        // A byte below n sets its high bit in (x - n) & ~x, for n up to 0x80.
        const auto below = [](std::uint64_t x, std::uint64_t n) { return (x - ones * n) & ~x & highs; };
        const std::uint64_t quote = word ^ (ones * '"'), backslash = word ^ (ones * '\\');
        return ((word & highs) | below(word, 0x20) | below(quote, 1) | below(backslash, 1)) == 0;
    }

    // From the opening quote to past the closing one.
    bool string(std::string &out) {
        ++m_at;
        for (;;) {
            const char *run = m_at;
            while (m_end - m_at >= 8 && plainWord(m_at))
                m_at += 8;
            while (m_at != m_end && uchar(*m_at) >= 0x20 && uchar(*m_at) < 0x80 && *m_at != '"' && *m_at != '\\') ++m_at;
            out.append(run, std::size_t(m_at - run));
            if (m_at == m_end) return false;
            const unsigned c = uchar(*m_at);
            if (c == '"') {
                ++m_at;
                return true;
            }
            if (c < 0x20) return false;
            if (c == '\\') {
                if (!escape(out)) return false;
                continue;
            }
            // The well-formed sequences of RFC 3629, and nothing else.
            int length = 0;
            bool ok = false;
            if (c >= 0xC2 && c <= 0xDF) {
                length = 2;
                ok = continuation(1);
            } else if (c == 0xE0) {
                length = 3;
                ok = continuation(1, 0xA0) && continuation(2);
            } else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) {
                length = 3;
                ok = continuation(1) && continuation(2);
            } else if (c == 0xED) {
                length = 3;
                ok = continuation(1, 0x80, 0x9F) && continuation(2);
            } else if (c == 0xF0) {
                length = 4;
                ok = continuation(1, 0x90) && continuation(2) && continuation(3);
            } else if (c >= 0xF1 && c <= 0xF3) {
                length = 4;
                ok = continuation(1) && continuation(2) && continuation(3);
            } else if (c == 0xF4) {
                length = 4;
                ok = continuation(1, 0x80, 0x8F) && continuation(2) && continuation(3);
            }
            if (!ok) return false;
            out.append(m_at, std::size_t(length));
            m_at += length;
        }
    }

    bool escape(std::string &out) {
        ++m_at;
        if (m_at == m_end) return false;
        const char c = *m_at++;
        switch (c) {
        case '"':
        case '\\':
        case '/':
            out += c;
            return true;
        case 'b':
            out += '\b';
            return true;
        case 'f':
            out += '\f';
            return true;
        case 'n':
            out += '\n';
            return true;
        case 'r':
            out += '\r';
            return true;
        case 't':
            out += '\t';
            return true;
        case 'u':
            break;
        default:
            return false;
        }
        const long unit = codeUnit();
        if (unit < 0 || (unit >= 0xDC00 && unit <= 0xDFFF)) return false;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            // A high surrogate stands only before "\u" and its low one.
            if (m_end - m_at < 2 || m_at[0] != '\\' || m_at[1] != 'u') return false;
            m_at += 2;
            const long low = codeUnit();
            if (low < 0xDC00 || low > 0xDFFF) return false;
            putUtf8(out, 0x10000 + ((unsigned long)(unit - 0xD800) << 10) + (unsigned long)(low - 0xDC00));
            return true;
        }
        putUtf8(out, (unsigned long)unit);
        return true;
    }

    static bool digit(char c) { return c >= '0' && c <= '9'; }

    bool number() {
        const char *begin = m_at;
        bool negative = false, integral = true;
        if (*m_at == '-') {
            negative = true;
            ++m_at;
        }
        if (m_at == m_end || !digit(*m_at)) return false;
        if (*m_at == '0') {
            ++m_at;
        } else {
            while (m_at != m_end && digit(*m_at)) ++m_at;
        }
        if (m_at != m_end && *m_at == '.') {
            integral = false;
            ++m_at;
            if (m_at == m_end || !digit(*m_at)) return false;
            while (m_at != m_end && digit(*m_at)) ++m_at;
        }
        if (m_at != m_end && (*m_at == 'e' || *m_at == 'E')) {
            integral = false;
            ++m_at;
            if (m_at != m_end && (*m_at == '+' || *m_at == '-')) ++m_at;
            if (m_at == m_end || !digit(*m_at)) return false;
            while (m_at != m_end && digit(*m_at)) ++m_at;
        }
        // Whole numbers as whole numbers while they fit, as nlohmann keeps them.
        if (integral && negative) {
            Json::number_integer_t v = 0;
            const auto [end, error] = std::from_chars(begin, m_at, v);
            if (error == std::errc() && end == m_at) return m_events.number_integer(v);
        } else if (integral) {
            Json::number_unsigned_t v = 0;
            const auto [end, error] = std::from_chars(begin, m_at, v);
            if (error == std::errc() && end == m_at) return m_events.number_unsigned(v);
        }
        double v = 0;
        const auto [end, error] = std::from_chars(begin, m_at, v);
        if (error == std::errc::result_out_of_range) {
            // Beyond a double's range from_chars gives nothing: strtod says whether the
            // number is too large (refused) or so small it is zero or subnormal (kept),
            // read with the decimal point of the current locale, as nlohmann does.
            std::string token(begin, m_at);
            const char point = localeconv() && localeconv()->decimal_point ? *localeconv()->decimal_point : '.';
            for (char &ch : token)
                if (ch == '.') ch = point;
            v = std::strtod(token.c_str(), nullptr);
        } else if (error != std::errc() || end != m_at) {
            return false;
        }
        if (!std::isfinite(v)) return false;
        std::string none;
        return m_events.number_float(v, none);
    }

    const char *m_at;
    const char *m_end;
    Events &m_events;
    std::string m_text;
};

} // namespace

bool parseJsonText(std::string_view text, Json &out, int maxDepth) {
    parses.fetch_add(1, std::memory_order_relaxed);
    out = Json();
    TreeBuilder builder(out, maxDepth);
    if (Reader<TreeBuilder>(text, builder).read()) return true;
    // What was built up to the failure is no value of the text.
    out = Json();
    return false;
}

bool parseJsonText(std::string_view text, Json &out, int maxDepth, std::string_view key, JsonEvents &events) {
    parses.fetch_add(1, std::memory_order_relaxed);
    out = Json();
    DivertingBuilder builder(out, maxDepth, key, events);
    if (Reader<DivertingBuilder>(text, builder).read()) return true;
    out = Json();
    return false;
}

bool parseJsonText(const QByteArray &text, Json &out, int maxDepth) {
    return parseJsonText(std::string_view(text.constData(), std::size_t(text.size())), out, maxDepth);
}

quint64 jsonParseCount() {
    return parses.load(std::memory_order_relaxed);
}
