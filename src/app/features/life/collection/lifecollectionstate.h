#pragma once

#include "api/records/buddyrecords.h"
#include "api/records/lifecollection.h"
#include "api/records/session.h"
#include "root/keyedlistmodel.h"
#include "root/screenstate.h"

#include <QSet>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class HttpPelarvindeApi;

// The species a diver saw: all of them (searchable), per dive site with those not yet seen
// there, and compared with one linked buddy. A species opens its card.
class LifeCollectionState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by showLifeCollectionPage")
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString countText READ countText NOTIFY changed)
    Q_PROPERTY(int tab READ tab WRITE setTab NOTIFY changed)
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY changed)
    Q_PROPERTY(bool seenEmpty READ seenEmpty NOTIFY changed)
    // Species cells: id, name, scientific, line, thumb, missing.
    Q_PROPERTY(KeyedListModel *seenCells READ seenCells CONSTANT)
    // Sites with a species seen: id, title, subtitle, progress (-1 without a total), seen and
    // missing cells, missingCount, missingShown.
    Q_PROPERTY(QVariantList sites READ sites NOTIFY changed)
    Q_PROPERTY(QVariantList buddies READ buddies NOTIFY changed)
    Q_PROPERTY(int compareIndex READ compareIndex NOTIFY changed)
    Q_PROPERTY(bool hasCompare READ hasCompare NOTIFY changed)
    Q_PROPERTY(int slice READ slice WRITE setSlice NOTIFY changed)
    Q_PROPERTY(QStringList sliceLabels READ sliceLabels NOTIFY changed)
    Q_PROPERTY(QVariantList sliceCells READ sliceCells NOTIFY changed)
public:
    using OpenTaxon = std::function<void(TaxonHit)>;
    LifeCollectionState(HttpPelarvindeApi *api, Session session, OpenTaxon openTaxon, QObject *parent = nullptr);

    bool loading() const { return m_loading; }
    QString countText() const;
    int tab() const { return m_tab; }
    void setTab(int tab);
    QString search() const { return m_search; }
    void setSearch(const QString &search);
    bool seenEmpty() const { return m_collection.seen.isEmpty(); }
    KeyedListModel *seenCells() const { return m_seenCells; }
    QVariantList sites() const;
    QVariantList buddies() const;
    int compareIndex() const;
    bool hasCompare() const { return m_collection.compare.has_value(); }
    int slice() const { return m_slice; }
    void setSlice(int slice);
    QStringList sliceLabels() const;
    QVariantList sliceCells() const;

    [[nodiscard]] QCoro::Task<> reload(std::optional<QString> compareUserId = std::nullopt);
    // The buddy drop-down: 0 is "no comparison", then the linked buddies in order.
    Q_INVOKABLE void chooseBuddy(int index);
    Q_INVOKABLE void toggleSite(const QString &siteId);
    Q_INVOKABLE void toggleMissing(const QString &siteId);
    Q_INVOKABLE void openTaxon(const QString &taxonId);
    Q_INVOKABLE void closePage() { close(); }

    static QString taxonName(const TaxonHit &taxon);

Q_SIGNALS:
    void changed();

private:
    struct LifeLoad {
        LifeCollection collection;
        QList<BuddyLinkItem> buddies;
    };
    [[nodiscard]] static QCoro::Task<LifeLoad> fetch(HttpPelarvindeApi *api, QString token,
                                                    std::optional<QString> compareUserId);
    void refreshSeen();

    HttpPelarvindeApi *m_api; // owned by the root state, which outlives the page
    Session m_session;
    OpenTaxon m_openTaxon;
    LifeCollection m_collection;
    QList<BuddyLinkItem> m_buddies;
    std::optional<QString> m_compareUserId;
    bool m_loading = true;
    int m_tab = 0;
    int m_slice = 0;
    QString m_search;
    QSet<QString> m_missingShown;
    QSet<QString> m_openSites;
    KeyedListModel *m_seenCells;
};

// Shows the species collection over the current screen; completes when it closes.
[[nodiscard]] QCoro::Task<> showLifeCollectionPage(HttpPelarvindeApi *api, Session session,
                                                   LifeCollectionState::OpenTaxon openTaxon);
