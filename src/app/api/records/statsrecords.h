/*
 * Holds the statistics of a logbook as plain values, one struct per part of the answer, with
 * LogbookStatsView on top. The readers fill the parts by listing values in braces, so the order of
 * the fields matters: a field moved here needs its reader changed as well. An optional field left
 * empty means the answer gave no value, while plain numbers fall back to 0.
 */
#pragma once

#include "api/json/json.h"
#include "data/instant.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

struct StatsSummaryView {
    qint64 diveCount = 0;
    qint64 totalDurationS = 0;
    qint64 siteCount = 0;
    qint64 countryCount = 0;

    static StatsSummaryView fromJson(const Json &json);
};

// One record dive: the deepest, longest, coldest or warmest.
struct StatsRecordView {
    QString diveId;
    Instant startedAt;
    std::optional<QString> siteName;
    // Which of the three values is set depends on the answer; the others stay none.
    std::optional<double> valueM;
    std::optional<qint64> valueS;
    std::optional<double> valueC;

    static StatsRecordView fromJson(const Json &json);
};

// Any of the four may be none on its own, for instance no warmest water while the deepest dive is
// known.
struct StatsRecordsView {
    std::optional<StatsRecordView> deepest;
    std::optional<StatsRecordView> longest;
    std::optional<StatsRecordView> coldestWater;
    std::optional<StatsRecordView> warmestWater;

    static StatsRecordsView fromJson(const Json &json);
};

struct StatsAggregateView {
    double min = 0;
    double avg = 0;
    double max = 0;

    static StatsAggregateView fromJson(const Json &json);
};

// None means the answer had no such group, which differs from an aggregate of zeros.
struct StatsAggregatesView {
    std::optional<StatsAggregateView> depthM;
    std::optional<StatsAggregateView> durationS;
    std::optional<StatsAggregateView> waterTempC;
    std::optional<StatsAggregateView> sacMlMin;

    static StatsAggregatesView fromJson(const Json &json);
};

struct StatsDepthBandView {
    double loM = 0;
    std::optional<double> hiM; // none for an open-ended band
    qint64 dives = 0;

    static StatsDepthBandView fromJson(const Json &json);
};

// Read inside readStats, as is StatsSeasonView; neither has a reader of its own.
struct StatsYearView {
    qint64 year = 0;
    qint64 dives = 0;
};

struct StatsSeasonView {
    qint64 month = 0;
    qint64 dives = 0;
};

// Dives per breathing gas.
struct StatsGasView {
    qint64 air = 0;
    qint64 nitrox = 0;
    qint64 trimix = 0;
    qint64 unknown = 0;

    static StatsGasView fromJson(const Json &json);
};

struct StatsSiteRankView {
    QString name;
    qint64 dives = 0;

    static StatsSiteRankView fromJson(const Json &json);
};

struct StatsCountryRankView {
    QString code;
    QString name;
    qint64 dives = 0;

    static StatsCountryRankView fromJson(const Json &json);
};

struct StatsGasPointView {
    // Required by the reader, while the two figures below may be missing.
    Instant startedAt;
    std::optional<double> sacLMin;
    std::optional<double> airLMin;

    static StatsGasPointView fromJson(const Json &json);
};

// The statistics of one period.
struct LogbookStatsView {
    QList<qint64> yearsAvailable;
    StatsSummaryView summary;
    StatsRecordsView records;
    StatsAggregatesView aggregates;
    QList<StatsDepthBandView> depthBands;
    QList<StatsYearView> years;
    QList<StatsSeasonView> season;
    StatsGasView gas;
    QList<StatsSiteRankView> topSites;
    QList<StatsCountryRankView> topCountries;
    QList<StatsGasPointView> gasSeries;

    static LogbookStatsView fromJson(const Json &json);
    // From the answer's text, as fromJson reads its tree: the same figures and the same
    // failures (JsonReadError), without a tree of the gas points.
    static LogbookStatsView fromJsonText(const QByteArray &text);
};
