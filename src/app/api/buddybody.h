#pragma once

#include "api/json/json.h"

struct BuddyFields;

// The body that creates or changes a buddy card: every key, in the service's order,
// with blanks as null and the birthday as its own calendar day.
Json buddyBody(const BuddyFields &fields);
