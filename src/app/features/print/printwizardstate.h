/*
 * Declares the state behind the wizard's QML page: the options on screen, the picked dives and
 * sites, and the entry points that load and preview. Design options are kept in two overlay
 * structs, and the template id decides which one most option getters read. QML can write one
 * property directly, the filter text; other changes go through invokable methods. Properties share
 * a few change signals, so one emit makes QML read a whole group again. What is printed depends
 * either on id lists handed over in Deps or on choices held in the members.
 */
#pragma once

#include <chrono>

#include "api/printjobs.h"
#include "api/records/divelistitem.h"
#include "api/records/printrecords.h"
#include "api/records/session.h"
#include "api/records/siterecords.h"
#include "features/print/printpreviewinput.h"
#include "root/keyedlistmodel.h"
#include "root/screenstate.h"

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

// Only a pointer to the client is used in this header, so the forward declaration is enough and
// includers do not pull in the client's own header.
class HttpPelarvindeApi;

// The print wizard: what goes into the printed logbook (the whole logbook, a picked
// selection, or the dive or site it was opened from), the design and its options, and the
// run that asks the service for the snapshot, fetches photos and maps, makes the PDF and
// opens the preview.
class PrintWizardState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by showPrintWizardPage")
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool making READ making NOTIFY makingChanged)
    Q_PROPERTY(bool entryLocked READ entryLocked CONSTANT)
    Q_PROPERTY(QStringList entryLines READ entryLines NOTIFY textsChanged)
    Q_PROPERTY(QString templateId READ templateId NOTIFY optionsChanged)
    Q_PROPERTY(bool night READ night NOTIFY optionsChanged)
    Q_PROPERTY(QString coverTitle READ coverTitle NOTIFY coverTextsChanged)
    Q_PROPERTY(QString coverSubtitle READ coverSubtitle NOTIFY coverTextsChanged)
    Q_PROPERTY(bool includeDives READ includeDives NOTIFY optionsChanged)
    Q_PROPERTY(bool includeSites READ includeSites NOTIFY optionsChanged)
    Q_PROPERTY(bool includeShared READ includeShared NOTIFY optionsChanged)
    Q_PROPERTY(bool includeNonprintable READ includeNonprintable NOTIFY optionsChanged)
    Q_PROPERTY(bool includeBuddyNames READ includeBuddyNames NOTIFY optionsChanged)
    Q_PROPERTY(bool includeBuddyPhotos READ includeBuddyPhotos NOTIFY optionsChanged)
    Q_PROPERTY(int photos READ photos NOTIFY optionsChanged)
    Q_PROPERTY(QString mapStyle READ mapStyle NOTIFY optionsChanged)
    Q_PROPERTY(bool compact READ compact NOTIFY optionsChanged)
    Q_PROPERTY(bool inkSaver READ inkSaver NOTIFY optionsChanged)
    Q_PROPERTY(bool showCoords READ showCoords NOTIFY optionsChanged)
    Q_PROPERTY(bool includePrice READ includePrice NOTIFY optionsChanged)
    Q_PROPERTY(bool showToc READ showToc NOTIFY optionsChanged)
    Q_PROPERTY(bool showStats READ showStats NOTIFY optionsChanged)
    Q_PROPERTY(bool photosNote READ photosNote NOTIFY optionsChanged)
    Q_PROPERTY(bool pickMode READ pickMode NOTIFY optionsChanged)
    Q_PROPERTY(QString filterText READ filterText WRITE setFilterText NOTIFY filterTextChanged)
    Q_PROPERTY(QString wholeSubtitle READ wholeSubtitle NOTIFY textsChanged)
    Q_PROPERTY(QString pickSubtitle READ pickSubtitle NOTIFY textsChanged)
    Q_PROPERTY(KeyedListModel *diveRows READ diveRows CONSTANT)
    Q_PROPERTY(KeyedListModel *siteRows READ siteRows CONSTANT)
