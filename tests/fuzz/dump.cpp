// A dump file the user picks, as every step of the import and the editor reads and
// rewrites it, and as the local service reads it when it arrives with a dive; then the
// service's import candidates as the import preview compares them with the editor's fields.
#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "api/records/diveimport.h"
#include "data/fingerprintstore.h"
#include "data/jsonparse.h"
#include "data/libdcdump.h"
#include "data/libdcprofile.h"
#include "features/dive_edit/import/diveimportfill.h"
#include "features/dive_edit/import/readers/dumpprofile.h"
#include "fuzzsupport.h"
#include "libdc.h"

namespace {

void readCandidate(const Json &value) {
    try {
        const ImportCandidate candidate = ImportCandidate::fromJson(value);
        DiveImportFields fields;
        fields.coreLoaded = true;
        fields.minutes = QStringLiteral("40");
        fields.depth = QStringLiteral("18.5");
        fields.notes = QStringLiteral("Calm");
        fields.tanks = {DiveImportFields::Tank{}, DiveImportFields::Tank{}, DiveImportFields::Tank{}};
        (void)importDiffs(candidate, fields);
        const QStringList groups = diveImportGroups();
        (void)importDraftFill(candidate, QSet<QString>(groups.cbegin(), groups.cend()), fields);
        fields.imperial = true;
        fields.fahrenheit = true;
        (void)importDraftFill(candidate, {}, fields);
    } catch (const JsonReadError &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzing::application();
    const QByteArray bytes = fuzzing::bytes(data, size);
    const LibdcFile file(bytes);
    if (const auto dump = readLibdcDump(file)) {
        for (qint64 i = 0; i < qint64(dump->dives.size()) && i < 4; ++i) {
            (void)sliceLibdcDump(file, i);
            (void)fingerprintOfDump(file, int(i));
        }
    }
    (void)advancesContiguously(file, QStringLiteral("2024-05-01T08:00:00"),
                               QStringLiteral("2024-05-02T08:00:00"));
    (void)enrichIfLibdcDump(bytes);
    const QByteArray filled = enrichLibdcDump(bytes);
    const QByteArray dated = ensureDumpStarted(filled, QDateTime(QDate(2024, 5, 1), QTime(8, 0), Qt::UTC));
    if (const auto profile = profileFromLibdcDump(dated, 0)) {
        (void)rewriteDumpSamples(dated, 0, *profile);
        (void)profileGapFill(*profile, DiveImportFields{});
    }
    (void)localservice::readDump(bytes);

    Json value;
    if (parseJsonText(bytes, value)) {
        readCandidate(value);
        if (const auto it = value.find("candidates");
            value.is_object() && it != value.end() && it->is_array())
            for (const Json &c : *it)
                readCandidate(c);
    }
    return 0;
}
