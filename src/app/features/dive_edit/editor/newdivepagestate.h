#pragma once

#include "api/records/buddyrecords.h"
#include "api/records/divelistitem.h"
#include "api/records/divepreview.h"
#include "api/records/session.h"
#include "features/dive_edit/editor/editorhearts.h"
#include "features/dive_edit/editor/editorhero.h"
#include "features/dive_edit/editor/editorsection.h"
#include "features/dive_edit/editor/newdivepageoptions.h"
#include "features/dive_edit/editor/shownewdivepage.h"
#include "features/dive_edit/sections/media/editormediaquestion.h"
#include "root/screenstate.h"
#include "widgets/editing/hydrationedittracking.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>

class DiveAfterSaveSection;
class DiveBuddySection;
class DiveCatalogSection;
class DiveConditionsSection;
class DiveKitSection;
class DiveMediaSection;
class DivePartySection;
class DivePlaceSection;
class DiveProfileSection;
class DiveSightingsSection;
class DiveSigningSection;
class DiveTanksSection;
class EditorFileDialogGuard;
class EditorStepper;
class QTimer;
struct DiveDetail;
struct SiteDetail;

// The dive editor: one state for a new, a stored and a shown dive. The core fields (time,
// number, depths, duration, notes, level, privacy) live here; every other part of the form
// is a section (see DiveEditorSection) that this state calls in a fixed order. Sections
// are installed in installSections().
//
// Save order: refusals and required fields of the core and of every section, the preview
// (overlap) and the who-dived question, prepareWrite of "place", "catalog", "buddy",
// "party", the write itself, then afterWrite of "place", the default log level, then
// "profile", "media", "sightings" (and every other section in installation order), and
// last — only for a save that closes the editor — afterWrite of "aftersave" (the
// invitation to copy, the signing question, the share offer).
class NewDivePageState : public ScreenState, public HydrationEditTracking {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by showNewDivePage")
    Q_MOC_INCLUDE("features/dive_edit/sections/place/placesection.h")
    Q_MOC_INCLUDE("features/dive_edit/sections/catalog/catalogsection.h")
    Q_MOC_INCLUDE("features/dive_edit/sections/conditions/conditionssection.h")
    Q_MOC_INCLUDE("features/dive_edit/sections/gear/tankssection.h")
    Q_MOC_INCLUDE("features/dive_edit/sections/gear/kitsection.h")
    Q_MOC_INCLUDE("features/dive_edit/sections/people/buddysection.h")
    Q_MOC_INCLUDE("features/dive_edit/sections/people/partysection.h")
    Q_MOC_INCLUDE("features/dive_edit/signing/signingsection.h")
    Q_MOC_INCLUDE("features/dive_edit/aftersave/aftersavesection.h")
    Q_MOC_INCLUDE("features/dive_edit/sections/media/mediasection.h")
    Q_MOC_INCLUDE("features/dive_edit/sections/sightings/sightingssection.h")
    Q_MOC_INCLUDE("features/dive_edit/profile/profilesection.h")
    // Mode and titles
    Q_PROPERTY(bool isEditing READ isEditing CONSTANT)
    Q_PROPERTY(bool readOnly READ readOnly CONSTANT)
    Q_PROPERTY(QString pageKey READ pageKey CONSTANT)
    Q_PROPERTY(QString titleKey READ titleKey CONSTANT)
    Q_PROPERTY(bool stepping READ hasStepHost CONSTANT)
    Q_PROPERTY(bool stepUpEnabled READ stepUpEnabled NOTIFY chromeChanged)
    Q_PROPERTY(bool stepDownEnabled READ stepDownEnabled NOTIFY chromeChanged)
    Q_PROPERTY(bool stepNewestFirst READ stepNewestFirst CONSTANT)
    // Load and save chrome
    Q_PROPERTY(bool loading READ loading NOTIFY chromeChanged)
    Q_PROPERTY(bool listsLoading READ listsLoading NOTIFY chromeChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY chromeChanged)
    Q_PROPERTY(bool showLoadChrome READ showLoadChrome NOTIFY chromeChanged)
    Q_PROPERTY(QString loadChromeKey READ loadChromeKey NOTIFY chromeChanged)
    Q_PROPERTY(bool loadFailed READ loadFailed NOTIFY chromeChanged)
    Q_PROPERTY(QString loadFailedBodyKey READ loadFailedBodyKey NOTIFY chromeChanged)
    Q_PROPERTY(bool offlineCopyShown READ offlineCopyShown NOTIFY chromeChanged)
    Q_PROPERTY(QString offlineCopyBodyKey READ offlineCopyBodyKey NOTIFY formChanged)
    Q_PROPERTY(QString message READ message NOTIFY chromeChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY chromeChanged)
    Q_PROPERTY(bool formEnabled READ formEnabled NOTIFY chromeChanged)
    Q_PROPERTY(bool previewSettled READ previewSettled NOTIFY chromeChanged)
    Q_PROPERTY(bool canCopyPrevious READ canCopyPrevious NOTIFY chromeChanged)
    Q_PROPERTY(bool offersStoryCard READ offersStoryCard CONSTANT)
    // The dive exists (stored, or created by a save that kept the editor open).
    Q_PROPERTY(bool hasDiveId READ hasDiveId NOTIFY chromeChanged)
    // Level and privacy
    Q_PROPERTY(QString logLevel READ logLevel WRITE chooseLogLevel NOTIFY formChanged)
    Q_PROPERTY(bool showLogExtras READ showLogExtras NOTIFY formChanged)
    Q_PROPERTY(bool showTripField READ showTripField NOTIFY formChanged)
    Q_PROPERTY(bool showCategoryField READ showCategoryField NOTIFY formChanged)
    Q_PROPERTY(bool professional READ professional NOTIFY formChanged)
    Q_PROPERTY(QString visibility READ visibility WRITE setVisibility NOTIFY formChanged)
    Q_PROPERTY(QString visibilityHintKey READ visibilityHintKey NOTIFY formChanged)
    // Time and number
    Q_PROPERTY(QDateTime startedAt READ startedAt WRITE setStartedAt NOTIFY formChanged)
    Q_PROPERTY(QString dateLine READ dateLine NOTIFY formChanged)
    Q_PROPERTY(QString numberLine READ numberLine NOTIFY formChanged)
    Q_PROPERTY(bool repetitive READ repetitive WRITE setRepetitive NOTIFY formChanged)
    Q_PROPERTY(bool noPreviousDive READ noPreviousDive NOTIFY formChanged)
    Q_PROPERTY(QString repetitiveTip READ repetitiveTip NOTIFY formChanged)
    // Core texts, in the entry units
    Q_PROPERTY(QString depth READ depth WRITE setDepth NOTIFY formChanged)
    Q_PROPERTY(QString meanDepth READ meanDepth WRITE setMeanDepth NOTIFY formChanged)
    Q_PROPERTY(QString minutes READ minutes WRITE setMinutes NOTIFY formChanged)
    Q_PROPERTY(QString stop READ stop WRITE setStop NOTIFY formChanged)
    Q_PROPERTY(QString si READ si WRITE setSi NOTIFY formChanged)
    Q_PROPERTY(QString notes READ notes WRITE setNotes NOTIFY formChanged)
    Q_PROPERTY(QString catalogNotes READ catalogNotes NOTIFY formChanged)
    // Entry units
    Q_PROPERTY(bool imperial READ imperial WRITE setEntryImperial NOTIFY formChanged)
    Q_PROPERTY(bool fahrenheit READ fahrenheit WRITE setEntryFahrenheit NOTIFY formChanged)
    Q_PROPERTY(QString depthUnit READ depthUnit NOTIFY formChanged)
    Q_PROPERTY(QString unitsSummary READ unitsSummary NOTIFY formChanged)
    Q_PROPERTY(bool unitsExpanded READ unitsExpanded WRITE setUnitsExpanded NOTIFY formChanged)
    // Hearts, owner and the hero, the checks' question
    Q_PROPERTY(EditorHearts *hearts READ hearts CONSTANT)
    Q_PROPERTY(EditorHero *hero READ hero CONSTANT)
    Q_PROPERTY(EditorQuestion *saveCheck READ saveCheck CONSTANT)
    Q_PROPERTY(QString ownerName READ ownerName NOTIFY formChanged)
    Q_PROPERTY(bool hasUnsavedEditsNow READ hasUnsavedEdits NOTIFY formChanged)
    // The sections, each for its panel; installed with the editor, so fixed for its life.
    Q_PROPERTY(DivePlaceSection *place READ place CONSTANT)
    Q_PROPERTY(DiveCatalogSection *catalog READ catalog CONSTANT)
    Q_PROPERTY(DiveConditionsSection *conditions READ conditions CONSTANT)
    Q_PROPERTY(DiveTanksSection *tanks READ tanks CONSTANT)
    Q_PROPERTY(DiveKitSection *kit READ kit CONSTANT)
    Q_PROPERTY(DiveBuddySection *buddy READ buddy CONSTANT)
    Q_PROPERTY(DivePartySection *party READ party CONSTANT)
    Q_PROPERTY(DiveSigningSection *signing READ signing CONSTANT)
    Q_PROPERTY(DiveAfterSaveSection *afterSave READ afterSave CONSTANT)
    Q_PROPERTY(DiveMediaSection *media READ media CONSTANT)
    Q_PROPERTY(DiveSightingsSection *sightings READ sightings CONSTANT)
    Q_PROPERTY(DiveProfileSection *profile READ profile CONSTANT)

public:
    NewDivePageState(DiveEditorServices services, NewDivePageOptions options, QObject *parent = nullptr);
    ~NewDivePageState() override;

