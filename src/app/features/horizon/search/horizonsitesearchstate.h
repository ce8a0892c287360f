#pragma once

#include "api/records/globerecords.h"
#include "platform/clock.h"
#include "root/keyedlistmodel.h"
#include "root/screenstate.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class HttpPelarvindeApi;

// Finds a dive site for the horizon: the service's suggestions for an empty field, else the
// hits for the typed text grouped by kind and source, searched once the typing pauses.
// A place opens the list of its sites.
class HorizonSiteSearchState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by showHorizonSiteSearch")
    Q_PROPERTY(bool searching READ searching NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool placeOpen READ placeOpen NOTIFY changed)
    Q_PROPERTY(bool nothingFound READ nothingFound NOTIFY changed)
    // Rows: key, header, title, subtitle, place, nested.
    Q_PROPERTY(KeyedListModel *rows READ rows CONSTANT)
public:
    static constexpr int debounceMs = 220;
    using Chosen = std::shared_ptr<std::optional<GlobeSearchHit>>;

    HorizonSiteSearchState(HttpPelarvindeApi *api, QString accessToken, Chosen chosen, QObject *parent = nullptr);

    bool searching() const { return m_searching; }
    QString title() const;
    bool placeOpen() const { return m_placeSites.has_value(); }
    bool nothingFound() const { return !m_searching && m_rowHits.isEmpty(); }
    KeyedListModel *rows() const { return m_rows; }

    // The suggestions, at once.
    void start();
    Q_INVOKABLE void textChanged(const QString &text);
    // A row: true when it chose a site (the dialog closes), false when it opened a place
    // or cannot be chosen.
    Q_INVOKABLE bool tap(const QString &key);
    Q_INVOKABLE void allResults();

Q_SIGNALS:
    void changed();

private:
    struct HorizonSearchRow {
        QString title;
        bool header = false;
        bool nested = false;
        GlobeSearchHit hit;
    };
    void search(QString text);
    [[nodiscard]] QCoro::Task<> runSearch(QString text);
    void showHits(QList<GlobeSearchHit> hits);
    void rebuild();
    QList<HorizonSearchRow> buildRows() const;

    HttpPelarvindeApi *m_api; // owned by the root state, which outlives the dialog
    QString m_token;
    Chosen m_chosen;
    QString m_text; // the field's trimmed text
    QString m_pending;
    platform::ClockTimer m_debounce;
    LoadLane m_lane;
    bool m_searching = false;
    QList<GlobeSearchHit> m_hits;
    std::optional<QList<GlobeSearchHit>> m_placeSites;
    std::optional<QString> m_placeTitle;
    // The hit behind each listed row's key; headers have none.
    QHash<QString, GlobeSearchHit> m_rowHits;
    KeyedListModel *m_rows;
};

// The search dialog over the navigator: the chosen site's hit, or nothing when cancelled.
[[nodiscard]] QCoro::Task<std::optional<GlobeSearchHit>> showHorizonSiteSearch(HttpPelarvindeApi *api,
                                                                               QString accessToken);