public:
    // Bundles what the wizard needs from outside, so a caller can replace the preview, the
    // language source and both time limits without touching the class. entryLocked() reads the two
    // id lists from the copy kept in m_deps.
    struct Deps {
        HttpPelarvindeApi *api = nullptr;
        Session session;
        // An absent list and an empty list mean different things here: has_value() is true for an
        // empty list as well, so handing over zero ids still locks the wizard.
        std::optional<QStringList> diveIds;
        std::optional<QStringList> siteIds;
        // Shows the preview; completes once it is closed.
        std::function<QCoro::Task<>(PrintPreviewInput)> openPreview;
        // The language the printed texts are asked in ("nl", "en_GB"…).
        std::function<QString()> language;
        // A service that never answers or a build that never ends fails the run instead of hanging it.
        std::chrono::milliseconds jobTimeLimit = std::chrono::seconds(90);
        std::chrono::milliseconds buildTimeLimit = std::chrono::seconds(90);
    };
    explicit PrintWizardState(Deps deps, QObject *parent = nullptr);

    bool loading() const { return m_loading; }
    bool making() const { return m_making; }
    // Either list is enough to lock the choice. QML sees this as CONSTANT and is never told of a
    // change, so the lists in m_deps must stay as they were at construction.
    bool entryLocked() const { return m_deps.diveIds.has_value() || m_deps.siteIds.has_value(); }
    QStringList entryLines() const;
    QString templateId() const { return m_templateId; }
    // This is the switch behind the paired getters below. The exact text night_ledger selects the
    // dark overlay; other ids, the default reef_folio included, select the light one.
    bool night() const { return m_templateId == QLatin1String("night_ledger"); }
    QString coverTitle() const { return m_coverTitle; }
    QString coverSubtitle() const { return m_coverSubtitle; }
    bool includeDives() const { return m_includeDives; }
    bool includeSites() const { return m_includeSites; }
    bool includeShared() const { return m_includeShared; }
    bool includeNonprintable() const { return m_includeNonprintable; }
    bool includeBuddyNames() const { return m_includeBuddyNames; }
    bool includeBuddyPhotos() const { return m_includeBuddyPhotos; }
    // Each overlay keeps its own number, so a change of template shows the other design's value
    // instead of carrying one across. With 2 in the light overlay and 0 in the dark one, going
    // from reef_folio to night_ledger turns the answer from 2 into 0.
    int photos() const { return int(night() ? m_dark.photos : m_light.photos); }
    QString mapStyle() const { return night() ? m_dark.mapStyle : m_light.mapStyle; }
    // The density is a text in the overlay and a switch on the page, so a density other than
    // "compact" reads as off.
    bool compact() const { return (night() ? m_dark.density : m_light.density) == QLatin1String("compact"); }
    // Reads the dark overlay whatever design is chosen, so it can be true while a light design is
    // shown.
    bool inkSaver() const { return m_dark.paperMode == QLatin1String("ink_saver"); }
    bool showCoords() const { return night() ? m_dark.showCoords : m_light.showCoords; }
    bool includePrice() const { return night() ? m_dark.includePrice : m_light.includePrice; }
    bool showToc() const { return night() ? m_dark.showToc : m_light.showToc; }
    // The counterpart of inkSaver(): this one exists in the light overlay only and does not follow
    // night().
    bool showStats() const { return m_light.showStats; }
    // The bound is exclusive: 80 dives give no note, 81 do. The property is announced by
    // optionsChanged, so code that alters the effective dive count must emit that signal or the
    // note stays as it was.
    bool photosNote() const { return effectiveDiveCount() > 80; }
    bool pickMode() const { return m_pickMode; }
    QString filterText() const { return m_filterText; }
    void setFilterText(const QString &text);
    QString wholeSubtitle() const;
    QString pickSubtitle() const;
    // The property is CONSTANT because QML keeps this one model object while rows change inside
    // it. Replacing the pointer later would leave the page on the old model.
    KeyedListModel *diveRows() const { return m_diveRows; }
    KeyedListModel *siteRows() const { return m_siteRows; }

    // Hands out a reference to the live member. It shows later edits and ends with this object, so
    // copy the struct where a fixed set of options is needed across a wait.
    const PrintOverlayReef &lightOverlay() const { return m_light; }
    const PrintOverlayNight &darkOverlay() const { return m_dark; }
    QStringList pickedDiveIds() const { return m_pickedDives; }
    QStringList pickedSiteIds() const { return m_pickedSites; }
    int effectiveDiveCount() const;
    // The job the run would ask for now.
    PrintJobRequest jobRequest() const;

    // The nodiscard mark makes the compiler warn when a caller drops the task, since that would
    // lose both the moment of completion and an exception carried by it.
    [[nodiscard]] QCoro::Task<> load();
    [[nodiscard]] QCoro::Task<> runPreview();

    Q_INVOKABLE void chooseTemplate(const QString &id);
    Q_INVOKABLE void editCoverTitle(const QString &text);
    Q_INVOKABLE void editCoverSubtitle(const QString &text);
    Q_INVOKABLE void setInclude(const QString &which, bool on);
    Q_INVOKABLE void choosePhotos(int photos);
    Q_INVOKABLE void chooseMapStyle(const QString &style);
    Q_INVOKABLE void setCompact(bool on);
    Q_INVOKABLE void setInkSaver(bool on);
    Q_INVOKABLE void setShowCoords(bool on);
    Q_INVOKABLE void setIncludePrice(bool on);
    Q_INVOKABLE void setShowToc(bool on);
    Q_INVOKABLE void setShowStats(bool on);
    Q_INVOKABLE void setPickMode(bool on);
    Q_INVOKABLE void togglePickDive(const QString &id);
    Q_INVOKABLE void togglePickSite(const QString &id);
    Q_INVOKABLE void pickAllDives();
    Q_INVOKABLE void pickNoDives();
    Q_INVOKABLE void pickAllSites();
    Q_INVOKABLE void pickNoSites();
    // Returns nothing, unlike runPreview(), so a QML handler can call it without having a task to
    // hold.
    Q_INVOKABLE void startPreview();
    Q_INVOKABLE void closePage() { close(); }