    // Sections, in the order the editor calls them.
    void addSection(const QString &name, DiveEditorSection *section);
    QObject *section(const QString &name) const;
    DivePlaceSection *place() const;
    DiveCatalogSection *catalog() const;
    DiveConditionsSection *conditions() const;
    DiveTanksSection *tanks() const;
    DiveKitSection *kit() const;
    DiveBuddySection *buddy() const;
    DivePartySection *party() const;
    DiveSigningSection *signing() const;
    DiveAfterSaveSection *afterSave() const;
    DiveMediaSection *media() const;
    DiveSightingsSection *sightings() const;
    DiveProfileSection *profile() const;
    QStringList sectionNames() const;
    // The editor-wide facts handed to every section.
    DiveEditorContext context() const;
    const DiveEditorServices &services() const { return m_services; }
    const NewDivePageOptions &options() const { return m_options; }

    // HydrationEditTracking
    // A new dive tracks as well: closing it asks before its edits are lost.
    bool tracksEdits() const override { return !m_options.readOnly; }
    Snapshot editSnapshot() const override;
    bool editorShown() const override { return !isClosed(); }
    // Load work: what it changes is neither the diver's edit nor, for a dive shown from
    // its list row, a change to send.
    template <typename Body> decltype(auto) hydrate(Body &&body) {
        const ListCopyFold fold(*this);
        return HydrationEditTracking::hydrate(std::forward<Body>(body));
    }

