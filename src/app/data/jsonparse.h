#pragma once

#include "../../common/jsondepth.h"
#include "data/jsonvalue.h"

#include <QByteArray>
#include <QtGlobal>
#include <string_view>

// The one way a JSON text becomes a value: service answers, dump files, stored state and
// its journal all pass here.

// Deeper nesting than kJsonMaxDepth is refused. The program's own files hold values that
// came from outside a few levels down (a queued body inside an operation inside the
// outbox), so they alone may nest a little deeper: refusing one would lose the diver's
// unsent work.
inline constexpr int kJsonStoredMaxDepth = kJsonMaxDepth + 16;

// Exactly one JSON value, nested at most `maxDepth` deep, with nothing but white space
// around it. False for anything else; `out` is then null.
bool parseJsonText(std::string_view text, Json &out, int maxDepth = kJsonMaxDepth);
bool parseJsonText(const QByteArray &text, Json &out, int maxDepth = kJsonMaxDepth);

// The events of a JSON value as the text is read, for a part that is wanted without its
// tree. An event that returns false refuses the whole text.
class JsonEvents {
public:
    virtual ~JsonEvents() = default;
    virtual bool null() = 0;
    virtual bool boolean(bool value) = 0;
    virtual bool integer(qint64 value) = 0;
    virtual bool unsignedInteger(quint64 value) = 0;
    virtual bool real(double value) = 0;
    virtual bool text(std::string_view value) = 0;
    virtual bool startObject() = 0;
    virtual bool key(std::string_view name) = 0;
    virtual bool endObject() = 0;
    virtual bool startArray() = 0;
    virtual bool endArray() = 0;
};

// As parseJsonText, except that an array under `key` in the top-level object goes to
// `events` (from its startArray to its endArray) and the tree holds an empty array in its
// place; any other value under that key stays in the tree. A key written twice sends
// each of its arrays, as the tree keeps the last value. The array's levels count towards
// `maxDepth` as the tree's own would.
bool parseJsonText(std::string_view text, Json &out, int maxDepth, std::string_view key, JsonEvents &events);

// How many texts this process has parsed, so that a caller's tests can count them.
quint64 jsonParseCount();
