#pragma once

#include "api/json/jsonfull.h"

// A record's JSON written out as text in a test.
inline Json j(const char *text) {
    return Json::parse(text);
}