    bool isEditing() const { return m_options.existingDiveId.has_value(); }
    bool readOnly() const { return m_options.readOnly; }
    QString pageKey() const;
    QString titleKey() const;
    bool hasStepHost() const { return m_options.stepHost != nullptr; }
    bool stepUpEnabled() const;
    bool stepDownEnabled() const;
    bool stepNewestFirst() const { return m_options.stepNewestFirst; }

    bool loading() const { return m_loading; }
    bool listsLoading() const { return m_listsLoading; }
    // Busy is only ever the save: the editor's other work runs quietly.
    bool saving() const { return busy(); }
    bool showLoadChrome() const { return m_loading || saving() || m_listsLoading; }
    QString loadChromeKey() const;
    bool loadFailed() const;
    QString loadFailedBodyKey() const;
    bool offlineCopyShown() const {
        return (m_offlineCopy && m_storedCopyApplied && !loadFailed()) || listCopyShown();
    }
    // The stored dive did not come for want of the service: the form edits the list row,
    // and a save sends only what the diver changed.
    bool listCopyShown() const;
    QString offlineCopyBodyKey() const;
    bool offlineCopy() const { return m_offlineCopy; }
    bool storedCopyApplied() const { return m_storedCopyApplied; }
    bool shownFromCache() const { return m_shownFromCache; }
    QString message() const { return m_message; }
    bool canSave() const { return !m_options.readOnly && !saving() && !m_loading && !loadFailed(); }
    bool formEnabled() const { return !m_options.readOnly && !loadFailed(); }
    bool previewSettled() const { return m_previewSettled; }
    bool previewLoaded() const { return m_previewLoaded; }
    const DivePreview &preview() const { return m_preview; }
    bool canCopyPrevious() const;
    bool offersStoryCard() const { return bool(m_services.openStoryCard); }

