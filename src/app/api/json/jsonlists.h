#pragma once

// Whole answers that are lists of records. Include from sources only.
#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"

#include <QList>
#include <string>

namespace json {

// Every element must be an object; any other answer fails with JsonReadError.
template <typename R> QList<R> strictRecords(const Json &body, const char *what) {
    if (!body.is_array()) throw JsonReadError(std::string(what) + ": expected a list");
    QList<R> out;
    out.reserve(qsizetype(body.size()));
    for (const Json &element : body) {
        if (!element.is_object()) throw JsonReadError(std::string(what) + ": expected objects in the list");
        out.push_back(R::fromJson(element));
    }
    return out;
}

// A body that is not a list gives no records; elements that are not objects are skipped.
template <typename R> QList<R> tolerantRecords(const Json &body) {
    QList<R> out;
    if (!body.is_array()) return out;
    for (const Json &element : body)
        if (element.is_object()) out.push_back(R::fromJson(element));
    return out;
}

} // namespace json
