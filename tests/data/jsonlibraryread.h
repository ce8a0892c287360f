#pragma once

// Whether the program's JSON reader reads a text as nlohmann's own parser does: both
// refuse it, or both give the same value with the same types (3 against 3u against 3.0,
// -0.0 against 0.0).
#include "data/jsonparse.h"

#include <QString>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string_view>

namespace testing {

inline bool sameJsonTree(const Json &a, const Json &b) {
    if (a.type() != b.type()) return false;
    if (a.is_object()) {
        if (a.size() != b.size()) return false;
        auto x = a.items().begin();
        auto y = b.items().begin();
        for (; x != a.items().end(); ++x, ++y)
            if (x.key() != y.key() || !sameJsonTree(x.value(), y.value())) return false;
        return true;
    }
    if (a.is_array()) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!sameJsonTree(a[i], b[i])) return false;
        return true;
    }
    if (a.is_number_float()) {
        const double x = a.get<double>(), y = b.get<double>();
        return std::memcmp(&x, &y, sizeof x) == 0;
    }
    return a == b;
}

// Empty when both read the text alike; else what differs. Only for texts nested no deeper
// than kJsonMaxDepth, past which the program refuses what the library reads.
inline QString readsAsTheLibrary(std::string_view text) {
    Json ours;
    const bool read = parseJsonText(text, ours);
    const Json theirs = Json::parse(text.begin(), text.end(), nullptr, false);
    if (read == theirs.is_discarded())
        return read ? QStringLiteral("read what the library refuses") : QStringLiteral("refused what the library reads");
    if (read && !sameJsonTree(ours, theirs)) return QStringLiteral("read another value: ") + QString::fromStdString(ours.dump());
    return {};
}

} // namespace testing
