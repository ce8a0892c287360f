#pragma once

#include "api/records/buddyrecords.h"
#include "api/records/catalogrecords.h"
#include "api/records/divelistitem.h"
#include "api/records/diveschool.h"
#include "api/records/session.h"
#include "api/records/slideshowopening.h"
#include "features/logbook/logbookrules.h"
#include "root/keyedlistmodel.h"
#include "root/screenstate.h"

#include <QtQml/qqmlregistration.h>
#include <functional>

class HttpPelarvindeApi;

// The catalogue screens the tabs open, installed by the shell; an unset one is not offered.
struct LogbookCatalogScreens {
    // The editors complete with whether they saved.
    std::function<QCoro::Task<bool>(CatalogGroup)> editCategory;
    std::function<QCoro::Task<bool>(CatalogGroup)> editTrip;
    std::function<QCoro::Task<bool>(DiveSchool)> editOperator;
    // The trip's dossier with the page's dives; completes when it closes.
    std::function<QCoro::Task<>(CatalogGroup, QList<DiveListItem>)> openTripDossier;
    std::function<QCoro::Task<>(SlideshowOpening)> openSlideshow;
};

// The logbook's categories, trips and dive schools tabs: the catalogue and the dives as
// the page loaded them, searched and sorted, and each row's actions with their dialogs.
class LogbookCatalogTabs : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the logbook page")
    Q_PROPERTY(KeyedListModel *categoryRows READ categoryRows CONSTANT)
    Q_PROPERTY(KeyedListModel *tripRows READ tripRows CONSTANT)
    Q_PROPERTY(KeyedListModel *schoolRows READ schoolRows CONSTANT)
    Q_PROPERTY(bool offersSlideshow READ offersSlideshow CONSTANT)
    Q_PROPERTY(bool offersCategoryEdit READ offersCategoryEdit CONSTANT)
    Q_PROPERTY(bool offersTripEdit READ offersTripEdit CONSTANT)
    Q_PROPERTY(bool offersSchoolEdit READ offersSchoolEdit CONSTANT)
    // The dialog that waits for an answer: "group-delete", "school-delete", "convert" or "".
    Q_PROPERTY(QString confirmKind READ confirmKind NOTIFY confirmChanged)
    Q_PROPERTY(QString confirmTitle READ confirmTitle NOTIFY confirmChanged)
    Q_PROPERTY(QString confirmBody READ confirmBody NOTIFY confirmChanged)
    // The convert dialog's check box: the dives leave the category too.
    Q_PROPERTY(bool convertClear READ convertClear WRITE setConvertClear NOTIFY confirmChanged)

