#pragma once

#include "api/records/diveimport.h"
#include "api/records/diveprofile.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

// The texts of the editor's fields that an import compares with and fills. The editor
// gathers them from its sections.
struct DiveImportFields {
    struct Tank {
        QString size, start, end, work, description, oxygen;
        QString gas = QStringLiteral("air");
    };
    bool coreLoaded = false; // a stored dive was applied to the form
    bool imperial = false;   // depths in feet, pressures in psi
    bool fahrenheit = false;
    QDateTime started; // local time
    QString minutes, depth, meanDepth, stop, air, water, siteQuery;
    QString compBrand, compModel, compSerial;
    QString notes;
    QList<Tank> tanks; // the editor's three tanks
};

// One tank of an import written into a tank's texts; the size goes through the tank
// section's own writer (it remembers exact litres).
struct DiveImportTankFill {
    int index = 0;
    DiveImportFields::Tank texts;
    std::optional<double> sizeL;
};

// What an import writes into fields of other sections. Every set value replaces the
// field's text; the editor applies it in one update.
struct DiveImportFill {
    std::optional<QDateTime> started;
    std::optional<QString> minutes, depth, meanDepth, stop, air, water, siteQuery;
    std::optional<QString> compBrand, compModel, compSerial;
    std::optional<QString> notes;
    std::optional<double> lat, lon; // applied with the source "import"
    QString coordsLabel;
    QList<DiveImportTankFill> tanks;
    bool importedData = false;

    bool isEmpty() const;
};

// One row of the overwrite question: group, label (a copy key), current and imported text.
struct DiveImportDiff {
    QString group;
    QString label;
    QString current;
    QString imported;
    bool operator==(const DiveImportDiff &) const = default;
};

// "time", "temp", "site", "computer", "tanks", "notes".
const QStringList &diveImportGroups();

QString importDepthText(double metres, bool imperial);
QString importPressureText(double bar, bool imperial);
// Whole minutes, halves away from zero.
qint64 importMinutes(qint64 seconds);

QList<DiveImportDiff> importDiffs(const ImportCandidate &candidate, const DiveImportFields &fields);
// The candidate's values for the fields that are writable: their group is in `groups`
// or they are blank. Notes are appended whatever the groups.
DiveImportFill importDraftFill(const ImportCandidate &candidate, const QSet<QString> &groups,
                               const DiveImportFields &fields);
// Empty duration, depths, stop time and first-tank pressures filled from the points.
DiveImportFill profileGapFill(const DiveProfile &profile, const DiveImportFields &fields);
// A tank's texts after an imported cylinder; with `onlyEmpty` typed texts stay and a
// nitrox tank keeps its gas.
DiveImportFields::Tank tankTextsFromImport(const DiveImportFields::Tank &tank, const ImportCylinder &cylinder,
                                           bool onlyEmpty, bool imperial);
// Fills `into` with the set values of `more` that `into` does not set yet.
void mergeImportFill(DiveImportFill &into, const DiveImportFill &more);

// Dives of the dump without a start get `started` (UTC, ISO 8601); anything unreadable
// comes back unchanged.
QByteArray ensureDumpStarted(const QByteArray &dump, const QDateTime &started);
// The dive's "samples" rewritten from the profile's points; unchanged when unreadable.
QByteArray rewriteDumpSamples(const QByteArray &dump, qint64 index, const DiveProfile &profile);
// "dive.json" → "dive.libdc.json"; a name without a dot stays.
QString libdcPreviewName(const QString &fileName);
