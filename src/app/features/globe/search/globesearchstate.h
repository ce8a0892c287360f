#pragma once

#include "api/records/globerecords.h"
#include "api/records/session.h"
#include "features/globe/globeselectioncontroller.h"
#include "features/globe/search/globesearchrowmodel.h"
#include "features/globe/search/globesearchrows.h"
#include "platform/clock.h"
#include "root/keyedlistmodel.h"
#include "root/screenstate.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <functional>

class HttpPelarvindeApi;
namespace platform {
class Preferences;
}

// The globe's search field and its palette: the 220 ms debounce, the globe and school
// searches of one query side by side (only the answer for the query still in the field
// is shown), the discovery rows of an empty field with the account's recent searches,
// the keyboard entries and choosing a hit, which selects it and flies the globe there.
class GlobeSearchState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the shell for its header")
    Q_PROPERTY(QString query READ query NOTIFY queryChanged)
    Q_PROPERTY(bool paletteShown READ paletteShown NOTIFY changed)
    Q_PROPERTY(bool searching READ isBusy NOTIFY changed)
    Q_PROPERTY(bool layerNotice READ layerNotice NOTIFY changed)
    Q_PROPERTY(int activeEntry READ activeEntry NOTIFY changed)
    Q_PROPERTY(int entryCount READ entryCount NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    // Rows: rowKey, header, key, title, subtitle, photo, icon, countryCode, entry (-1 for a
    // header), active, catalogKey.
    Q_PROPERTY(GlobeSearchRowModel *rows READ rows CONSTANT)
    // Cards: rowKey, key, placeKey, title, placeLine, photo, icon, countryCode, entry, active.
    Q_PROPERTY(KeyedListModel *suggestions READ suggestions CONSTANT)
public:
    struct Services {
        HttpPelarvindeApi *api = nullptr;
        std::function<Session()> session;
        platform::Preferences *prefs = nullptr;
        // Shows the note that the catalogue layer was switched on while the palette is hidden.
        std::function<void(QString)> snack;
    };

    static constexpr qint64 debounceMs = 220;
    static constexpr qint64 searchLimit = 30;
    static inline const GeoPosition homePosition{52.3676, 4.9041};

    GlobeSearchState(Services services, GlobeSelectionController *controller, QObject *parent = nullptr);

    const QString &query() const { return m_query; }
    bool paletteShown() const { return m_shown; }
    bool isBusy() const;
    bool layerNotice() const { return m_layerNotice; }
    int activeEntry() const { return m_active; }
    int entryCount() const { return int(m_cards.size() + m_entryHits.size()); }
    QString emptyText() const;
    GlobeSearchRowModel *rows() const { return m_rowModel; }
    KeyedListModel *suggestions() const { return m_suggestModel; }
    const QList<GlobeSearchHit> &results() const { return m_results; }
    const QList<GlobeSearchHit> &recent() const { return m_recent; }
    // The keyboard's entries are the strip's cards, then every row with a hit.
    const GlobeSearchHit &entryAt(int entry) const;

    // The account changed: its recent searches are read.
    Q_INVOKABLE void reloadRecent();
    Q_INVOKABLE void open();
    Q_INVOKABLE void close(bool clear = false);
    // A change of the field's text; a user's edit also makes the first entry active.
    Q_INVOKABLE void setQuery(const QString &text, bool typed = true);
    Q_INVOKABLE void moveActive(int step);
    Q_INVOKABLE void chooseActive();
    Q_INVOKABLE void chooseEntry(int entry);

    void choose(const GlobeSearchHit &hit);

Q_SIGNALS:
    void changed();
    void queryChanged();

protected:
    void retranslate() override;

private:
    void rebuild();
    // The marks of the keyboard's entry on the cards and the rows.
    void showActive();
    void applyCards();
    // The hit whose rows the keyboard's entry marks: none when an earlier entry is the same.
    std::optional<GlobeSearchHit> activeRowHit() const;
    void loadDiscover();
    [[nodiscard]] QCoro::Task<> searchRemote(QString query);
    [[nodiscard]] QCoro::Task<> runDiscover(QString token, QStringList layers, GeoPosition at);
    void rememberRecent(const GlobeSearchHit &hit);
    void chooseSite(const GlobeSearchHit &hit);
    void choosePlace(const GlobeSearchHit &hit);
    void chooseOperator(const GlobeSearchHit &hit);
    QString trimmedQuery() const { return m_query.trimmed(); }
    QStringList layersToAsk() const;
    QList<GlobeSearchHit> shownHits() const;

    Services m_services;
    QPointer<GlobeSelectionController> m_controller;
    QString m_query;
    bool m_shown = false;
    QList<GlobeSearchHit> m_results;
    QList<GlobeSearchHit> m_discovery;
    QList<GlobeSearchHit> m_recent;
    // What an empty field shows: the recent searches, then the service's suggestions.
    QList<GlobeSearchHit> m_discoveryHits;
    bool m_discoveryLoading = false;
    bool m_searching = false;
    // The service's searches: a newer one, or emptying the field, drops an older answer.
    LoadLane m_searchLane;
    int m_active = 0;
    bool m_layerNotice = false;
    // The rows, cards and entries of one list of hits, grouped once: an empty field shows
    // the same discovery hits again after every query, and grouping thousands of them would
    // hold up the keystroke's frame.
    struct Grouping {
        QList<GlobeSearchHit> hits;
        std::vector<GlobeSearchRowModel::Row> rows;
        QList<GlobeSearchHit> cards;
        QList<int> entryHits; // in hits
    };
    const Grouping &groupingFor(const QList<GlobeSearchHit> &hits, bool discovery);
    // The last grouping of the query's results and of the discovery hits.
    Grouping m_groupings[2];
    // What the rows were made of; the same hits again need no new rows.
    QList<GlobeSearchHit> m_rowHits;
    bool m_rowsDiscovery = false;
    QList<GlobeSearchHit> m_cards;
    QList<int> m_entryHits; // in m_rowHits
    GlobeSearchRowModel *m_rowModel;
    KeyedListModel *m_suggestModel;
    platform::ClockTimer m_debounce;
    QString m_pending;
};
