#pragma once

#include "api/records/buddyrecords.h"
#include "api/records/catalogrecords.h"
#include "api/records/divelistitem.h"

#include <QHash>
#include <QList>
#include <QRgb>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

// The account's trips and categories with a look-up by id (the first entry wins).
class LogbookCatalog {
public:
    LogbookCatalog() = default;
    explicit LogbookCatalog(QList<CatalogGroup> entries);

    const QList<CatalogGroup> &entries() const { return m_entries; }
    const CatalogGroup *byId(const QString &id) const;
    // The dive's category or trip id is the entry's, or the entry lists the dive.
    bool holds(const CatalogGroup &entry, const DiveListItem &dive) const;

    std::optional<QString> tripNameFor(const DiveListItem &dive) const;
    std::optional<QString> categoryNameFor(const DiveListItem &dive) const;
    // The key under which consecutive dives form one group.
    QString catalogKey(const DiveListItem &dive) const;
    // Whether the dive's own trip and category let it count in the totals.
    bool countsInStats(const DiveListItem &dive) const;
    // The dive with the trip or category that the catalog ties to it.
    DiveListItem withCatalog(const DiveListItem &dive) const;

private:
    QList<CatalogGroup> m_entries;
    QHash<QString, int> m_byId;
    QList<QSet<QString>> m_listed; // per entry, its dive ids
};

struct DiveGroup {
    QList<int> dives; // indexes into the list that was grouped
    QString key;
    std::optional<QString> label;
    bool trip = false;
};

// Runs of consecutive dives with one catalog key; `keys`, when given, holds the key of
// every dive of `ordered` worked out beforehand.
QList<DiveGroup> groupDives(const QList<DiveListItem> &ordered, const QList<int> &rows,
                            const LogbookCatalog &catalog, const QStringList *keys = nullptr);
// The category names of a group's dives, once each, joined by " · "; none when none.
std::optional<QString> categoriesBeside(const QList<DiveListItem> &dives, const QList<int> &rows,
                                        const LogbookCatalog &catalog);

// Oldest first; ties by id as text.
QList<DiveListItem> chronological(QList<DiveListItem> dives);
// The dive's duration, or none when it has none or one beyond any real dive.
std::optional<qint64> logbookDurationS(const DiveListItem &dive);
// Whole minutes from the end of the previous dive, by dive id; absent for an overlap,
// for more than 12 hours and for the first dive.
QHash<QString, qint64> surfaceIntervals(const QList<DiveListItem> &chronologicalDives);
// The logbook's bottom time up to and including each dive, in seconds, by dive id. Both
// take the duration as logbookDurationS reads it.
QHash<QString, qint64> runningDurations(const QList<DiveListItem> &chronologicalDives,
                                        const LogbookCatalog &catalog);

// Seconds to whole minutes, halves away from zero.
qint64 roundedMinutes(qint64 seconds);
// "0 min", "59 min", "1 u", "3 u 25 min" in the interface language.
QString logDurationLabel(qint64 seconds);
// The palette colour of a trip or category id; stable across runs (FNV-1a).
QRgb catalogAccent(const QString &id);
// Lower case, white space runs to one blank, trimmed.
QString normSearchText(const QString &text);
// "999+" from 1000 on.
QString tabCountText(qint64 count);
// The order of named lists: names in lower case, compared character by character; A to Z
// when `az`.
bool logbookNameBefore(const QString &a, const QString &b, bool az);

// What the dive search needs beyond the dives.
struct LogbookSearchContext {
    bool imperial = false;
    bool sharedSource = false;
    std::optional<QString> userId;
    QString accountName;
};

// The dive search over one list. Each dive's text is built once, on first need or ahead
// of it in small steps (`prepare`), so neither taking a load over nor a keystroke builds
// them all.
class LogbookDiveSearch {
public:
    LogbookDiveSearch() = default;
    LogbookDiveSearch(const QList<DiveListItem> &dives, const LogbookCatalog &catalog,
                      const QList<BuddyFiche> &buddies, LogbookSearchContext context);

    // The indexes of the matching dives, in list order.
    QList<int> filter(const QString &query) const;
    int size() const { return int(m_dives.size()); }
    // Builds the texts of up to `count` more dives; whether all are built.
    bool prepare(int count) const;
    bool prepared() const { return m_rows.size() == m_dives.size(); }

private:
    struct Row {
        QString text;
        std::optional<double> depth;
        std::optional<qint64> minutes;
        int year = 0;
        QString country;
        QStringList catalogIds; // entries the dive belongs to
    };
    struct Prepared;
    bool matchesPrepared(const Row &row, const Prepared &prepared) const;
    Row buildRow(const DiveListItem &dive) const;

    QList<DiveListItem> m_dives;
    LogbookCatalog m_catalog;
    QList<BuddyFiche> m_buddies;
    QString m_instructorWord, m_divemasterWord;
    mutable QList<Row> m_rows;                     // the first dives' texts, in list order
    QList<QPair<QString, QString>> m_catalogNames; // normalized name, entry id
    LogbookSearchContext m_context;
};

bool isSharedDive(const DiveListItem &dive, bool sharedSource, const std::optional<QString> &userId);
