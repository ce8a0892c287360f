#include "data/libdcprofile.h"

#include <nlohmann/json.hpp>

std::optional<LibdcSlice> sliceLibdcDump(const QByteArray &bytes, qint64 index) {
    return sliceLibdcDump(LibdcFile(bytes), index);
}

std::optional<LibdcSlice> sliceLibdcDump(const LibdcFile &file, qint64 index) {
    const Json *root = file.json();
    if (!root || !root->is_object()) return std::nullopt;
    const auto dives = root->find("dives");
    if (dives == root->end() || !dives->is_array()) return std::nullopt;
    if (index < 0 || quint64(index) >= dives->size()) return std::nullopt;
    if (dives->size() == 1) return LibdcSlice{file.bytes(), 0};
    // Member by member, so that the other top-level keys keep their places and only the
    // chosen dive is copied.
    Json cut = Json::object();
    for (auto it = root->begin(); it != root->end(); ++it)
        cut[it.key()] = it == dives ? Json::array({(*dives)[std::size_t(index)]}) : *it;
    const std::string text = cut.dump();
    return LibdcSlice{QByteArray(text.data(), qsizetype(text.size())), 0};
}
