#include "api/records/divesighting.h"

#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"

DiveSighting DiveSighting::fromJson(const Json &json) {
    JsonFields f(json, "DiveSighting");
    DiveSighting s;
    s.id = f.requiredText("id");
    s.taxon = TaxonHit::fromJson(f.requiredObject("taxon"));
    return s;
}