    QString logLevel() const { return m_logLevel; }
    void chooseLogLevel(const QString &level);
    bool showLogExtras() const { return m_logLevel != QLatin1String("basic"); }
    bool showTripField() const { return showLogExtras(); }
    bool showCategoryField() const { return professional(); }
    bool professional() const { return m_logLevel == QLatin1String("professional"); }
    QString visibility() const { return m_visibility; }
    void setVisibility(const QString &visibility);
    QString visibilityHintKey() const;

    QDateTime startedAt() const { return m_startedAt; }
    void setStartedAt(const QDateTime &startedAt);
    // The day from 1990 to tomorrow, then the hour and minute; then the preview, the surface
    // interval and the air temperature follow the new start.
    Q_INVOKABLE void pickWhen();
    QString dateLine() const;
    QString numberLine() const;
    qint64 displayNumber() const;
    // The dive's place within its day, (index, total): a new dive's from the preview, a
    // stored dive's counted over the opener's day peers, else loaded for its start minute.
    std::optional<QPair<qint64, qint64>> dayPosition() const;
    bool repetitive() const { return m_repetitive; }
    void setRepetitive(bool repetitive);
    bool noPreviousDive() const { return m_noPreviousDive; }
    QString repetitiveTip() const;
    std::optional<qint64> repetitiveTipMinutes() const;

    QString depth() const { return m_depth; }
    void setDepth(const QString &text);
    QString meanDepth() const { return m_meanDepth; }
    void setMeanDepth(const QString &text);
    QString minutes() const { return m_minutes; }
    void setMinutes(const QString &text);
    QString stop() const { return m_stop; }
    void setStop(const QString &text);
    QString si() const { return m_si; }
    void setSi(const QString &text);
    QString notes() const { return m_notes; }
    void setNotes(const QString &text);
    QString catalogNotes() const { return m_catalogNotes.value_or(QString()); }
    // Keeps a catalogue site's notes to offer, and puts them into blank notes.
    void rememberCatalogNotes(const QString &notes);
    Q_INVOKABLE void appendCatalogNotes();

    bool imperial() const;
    bool fahrenheit() const;
    void setEntryImperial(bool imperial);
    void setEntryFahrenheit(bool fahrenheit);
    QString depthUnit() const;
    QString unitsSummary() const;
    bool unitsExpanded() const { return m_unitsExpanded; }
    void setUnitsExpanded(bool expanded);

