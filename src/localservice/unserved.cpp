// The client's operations that this service does not serve yet. Each answers 501 with
// a detail naming it, so a screen that calls one says why it gets nothing; serving an
// operation means adding its route to a family and taking its line out of this list.
#include "router.h"

#include <array>

namespace localservice {

namespace {

struct Entry {
    const char *method;
    const char *pattern;
    const char *operation;
};

// Every operation of the client is served now; a new one the service lacks goes here.
constexpr std::array<Entry, 0> entries{};

} // namespace

void addUnservedOperations(Router &r) {
    for (const Entry &e : entries)
        r.unserved(e.method, QString::fromLatin1(e.pattern), QString::fromLatin1(e.operation));
}

} // namespace localservice
