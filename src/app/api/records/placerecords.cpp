#include "api/records/placerecords.h"

#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "l10n/uicopy.h"

GeoHit GeoHit::fromJson(const Json &json) {
    JsonFields f(json, "GeoHit");
    return {f.requiredText("label"), f.requiredNumber("latitude"), f.requiredNumber("longitude"),
            f.text("country_code"), f.text("region")};
}

AirTempSuggestion AirTempSuggestion::fromJson(const Json &json) {
    JsonFields f(json, "AirTempSuggestion");
    const Json *celsius = f.find("celsius");
    if (!celsius || !celsius->is_number()) throw JsonReadError("missing celsius");
    AirTempSuggestion s;
    s.celsius = celsius->get<double>();
    f.checkText("source");
    s.label = f.textOr("label", UiCopy::t(QStringLiteral("historicWeather")));
    s.latitude = f.number("latitude");
    s.longitude = f.number("longitude");
    f.checkText("place");
    s.surfaceCelsius = f.number("surface_celsius");
    s.surfaceSource = f.text("surface_source");
    s.surfaceLabel = f.text("surface_label");
    return s;
}
