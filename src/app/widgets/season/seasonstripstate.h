#pragma once

#include "api/records/siteseason.h"

#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqml.h>
#include <functional>
#include <optional>

// The year of a site in twelve months: observations, dives and sea temperature, the
// summaries under the chart and the species of a selected month.
class SeasonStripState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("held by its owner")
    // "busy", "wide", "empty" or "chart".
    Q_PROPERTY(QString mode READ mode NOTIFY changed)
    Q_PROPERTY(bool sparse READ sparse NOTIFY changed)
    Q_PROPERTY(bool hasClimate READ hasClimate NOTIFY changed)
    Q_PROPERTY(bool hasDives READ hasDives NOTIFY changed)
    // Twelve columns: month, short, tip, bar (0..1), mix (0..1), empty, selected, loggedBar,
    // sharedShare, ownOnly, stub, stubMix, hasTemp.
    Q_PROPERTY(QVariantList months READ months NOTIFY changed)
    Q_PROPERTY(int selectedMonth READ selectedMonth NOTIFY changed)
    Q_PROPERTY(QString waterLine READ waterLine NOTIFY changed)
    Q_PROPERTY(QString climateSummary READ climateSummary NOTIFY changed)
    Q_PROPERTY(QString diveText READ diveText NOTIFY changed)
    Q_PROPERTY(bool diveTextMuted READ diveTextMuted NOTIFY changed)
    Q_PROPERTY(bool legendOwn READ legendOwn NOTIFY changed)
    Q_PROPERTY(bool legendShared READ legendShared NOTIFY changed)
    Q_PROPERTY(QString monthHeading READ monthHeading NOTIFY changed)
    // Species of the selected month: id, name, scientific, line, kingdom, thumb, group.
    Q_PROPERTY(QVariantList monthAnimals READ monthAnimals NOTIFY changed)
    Q_PROPERTY(QVariantList monthPlants READ monthPlants NOTIFY changed)
    Q_PROPERTY(QString attribution READ attribution NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    // Whether a species tile opens its species card.
    Q_PROPERTY(bool opensTaxa READ opensTaxa NOTIFY changed)

public:
    explicit SeasonStripState(QObject *parent = nullptr);

    void setSeason(std::optional<SiteSeason> season, bool loading, bool imperial, bool fahrenheit);
    void setLoading(bool loading);
    // The text shown for too little data: the site page's or the globe area's.
    void setLittleDataKey(const QString &key) { m_littleDataKey = key; }
    void retranslate() { Q_EMIT changed(); }
    // Opens a species card of a tile; unset, the tiles only show their species.
    void setTaxonOpener(std::function<void(TaxonHit)> opener) {
        m_openTaxon = std::move(opener);
        Q_EMIT changed();
    }
    bool opensTaxa() const { return bool(m_openTaxon); }

    QString mode() const;
    bool sparse() const { return m_season && m_season->sparse; }
    bool hasClimate() const { return m_season && m_season->hasClimate(); }
    bool hasDives() const { return m_season && m_season->hasDives(); }
    QVariantList months() const;
    int selectedMonth() const { return m_selected; }
    QString waterLine() const;
    QString climateSummary() const;
    QString diveText() const;
    bool diveTextMuted() const;
    bool legendOwn() const;
    bool legendShared() const;
    QString monthHeading() const;
    QVariantList monthAnimals() const;
    QVariantList monthPlants() const;
    QString attribution() const;
    QString emptyText() const;
    Q_INVOKABLE void toggleMonth(int month);
    // A species tile of the selected month, by its taxon's id.
    Q_INVOKABLE void openTaxon(const QString &taxonId);

    static QString monthShortName(int month, const QString &language);
    static QString monthLongName(int month, const QString &language);
    // A life row's display values, shared with the site page.
    static QVariantMap taxonRow(const SiteLifeItem &item, const QString &group);

Q_SIGNALS:
    void changed();

private:
    static QStringList diveBits(const std::optional<SiteSeasonDiveMonth> &entry);
    QString language() const;

    std::optional<SiteSeason> m_season;
    bool m_loading = true;
    bool m_imperial = false;
    bool m_fahrenheit = false;
    int m_selected = 0;
    QString m_littleDataKey = QStringLiteral("littleSeasonDataSite");
    std::function<void(TaxonHit)> m_openTaxon;
};
