#pragma once

#include "api/records/buddyrecords.h"
#include "api/records/catalogrecords.h"
#include "api/records/divelistitem.h"
#include "api/records/session.h"
#include "api/records/siterecords.h"
#include "api/records/slideshowopening.h"
#include "features/slideshow/slideshowplan.h"
#include "root/keyedlistmodel.h"
#include "root/screenstate.h"

#include <QObject>
#include <QSet>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class HttpPelarvindeApi;

// A satellite still of (latitude, longitude) at (width, height) pixels, or nothing.
using SlideshowFetchStill = std::function<QCoro::Task<std::optional<QByteArray>>(double, double, int, int)>;

// What the slideshow reaches beyond itself; the shell fills it in. Unset: globe slides
// show without a still.
struct SlideshowHooks {
    SlideshowFetchStill fetchSatelliteStill;
};

// What the wizard hands to the shot picker.
struct SlideshowShotsInput {
    QList<DiveListItem> dives;
    SlideshowMediaByDive mediaByDive;
    bool newestFirst = false;
    SlideshowBytes photos;
    std::optional<Instant> rangeStart;
    std::optional<Instant> rangeEnd;
    SlideshowPicks picks;
    QString title;
};

// The first screen of a slideshow: which dives it covers (the whole logbook narrowed by
// trip, category, site and buddy, or the source it was opened on), then the clean photos
// of those dives with one default pick each, handed to the shot picker.
class SlideshowWizardState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by showSlideshowWizardPage")
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool opening READ opening NOTIFY openingChanged)
    Q_PROPERTY(bool pickMode READ pickMode CONSTANT)
    Q_PROPERTY(bool newestFirst READ newestFirst NOTIFY changed)
    Q_PROPERTY(QString summaryText READ summaryText NOTIFY changed)
    Q_PROPERTY(bool hasTrip READ hasTrip NOTIFY changed)
    Q_PROPERTY(QString tripName READ tripName NOTIFY changed)
    Q_PROPERTY(QString tripLine READ tripLine NOTIFY changed)
    Q_PROPERTY(bool tripEmpty READ tripEmpty NOTIFY changed)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
    Q_PROPERTY(KeyedListModel *tripChips READ tripChips CONSTANT)
    Q_PROPERTY(KeyedListModel *categoryChips READ categoryChips CONSTANT)
    Q_PROPERTY(KeyedListModel *siteChips READ siteChips CONSTANT)
    Q_PROPERTY(KeyedListModel *buddyChips READ buddyChips CONSTANT)
    Q_PROPERTY(KeyedListModel *diveRows READ diveRows CONSTANT)
public:
    struct Deps {
        HttpPelarvindeApi *api = nullptr;
        Session session;
        SlideshowOpening opening;
        // Opens the shot picker; completes once it is closed.
        std::function<QCoro::Task<>(SlideshowShotsInput)> openShots;
        // A dive whose media listing hangs does not hold up the others for longer.
        std::chrono::milliseconds mediaTimeLimit = std::chrono::seconds(12);
    };
    explicit SlideshowWizardState(Deps deps, QObject *parent = nullptr);

    bool loading() const { return m_loading; }
    bool opening() const { return m_opening; }
    bool pickMode() const { return !lockedToSource(); }
    bool lockedToSource() const;
    bool newestFirst() const { return m_newestFirst; }
    QString summaryText() const;
    bool hasTrip() const { return activeTrip().has_value(); }
    QString tripName() const;
    QString tripLine() const;
    bool tripEmpty() const { return hasTrip() && selectedDives().isEmpty(); }
    QString query() const { return m_query; }
    void setQuery(const QString &text);
    KeyedListModel *tripChips() const { return m_tripChips; }
    KeyedListModel *categoryChips() const { return m_categoryChips; }
    KeyedListModel *siteChips() const { return m_siteChips; }
    KeyedListModel *buddyChips() const { return m_buddyChips; }
    KeyedListModel *diveRows() const { return m_diveRows; }

    QList<DiveListItem> loadedDives() const { return m_dives; }
    QList<DiveListItem> selectedDives() const;
    QString title() const;
    std::optional<CatalogGroup> activeTrip() const;

    [[nodiscard]] QCoro::Task<> load();
    [[nodiscard]] QCoro::Task<> handOff();

    Q_INVOKABLE void chooseTrip(const QString &id);
    Q_INVOKABLE void toggleCategory(const QString &id);
    Q_INVOKABLE void toggleSite(const QString &id);
    Q_INVOKABLE void toggleBuddy(const QString &id);
    Q_INVOKABLE void toggleDive(const QString &id);
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void selectNone();
    Q_INVOKABLE void setNewestFirst(bool on);
    Q_INVOKABLE void openShots();
    Q_INVOKABLE void closePage() { close(); }

Q_SIGNALS:
    void loadingChanged();
    void openingChanged();
    void changed();

private:
    void retranslate() override;
    QList<DiveListItem> facetDives() const;
    QList<DiveListItem> visibleDives() const;
    QString tripRangeLabel() const;
    void syncPickedToFacets();
    void rebuild();
    void setOpening(bool on);

    Deps m_deps;
    KeyedListModel *m_tripChips;
    KeyedListModel *m_categoryChips;
    KeyedListModel *m_siteChips;
    KeyedListModel *m_buddyChips;
    KeyedListModel *m_diveRows;
    bool m_loading = true;
    bool m_opening = false;
    bool m_newestFirst = false;
    QString m_query;
    QList<DiveListItem> m_dives;
    QList<CatalogGroup> m_categories;
    QList<CatalogGroup> m_trips;
    QList<UserSite> m_sites;
    QList<BuddyFiche> m_buddies;
    QSet<QString> m_pickedDives;
    QSet<QString> m_chosenCategories;
    QSet<QString> m_chosenSites;
    QSet<QString> m_chosenBuddies;
    std::optional<QString> m_chosenTrip;
};

// Pushes the wizard as a page, opened on `opening` (nothing set: the whole logbook), and
// completes when it is closed. The client must outlive it.
[[nodiscard]] QCoro::Task<> showSlideshowWizardPage(HttpPelarvindeApi *api, Session session, SlideshowOpening opening,
                                                    SlideshowHooks hooks = SlideshowHooks());
