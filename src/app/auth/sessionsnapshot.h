#pragma once

#include "api/json/json.h"
#include "api/records/session.h"

#include <optional>

// The stored form of a session: one JSON object with every key always written (null for
// what the session lacks). Not stored: the avatar bytes, the storage quota, the cache mark.
Json sessionSnapshot(const Session &session);
// None when the object holds no token and no identity, when a key holds a value of the
// wrong type, or when it is not an object. The session read is marked as from the cache.
std::optional<Session> sessionFromSnapshot(const Json &object);
