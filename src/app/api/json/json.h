#pragma once

// The JSON type of every record and request body. Only the forward declaration here;
// sources that build or walk JSON include "api/jsonfull.h".
#include <nlohmann/json_fwd.hpp>

using Json = nlohmann::ordered_json;
