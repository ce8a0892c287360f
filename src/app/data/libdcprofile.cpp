#include "data/libdcprofile.h"

#include <nlohmann/json.hpp>

std::optional<LibdcSlice> sliceLibdcDump(const QByteArray &bytes, qint64 index) {
    // The parser would pass over a byte-order mark; strict UTF-8 text has none.
    if (bytes.startsWith("\xEF\xBB\xBF")) return std::nullopt;
    // Ordered, so that the other top-level keys keep their places.
    nlohmann::ordered_json root =
        nlohmann::ordered_json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (root.is_discarded() || !root.is_object()) return std::nullopt;
    const auto dives = root.find("dives");
    if (dives == root.end() || !dives->is_array()) return std::nullopt;
    if (index < 0 || quint64(index) >= dives->size()) return std::nullopt;
    if (dives->size() == 1) return LibdcSlice{bytes, 0};
    nlohmann::ordered_json only = nlohmann::ordered_json::array();
    only.push_back(std::move((*dives)[std::size_t(index)]));
    *dives = std::move(only);
    const std::string text = root.dump();
    return LibdcSlice{QByteArray(text.data(), qsizetype(text.size())), 0};
}
