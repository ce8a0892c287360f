#include "api/records/divecomputervendor.h"

#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"

DiveComputerVendor DiveComputerVendor::fromJson(const Json &json) {
    JsonFields f(json, "DiveComputerVendor");
    DiveComputerVendor v;
    v.id = f.requiredText("id");
    v.label = f.requiredText("label");
    v.models = f.textList("models");
    return v;
}
