// What a user types into coordinate and number fields, read in the locale the first line
// names, and the numbers read written back in that locale's forms.
#include "data/coordinates.h"
#include "data/numberformat.h"
#include "data/systemlocale.h"
#include "fuzzsupport.h"

#include <QLocale>
#include <cmath>

namespace {

const char *const kLocales[] = {"en_US", "nl_NL", "de_CH", "fr_FR", "es_ES",
                                "pl_PL", "ar_EG", "fa_IR", "en_IN", "ja_JP"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzing::application();
    const auto [head, rest] = fuzzing::headAndRest(fuzzing::bytes(data, size));
    const int pick = head.isEmpty() ? 0 : uchar(head.front()) % int(std::size(kLocales));
    syncSystemLocale(QString::fromLatin1(kLocales[pick]));
    const QString text = QString::fromUtf8(rest);
    const QStringList fields = text.split(QLatin1Char('\t'));
    (void)parseCoordNumber(text);
    (void)looksLikeCoordPair(text);
    if (const auto pair = parseLatLonPair(text)) {
        (void)formatCoord(pair->latitude);
        (void)formatCoord(pair->longitude, 2);
    }
    (void)formatCoordField(text, true);
    (void)formatCoordField(text, false);
    (void)readCoordInput(text, fields.value(1), fields.value(2));
    if (const auto number = parseLocaleNumber(text); number && std::isfinite(*number)) {
        (void)formatDecimal(*number, 2);
        (void)formatInputDecimal(*number, 1);
        (void)formatCurrencyAmount(fields.value(1).left(3), *number);
    }
    return 0;
}