public:
    enum Shelf { categoriesShelf, tripsShelf, schoolsShelf };

    // What the page hands over when its lists change.
    struct Source {
        QList<CatalogGroup> entries; // own categories and trips, then the shared trips
        QList<DiveListItem> dives;   // the own dives, in the page's order
        QList<BuddyFiche> buddies;
        LogbookSearchContext context;
    };

    struct Services {
        HttpPelarvindeApi *api = nullptr;
        std::function<Session()> session;
        LogbookCatalogScreens screens;
        // The page loads again; completes when it has.
        std::function<QCoro::Task<>()> reloadPage;
        // The globe and everything that shows the dives load again.
        std::function<void()> globeReload;
        // The page's one picked row ("operator" and the id).
        std::function<void(QString kind, QString id)> pickRow;
    };

    explicit LogbookCatalogTabs(Services services, QObject *parent = nullptr);

    KeyedListModel *categoryRows() const { return m_categoryRows; }
    KeyedListModel *tripRows() const { return m_tripRows; }
    KeyedListModel *schoolRows() const { return m_schoolRows; }
    bool offersSlideshow() const { return bool(m_services.screens.openSlideshow); }
    bool offersCategoryEdit() const { return bool(m_services.screens.editCategory); }
    bool offersTripEdit() const { return bool(m_services.screens.editTrip); }
    bool offersSchoolEdit() const { return bool(m_services.screens.editOperator); }
    const QString &confirmKind() const { return m_confirmKind; }
    QString confirmTitle() const;
    QString confirmBody() const;
    bool convertClear() const { return m_convertClear; }
    void setConvertClear(bool clear);

    void setSource(Source source);
    void setSchools(QList<DiveSchool> schools);
    void setSearch(const QString &text);
    void setLoading(bool loading);
    void setPicked(const QString &picked);
    // The shelf the page shows, if one of these; the others wait until they are shown.
    void setShownShelf(std::optional<Shelf> shelf);

    // The schools as the page loads its lists: false only when the load was dropped.
    [[nodiscard]] QCoro::Task<bool> loadSchools(QString token);

    // What the page shows for a shelf.
    QString emptyText(Shelf shelf) const;
    QString countText(Shelf shelf) const;
    qsizetype visibleCount(Shelf shelf) const;
    // The logbook's one direction: A to Z when true.
    void setAZ(bool az);

    QList<CatalogGroup> visibleCategories() const;
    QList<CatalogGroup> visibleTrips() const;
    QList<DiveSchool> visibleSchools() const;
    // The own dives filed under the group, in the page's order.
    QList<DiveListItem> divesOf(const CatalogGroup &group) const;
    // The page's count of them, else the service's.
    qint64 diveCountOf(const CatalogGroup &group) const;

    // Return on a row of the shown shelf, as a tap.
    Q_INVOKABLE void activate(int row);
    Q_INVOKABLE void openCategory(const QString &id);
    Q_INVOKABLE void openTrip(const QString &id);
    // The trip's dossier, when the trip is known and a dossier can open: whether it opened.
    bool openTripNow(const QString &id);
    Q_INVOKABLE void openSchool(const QString &id);
    Q_INVOKABLE void slideshow(const QString &groupId);
    Q_INVOKABLE void editGroup(const QString &groupId);
    Q_INVOKABLE void editSchool(const QString &id);
    Q_INVOKABLE void askDeleteGroup(const QString &groupId);
    Q_INVOKABLE void askConvert(const QString &categoryId);
    Q_INVOKABLE void askDeleteSchool(const QString &id);
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void cancelConfirm();

    [[nodiscard]] QCoro::Task<> deleteGroupFlow(QString token, CatalogGroup group, bool cascade);
    [[nodiscard]] QCoro::Task<> convertFlow(QString token, CatalogGroup category, bool clear);
    [[nodiscard]] QCoro::Task<> deleteSchoolFlow(QString token, QString schoolId);

Q_SIGNALS:
    void rowsChanged();
    void confirmChanged();
    // A category was tapped: the dives tab shows its dives, searched by its name.
    void categoryChosen(const QString &name);

private:
    void retranslate() override;
    void rebuild(Shelf shelf);
    void rebuildShown();
    QString token() const;
    const CatalogGroup *groupOf(const QString &id) const;
    const DiveSchool *schoolOf(const QString &id) const;
    QString groupSubtitle(const CatalogGroup &group) const;
    QString tripSubtitle(const CatalogGroup &group) const;
    // The first dive photo of the trip, trimmed; empty without one.
    QString tripCover(const CatalogGroup &group) const;
    bool groupMatches(const CatalogGroup &group, const QString &query, const QSet<int> &matchingDives) const;
    bool schoolMatches(const DiveSchool &school, const QString &query) const;
    void ask(const QString &kind, const QString &target);
    [[nodiscard]] QCoro::Task<> afterEditor(QCoro::Task<bool> editor, bool globe);
    [[nodiscard]] QCoro::Task<> reloadAll(bool globe);

    Services m_services;
    Source m_source;
    LogbookDiveSearch m_diveSearch;
    QHash<QString, int> m_diveIndex; // dive id → index into m_source.dives
    QList<DiveSchool> m_schools;
    QString m_search;
    bool m_loading = true;
    QString m_picked;
    std::optional<Shelf> m_shown;
    bool m_dirty[3] = {true, true, true};
    bool m_az = true;
    QList<int> m_visible[3]; // into the entries (categories, trips) or the schools
    QString m_confirmKind;
    QString m_confirmTarget;
    bool m_convertClear = false;
    LoadLane m_schoolsLane;
    KeyedListModel *m_categoryRows;
    KeyedListModel *m_tripRows;
    KeyedListModel *m_schoolRows;
};
