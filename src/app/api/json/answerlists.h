#pragma once

#include "api/json/json.h"
#include "api/json/jsonread.h"

#include <QList>

// A whole answer read as a list of records. An answer that is not a JSON array is the
// empty list. (The answer's type is a parameter so that this header needs only the
// declaration of Json.)
namespace json {

// Elements that are not objects are skipped.
template <typename R, typename J> QList<R> recordsOf(const J &answer) {
    QList<R> out;
    if (!answer.is_array()) return out;
    for (const auto &element : answer)
        if (element.is_object()) out.push_back(R::fromJson(element));
    return out;
}

// Every element must be an object; another one fails the read.
template <typename R, typename J> QList<R> eachRecordOf(const J &answer) {
    QList<R> out;
    if (!answer.is_array()) return out;
    for (const auto &element : answer) {
        if (!element.is_object()) throw JsonReadError("list elements must be objects");
        out.push_back(R::fromJson(element));
    }
    return out;
}

} // namespace json