    EditorHearts *hearts() const { return m_hearts; }
    EditorHero *hero() const { return m_hero; }
    // The open question of the save checks: "dive-missing-fields", "dive-overlap" (both
    // answered by their one button) or "dive-who-check" (yes: alone, no: add a buddy).
    EditorQuestion *saveCheck() const { return m_saveCheck; }
    QString ownerName() const;

    std::optional<QString> editorDiveId() const;
    bool hasDiveId() const { return editorDiveId().has_value(); }
    std::optional<QString> createdDiveId() const { return m_createdDiveId; }
    const QList<BuddyLinkItem> &buddyLinks() const { return m_buddyLinks; }
    bool hasLinkedBuddies() const { return !m_buddyLinks.isEmpty(); }
    const nlohmann::ordered_json *loadedDive() const { return m_loadedDive.get(); }
    std::optional<double> durationSeconds() const;

    // The first load, or a retry's; awaitable for tests.
    [[nodiscard]] QCoro::Task<> bootstrap();
    // Starts the load the way an opened page does (after the first frame, or 200 ms later
    // inside a step host, where only the newest stepped editor loads).
    void scheduleHydration();
    Q_INVOKABLE void retryLoad();
    // Saves; with keepOpen the editor stays open and no after-save prompt runs.
    // Completes with the saved dive's id, or none.
    [[nodiscard]] QCoro::Task<std::optional<QString>> save(bool keepOpen = false);
    Q_INVOKABLE void saveFromView();
    Q_INVOKABLE void stepFromView(int delta);
    Q_INVOKABLE void copyFromPrevious();
    Q_INVOKABLE void openStoryCard();
    Q_INVOKABLE void applyRepetitiveTip();
    Q_INVOKABLE void dismissRepetitiveTip();
    // The close button or Escape: closes without a result, after asking whether unsaved
    // edits are to be saved or discarded.
    Q_INVOKABLE void requestDismiss();

    // A short note of a section for the snack bar.
    void showSnack(const QString &text);

    // A notice about this dive arrived: the party and buddy data are refreshed.
    [[nodiscard]] QCoro::Task<> focusFromNotice();

    // A field of another section the editor needs to know (its text changed).
    void sectionChanged();
    // The dive's start or duration moved: an overlap found earlier no longer holds.
    void startOrDurationChanged();

Q_SIGNALS:
    void formChanged();
    void chromeChanged();
    // The editor asks its page to close, with whether something was saved.
    void closeRequested(bool saved);
    void saved(const QString &diveId);
    // The diver chose to add a buddy instead of saving alone: the buddy field takes focus.
    void focusBuddyRequested();

protected:
    // The number line, the date, the repetitive tip and the owner are worded here.
    void retranslate() override;

private:
    void installSections();
    void initFromOptions();
    // Writes a stored copy into the form (inside a hydration scope); fields of `keep`
    // (snapshot keys the diver edited) stay as they are.
    void applyStoredDive(const DiveDetail &dive, const QStringList &keep = {});
    void applyCoreStored(const DiveDetail &dive, const QStringList &keep);
    // A new dive opened at a site takes the site's typical values into its empty fields.
    void applySitePrefill(const SiteDetail &site);
    void showCachedCopy();
    [[nodiscard]] QCoro::Task<> hydrateLists(Ticket ticket);
    [[nodiscard]] QCoro::Task<> hydrateListsWithin(Ticket ticket, int limitMs);
    [[nodiscard]] QCoro::Task<> runBootstrap();
    bool needsWhoCheck() const;
    void leaveOutUnchanged(DiveDraft &draft) const;
    // Leaves out of the patch every key whose value is as `before` has it.
    static void leaveOutAsBefore(DiveDraft &draft, const nlohmann::ordered_json &before);
    // What a load changed goes into the list row's copy of the draft too.
    class ListCopyFold {
    public:
        explicit ListCopyFold(NewDivePageState &state);
        ~ListCopyFold();
        ListCopyFold(const ListCopyFold &) = delete;
        ListCopyFold &operator=(const ListCopyFold &) = delete;

