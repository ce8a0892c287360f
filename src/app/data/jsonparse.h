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

// How many texts this process has parsed, so that a caller's tests can count them.
quint64 jsonParseCount();