Q_SIGNALS:
    void loadingChanged();
    void makingChanged();
    void optionsChanged();
    void coverTextsChanged();
    void filterTextChanged();
    void textsChanged();

private:
    void retranslate() override;
    void refillCover();
    void rebuildRows();
    // Carries just what a site row needs, while visibleDives() hands back whole dive records. The
    // count starts at zero, so a site without counted dives still has a defined number.
    struct SiteEntry {
        QString id;
        QString name;
        qint64 diveCount = 0;
    };
    QList<DiveListItem> visibleDives() const;
    QList<SiteEntry> visibleSites() const;
    void setMaking(bool on);
    [[nodiscard]] QCoro::Task<> runPreviewFlow();

    Deps m_deps;
    // Neither model pointer has an initial value here, so the constructor has to set both before a
    // getter can be called.
    KeyedListModel *m_diveRows;
    KeyedListModel *m_siteRows;
    // Starts true so that the page's first bindings already read as loading, before load() has had
    // a turn.
    bool m_loading = true;
    bool m_making = false;
    // Whether the stored preferences were read; without them nothing is saved over them.
    bool m_prefsRead = false;
    // The default is not the night design, so until another template is chosen the paired getters
    // answer from m_light.
    QString m_templateId = QStringLiteral("reef_folio");
    PrintOverlayReef m_light;
    PrintOverlayNight m_dark;
    QString m_coverTitle;
    QString m_coverSubtitle;
    bool m_includeDives = true;
    bool m_includeSites = true;
    // Shared records, nonprintable ones and buddy photos start switched off and need a deliberate
    // choice; dives, sites and buddy names start switched on.
    bool m_includeShared = false;
    bool m_includeNonprintable = false;
    bool m_includeBuddyNames = true;
    bool m_includeBuddyPhotos = false;
    bool m_pickMode = false;
    QString m_filterText;
    QList<DiveListItem> m_dives;
    QList<UserSite> m_sites;
    // Picks are held as ids rather than row numbers, so a pick does not depend on where its row
    // currently stands.
    QStringList m_pickedDives;
    QStringList m_pickedSites;
};

// Pushes the print wizard as a page and completes when it is closed. Without lists: the
// whole logbook; with `diveIds` or `siteIds`: exactly those. The client must outlive it.
[[nodiscard]] QCoro::Task<> showPrintWizardPage(HttpPelarvindeApi *api, Session session,
                                                std::optional<QStringList> diveIds = std::nullopt,
                                                std::optional<QStringList> siteIds = std::nullopt);