    private:
        NewDivePageState &m_state;
        std::shared_ptr<nlohmann::ordered_json> m_before;
    };
    bool tracksListCopy() const { return m_listCopy && !m_storedCopyApplied; }
    // Whether a load begun with `ticket` still counts: the newest, the editor open and,
    // in a step host, the newest stepped editor.
    bool isLiveLoad(const Ticket &ticket) const;
    bool newestStepped() const;
    // Work whose failure the diver is not told of (a default, a list, a refresh).
    static RunStyle quietly() { return RunStyle{false, nullptr, [](const QString &) {}}; }
    // What one quiet fetch got: its value, or the failure's text for the diver.
    template <typename T> struct Fetched {
        std::optional<T> value;
        QString failure;
        int status = 0; // of a refused request; a lost session is worded on its own
    };
    // Runs `task` as a quiet action (busy and the failure line stay as they are).
    template <typename T> [[nodiscard]] QCoro::Task<Fetched<T>> fetched(QCoro::Task<T> task, const char *failureKey);
    // A load that settled without the service: no previous dive, or the copy shown stays.
    void settleUnloaded();
    // The stored dive did not come: the copy shown goes offline, or the load panel shows.
    void showLoadFailure(int status, const QString &text);
    void markOfflineCopy(bool offline);
    void noteServerFailure();
    void setLoading(bool loading);
    void setListsLoading(bool loading);
    void setMessage(const QString &message);
    // Whether the text changed.
    bool setCoreText(QString &field, const QString &text);
    // The entry units changed from `from`: the texts are rewritten in the new ones.
    void followEntryUnits(const DiveEditorContext &from);
    void recalcSurfaceInterval();
    void startHeroPhoto();
    [[nodiscard]] QCoro::Task<> hydrateCore(QString token, Ticket ticket);
    // How a save that got past its questions ended.
    struct SaveEnd {
        std::optional<QString> diveId; // once the service holds the dive
        std::optional<QString> siteId;
        // Why it stopped before the write, or what failed in the follow-ups after it.
        std::optional<QString> stop;
        bool overlap = false; // another dive of the diver's lies in the same time
    };
    // The refusals, the required fields and the who-dived question (the diver is told why
    // the save stops): whether it goes on.
    [[nodiscard]] QCoro::Task<bool> askBeforeSave(QString token, bool keepOpen);
    // The preview, the sections' refusals, the write and its follow-ups.
    [[nodiscard]] QCoro::Task<> writeDive(QString token, bool keepOpen, std::shared_ptr<SaveEnd> end);
    // The write itself: it touches no editor, so that the id and the detail cache hold even
    // when the editor closed before the service answered.
    [[nodiscard]] static QCoro::Task<> writeToService(HttpPelarvindeApi *api, QString token,
                                                      std::optional<QString> stored, DiveDraft draft,
                                                      std::shared_ptr<SaveEnd> end);
    [[nodiscard]] QCoro::Task<std::optional<bool>> askOverlap();
    [[nodiscard]] QCoro::Task<> refreshPreview(bool derive);
    [[nodiscard]] QCoro::Task<> runPickWhen();
    [[nodiscard]] QCoro::Task<> loadDayPosition(Ticket ticket);
    bool ownDive() const;
    [[nodiscard]] QCoro::Task<> chooseDefaultLogLevel(Ticket ticket);
    [[nodiscard]] QCoro::Task<> rememberLevel(QString level);
    // "buddies" without a linked buddy: says who sees the dive, offers the buddies sheet,
    // then takes "buddies" whatever the answer.
    [[nodiscard]] QCoro::Task<> askBuddiesVisibility();
    void applyBuddyLinks(const QList<BuddyLinkItem> &links);
    [[nodiscard]] QCoro::Task<> runSave(bool keepOpen);
    [[nodiscard]] QCoro::Task<std::optional<bool>> askDialog(QString key, QString body);
    // Why the save cannot start (read-only, nothing loaded, sharing unverified); none when
    // it can.
    std::optional<QString> refusalBeforeSave() const;
    [[nodiscard]] QCoro::Task<bool> stepSave();
    [[nodiscard]] QCoro::Task<> askBeforeClose();
    [[nodiscard]] static QCoro::Task<> loadSentAdopts(QPointer<DiveAfterSaveSection> after, QString diveId);
    [[nodiscard]] QCoro::Task<> stepBy(int delta);
    QStringList missingRequiredFields() const;
    std::optional<double> parsedDepthM(const QString &text) const;
    DiveDraft buildDraft() const;
    DiveEditorSection *sectionNamed(const QString &name) const;
    template <typename T> T *sectionAs(const char *name) const {
        return qobject_cast<T *>(sectionNamed(QString::fromLatin1(name)));
    }
    QString accessToken() const;
    bool offlineNow() const;

