#pragma once

#include "api/records/session.h"
#include "api/records/statsrecords.h"
#include "features/dashboard/figureshooks.h"
#include "root/screenstate.h"

#include <QColor>
#include <QList>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

class HttpPelarvindeApi;

// The texts of the statistics that need no state: durations, depth bands, month names,
// the monthly means of long gas trends.
namespace statstexts {
QString durationLabel(qint64 seconds);
QString bandLabel(const StatsDepthBandView &band, bool imperial);
QString monthName(qint64 month);
QString countryName(const StatsCountryRankView &country);
QString sacText(double mlPerMin);

struct TrendSample {
    QDateTime at; // local time
    double value = 0;
};
// Kept as they are below 49 samples; else one mean a month, at the first of the month.
QList<TrendSample> bucketGasTrend(const QList<TrendSample> &samples);
QStringList trendLabels(const QList<TrendSample> &samples);
} // namespace statstexts

// The statistics of one period: all time, this year or a chosen year.
class StatsPageState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by showStatsPage")
    Q_PROPERTY(QString period READ period NOTIFY periodChanged)
    // "loading", "error", "first_use", "empty_period" or "sections".
    Q_PROPERTY(QString body READ body NOTIFY viewChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY viewChanged)
    Q_PROPERTY(QStringList yearChoices READ yearChoices NOTIFY viewChanged)
    Q_PROPERTY(int yearIndex READ yearIndex NOTIFY viewChanged)
    Q_PROPERTY(bool imperial READ imperial WRITE setImperial NOTIFY viewChanged)
    Q_PROPERTY(bool fahrenheit READ fahrenheit WRITE setFahrenheit NOTIFY viewChanged)
    // The rows of sections the answer fills, top to bottom: "summary", "records", "totals",
    // "trends", "years", "gas", "countries". Renewed with every answer, so the rows (and their
    // charts' number toggles) are made anew after each load.
    Q_PROPERTY(QStringList sectionRows READ sectionRows NOTIFY sectionRowsChanged)
    // key, value, labelKey, icon, accent
    Q_PROPERTY(QVariantList summary READ summary NOTIFY viewChanged)
    // key, titleKey, value, line, accent
    Q_PROPERTY(QVariantList records READ records NOTIFY unitsChanged)
    // label, min, avg, max
    Q_PROPERTY(QVariantList aggregates READ aggregates NOTIFY unitsChanged)
    // Each chart: values, labels (empty values: the section is absent).
    Q_PROPERTY(QVariant depthChart READ depthChart NOTIFY unitsChanged)
    Q_PROPERTY(QVariant yearChart READ yearChart NOTIFY viewChanged)
    Q_PROPERTY(QVariant seasonChart READ seasonChart NOTIFY viewChanged)
    Q_PROPERTY(QVariant sacTrend READ sacTrend NOTIFY viewChanged)
    Q_PROPERTY(QVariant airTrend READ airTrend NOTIFY viewChanged)
    // Each slice: label, count, amount (the count as text), color
    Q_PROPERTY(QVariantList gasSlices READ gasSlices NOTIFY viewChanged)
    Q_PROPERTY(QList<int> gasCounts READ gasCounts NOTIFY viewChanged)
    Q_PROPERTY(QList<QColor> gasColors READ gasColors NOTIFY viewChanged)
    Q_PROPERTY(bool gasRowShown READ gasRowShown NOTIFY viewChanged)
    // name, dives (text), fraction
    Q_PROPERTY(QVariantList topSites READ topSites NOTIFY viewChanged)
    Q_PROPERTY(QVariantList topCountries READ topCountries NOTIFY viewChanged)
public:
    StatsPageState(HttpPelarvindeApi *api, Session session, FiguresHooks hooks, QObject *parent = nullptr);

    QString period() const { return m_period; }
    QString body() const;
    QString subtitle() const;
    QStringList yearChoices() const;
    int yearIndex() const;
    bool imperial() const { return m_imperial; }
    void setImperial(bool imperial);
    bool fahrenheit() const { return m_fahrenheit; }
    void setFahrenheit(bool fahrenheit);
    QStringList sectionRows() const { return m_views.rows; }
    QVariantList summary() const { return m_views.summary; }
    QVariantList records() const { return m_views.records; }
    QVariantList aggregates() const { return m_views.aggregates; }
    QVariantMap depthChart() const { return m_views.depthChart; }
    QVariantMap yearChart() const { return m_views.yearChart; }
    QVariantMap seasonChart() const { return m_views.seasonChart; }
    QVariantMap sacTrend() const { return m_views.sacTrend; }
    QVariantMap airTrend() const { return m_views.airTrend; }
    QVariantList gasSlices() const { return m_views.gasSlices; }
    QList<int> gasCounts() const { return m_views.gasCounts; }
    QList<QColor> gasColors() const { return m_views.gasColors; }
    bool gasRowShown() const;
    QVariantList topSites() const { return m_views.topSites; }
    QVariantList topCountries() const { return m_views.topCountries; }
    const LogbookStatsView &stats() const { return m_stats; }
    bool loading() const { return m_loading; }

    // Loads the period ("all", "year" or a year); an answer to an older choice is dropped.
    [[nodiscard]] QCoro::Task<> load(QString period);
    Q_INVOKABLE void choosePeriod(const QString &period);
    Q_INVOKABLE void chooseYear(int index);
    Q_INVOKABLE void openRecord(const QString &key);
    Q_INVOKABLE void closePage() { close(); }

Q_SIGNALS:
    void periodChanged();
    void viewChanged();
    // The depth and temperature texts, after a change of units.
    void unitsChanged();
    void sectionRowsChanged();

private:
    void retranslate() override;
    [[nodiscard]] QCoro::Task<> openRecordFlow(QString key);
    void buildTrends();
    const std::optional<StatsRecordView> *recordOf(const QString &key) const;
    // What the sections show, worked out once for the answer held (the unit texts once for
    // the units), never per binding that reads them.
    void buildUnitViews();
    void buildViews();
    QVariantList makeSummary() const;
    QVariantList makeRecords() const;
    QVariantList makeAggregates() const;
    QVariantMap makeDepthChart() const;
    QVariantMap makeYearChart() const;
    QVariantMap makeSeasonChart() const;
    QVariantList makeGasSlices() const;
    QList<int> makeGasCounts() const;
    QList<QColor> makeGasColors() const;
    QVariantList makeTopSites() const;
    QVariantList makeTopCountries() const;

    HttpPelarvindeApi *m_api; // owned by the root state, which outlives every page
    Session m_session;
    FiguresHooks m_hooks;
    QString m_period = QStringLiteral("all");
    LogbookStatsView m_stats;
    struct Views {
        QStringList rows;
        QVariantList summary, records, aggregates;
        QVariantMap depthChart, yearChart, seasonChart, sacTrend, airTrend;
        QVariantList gasSlices;
        QList<int> gasCounts;
        QList<QColor> gasColors;
        QVariantList topSites, topCountries;
    };
    Views m_views;
    bool m_loading = true;
    bool m_imperial = false;
    bool m_fahrenheit = false;
};

// Pushes the statistics page over the current screen; completes when it closes.
[[nodiscard]] QCoro::Task<> showStatsPage(HttpPelarvindeApi *api, Session session, FiguresHooks hooks);
