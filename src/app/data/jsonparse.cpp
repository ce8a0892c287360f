#include "data/jsonparse.h"

#include <nlohmann/json.hpp>

#include <atomic>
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
    bool string(string_t &value) { return put(Json(value)); }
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
        m_members.emplace_back(name, Json());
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

} // namespace

bool parseJsonText(std::string_view text, Json &out, int maxDepth) {
    parses.fetch_add(1, std::memory_order_relaxed);
    out = Json();
    TreeBuilder builder(out, maxDepth);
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