    DiveEditorServices m_services;
    NewDivePageOptions m_options;
    QList<QPair<QString, QPointer<DiveEditorSection>>> m_sections;
    EditorStepper *m_stepper = nullptr;

    // Load and save bookkeeping: the newest load's ticket (a retry takes a new one).
    std::optional<Ticket> m_load;
    quint64 m_hydrationTicket = 0;
    QTimer *m_hydrationTimer = nullptr;
    bool m_loading = true;
    bool m_listsLoading = true;
    bool m_storedCopyApplied = false;
    bool m_shownFromCache = false;
    bool m_offlineCopy = false;
    std::optional<int> m_loadErrorStatus; // the failure of a stored dive's load (0: not HTTP)
    QString m_message;
    std::optional<QString> m_appliedDiveId;
    bool m_previewSettled = false;
    bool m_previewLoaded = false;
    std::optional<QString> m_createdDiveId;
    bool m_stepSaving = false;
    bool m_askingToClose = false;
    bool m_whoChecked = false;
    std::shared_ptr<nlohmann::ordered_json> m_loadedDive;
    // A stored dive opened from its row: the patch its values give, as loads left them.
    std::shared_ptr<nlohmann::ordered_json> m_listCopy;
    // A number a load wrote: its text then and the stored value behind it, so that a text
    // the diver left alone saves the stored value exactly.
    struct LoadedNumber {
        QString text;
        double value = 0;
    };
    std::optional<LoadedNumber> m_loadedDepth, m_loadedMeanDepth, m_loadedMinutes, m_loadedSi, m_loadedStop;
    std::optional<QString> m_storedLogLevel;
    QList<BuddyLinkItem> m_buddyLinks;

    // Context
    std::optional<LogbookSettings> m_logbookSettings;
    DivePreview m_preview;

    // The dive's core
    QDateTime m_startedAt;
    bool m_pickingWhen = false;
    std::optional<QDateTime> m_loadedStartedAt;
    std::optional<qint64> m_storedNumber;
    std::optional<QPair<qint64, qint64>> m_loadedDayPosition;
    std::optional<QDateTime> m_loadedDayPositionAt; // the start it was loaded for
    QString m_minutes;
    QString m_si;
    QString m_stop;
    QString m_depth;
    QString m_meanDepth;
    QString m_notes;
    std::optional<QString> m_catalogNotes;
    bool m_repetitive = false;
    bool m_noPreviousDive = false;
    bool m_tipDismissed = false;
    QString m_logLevel = QStringLiteral("basic");
    bool m_levelChosen = false; // by the diver, so the account's default no longer applies
    QString m_visibility = QStringLiteral("private");
    std::optional<bool> m_entryImperial;
    std::optional<bool> m_entryFahrenheit;
    bool m_unitsExpanded = false;
    EditorHearts *m_hearts = nullptr;
    EditorHero *m_hero = nullptr;
    EditorQuestion *m_saveCheck = nullptr;
    EditorFileDialogGuard *m_fileDialogs = nullptr;
};
