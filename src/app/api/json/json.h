#pragma once

// The JSON type of every record and request body (defined with the domain rules, which
// read dump files with it). Only the forward declaration here; sources that build or
// walk JSON include "api/json/jsonfull.h".
#include "data/jsonvalue.h"
