#pragma once

#include "api/records/buddyrecords.h"
#include "api/records/divelistitem.h"
#include "api/records/divepreview.h"
#include "api/records/globerecords.h"
#include "api/records/session.h"
#include "api/records/sitelife.h"
#include "features/dive_edit/editorsection.h"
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

class EditorStepHost;
class HttpTransport;
struct DiveDetail;
class EditorStepper;
class QTimer;

// How the editor was opened; fixed for its whole life.
struct NewDivePageOptions {
    QList<GlobeMarker> sites;              // the opener's site markers (layer and position)
    std::optional<QString> siteId;         // a site to start a new dive at
    std::optional<QString> siteLabel;      // its name, shown before anything loads
    std::optional<QString> existingDiveId; // none for a new dive
    std::optional<DiveListItem> seed;      // the list row of that dive, shown at once
    bool prefillFromSite = false;
    std::optional<SiteLife> siteLife;
    bool readOnly = false;
    std::function<void(qint64 count, bool hearted)> onHeart;
    EditorStepHost *stepHost = nullptr; // set when the editor is one page of a step host
    bool stepNewestFirst = true;
    std::optional<QList<DiveListItem>> dayPeers;
};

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
    // Hearts and owner
    Q_PROPERTY(int heartCount READ heartCount NOTIFY formChanged)
    Q_PROPERTY(bool hearted READ hearted NOTIFY formChanged)
    Q_PROPERTY(QString heartNamesLine READ heartNamesLine NOTIFY formChanged)
    Q_PROPERTY(QString ownerName READ ownerName CONSTANT)
    Q_PROPERTY(bool hasUnsavedEditsNow READ hasUnsavedEdits NOTIFY formChanged)
    // The open dialog of the save checks: "", "dive-missing-fields", "dive-overlap",
    // "dive-who-check"; its body text.
    Q_PROPERTY(QString dialogKey READ dialogKey NOTIFY dialogChanged)
    Q_PROPERTY(QString dialogBody READ dialogBody NOTIFY dialogChanged)
    // The hero: the picture the banner shows (a media reference, empty for none), whether it
    // can step through several images, and whether the form waits for the early photo.
    Q_PROPERTY(QString heroReference READ heroReference NOTIFY heroChanged)
    Q_PROPERTY(bool heroSteps READ heroSteps NOTIFY heroChanged)
    Q_PROPERTY(bool formHeld READ formHeld NOTIFY heroChanged)

public:
    NewDivePageState(DiveEditorServices services, NewDivePageOptions options, QObject *parent = nullptr);
    ~NewDivePageState() override;

    // Sections, in the order the editor calls them.
    void addSection(const QString &name, DiveEditorSection *section);
    Q_INVOKABLE QObject *section(const QString &name) const;
    QStringList sectionNames() const;
    // The editor-wide facts handed to every section.
    DiveEditorContext context() const;
    const DiveEditorServices &services() const { return m_services; }
    const NewDivePageOptions &options() const { return m_options; }

    // HydrationEditTracking
    bool tracksEdits() const override { return !m_options.readOnly && (isEditing() || m_options.stepHost); }
    Snapshot editSnapshot() const override;
    bool editorShown() const override { return !isClosed(); }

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
    bool saving() const { return m_saving; }
    bool showLoadChrome() const { return m_loading || m_saving || m_listsLoading; }
    QString loadChromeKey() const;
    bool loadFailed() const;
    QString loadFailedBodyKey() const;
    bool offlineCopyShown() const { return m_offlineCopy && m_storedCopyApplied && !loadFailed(); }
    QString offlineCopyBodyKey() const;
    bool offlineCopy() const { return m_offlineCopy; }
    bool storedCopyApplied() const { return m_storedCopyApplied; }
    bool shownFromCache() const { return m_shownFromCache; }
    QString message() const { return m_message; }
    bool canSave() const { return !m_options.readOnly && !m_saving && !m_loading && !loadFailed(); }
    bool formEnabled() const { return !m_options.readOnly && !loadFailed(); }
    bool previewSettled() const { return m_previewSettled; }
    bool previewLoaded() const { return m_previewLoaded; }
    const DivePreview &preview() const { return m_preview; }
    bool canCopyPrevious() const;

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
    // The view's date ("yyyy-MM-dd") and time ("HH:mm") fields; other texts are ignored.
    Q_INVOKABLE void setStartDate(const QString &text);
    Q_INVOKABLE void setStartTime(const QString &text);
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

    int heartCount() const { return int(m_heartCount); }
    bool hearted() const { return m_hearted; }
    QString heartNamesLine() const;
    QString ownerName() const;

    QString heroReference() const { return m_heroReference; }
    bool heroSteps() const { return m_heroSteps; }
    bool formHeld() const { return m_formHeld; }
    const QByteArray &earlyHeroBytes() const { return m_earlyHeroBytes; }
    std::optional<QString> earlyHeroMediaId() const { return m_earlyHeroMediaId; }
    // Steps the hero through the dive's images, wrapping around.
    Q_INVOKABLE void stepHero(int delta);

    QString dialogKey() const { return m_dialogKey; }
    QString dialogBody() const { return m_dialogBody; }
    // The view answers the open dialog ("ok", "solo", "add", or empty when dismissed).
    Q_INVOKABLE void answerDialog(const QString &answer);

    std::optional<QString> editorDiveId() const;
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
    Q_INVOKABLE void applyRepetitiveTip();
    Q_INVOKABLE void dismissRepetitiveTip();
    Q_INVOKABLE void toggleHeart();
    // The close button or Escape: closes without a result.
    Q_INVOKABLE void requestDismiss();

    // A field of another section the editor needs to know (its text changed).
    void sectionChanged();
    // The dive's start or duration moved: an overlap found earlier no longer holds.
    void startOrDurationChanged();

Q_SIGNALS:
    void formChanged();
    void chromeChanged();
    void dialogChanged();
    // The editor asks its page to close, with whether something was saved.
    void closeRequested(bool saved);
    void saved(const QString &diveId);
    // The diver chose to add a buddy instead of saving alone: the buddy field takes focus.
    void focusBuddyRequested();
    void dialogAnswered(const QString &answer);
    void heroChanged();

private:
    void installSections();
    void initFromOptions();
    // Writes a stored copy into the form (inside a hydration scope); fields of `keep`
    // (snapshot keys the diver edited) stay as they are.
    void applyStoredDive(const DiveDetail &dive, const QStringList &keep = {});
    void applyCoreStored(const DiveDetail &dive, const QStringList &keep);
    void showCachedCopy();
    [[nodiscard]] QCoro::Task<> hydrateLists(quint64 generation);
    [[nodiscard]] QCoro::Task<> runBootstrap();
    [[nodiscard]] QCoro::Task<> toggleHeartTask();
    bool needsWhoCheck() const;
    void leaveOutUnchanged(DiveDraft &draft) const;
    bool isLiveLoad(quint64 generation) const;
    void markOfflineCopy(bool offline);
    void noteServerFailure();
    void setLoading(bool loading);
    void setListsLoading(bool loading);
    void setSaving(bool saving);
    void setMessage(const QString &message);
    void recalcSurfaceInterval();
    void startHeroPhoto();
    [[nodiscard]] QCoro::Task<> loadEarlyHero(QString url, QString token, quint64 generation);
    void releaseFormHold();
    void updateHero();
    [[nodiscard]] QCoro::Task<> hydrateCore(QString token, quint64 generation);
    [[nodiscard]] QCoro::Task<> refreshPreview(bool derive);
    [[nodiscard]] QCoro::Task<> loadDayPosition(quint64 generation);
    bool ownDive() const;
    [[nodiscard]] QCoro::Task<> chooseDefaultLogLevel(quint64 generation);
    [[nodiscard]] QCoro::Task<> rememberLevel(QString level);
    [[nodiscard]] QCoro::Task<> runSave(bool keepOpen);
    [[nodiscard]] QCoro::Task<std::optional<bool>> askDialog(QString key, QString body);
    [[nodiscard]] QCoro::Task<bool> stepSave();
    [[nodiscard]] QCoro::Task<> stepBy(int delta);
    QStringList missingRequiredFields() const;
    std::optional<double> parsedDepthM(const QString &text) const;
    DiveDraft buildDraft() const;
    DiveEditorSection *sectionNamed(const QString &name) const;
    QString accessToken() const;
    bool offlineNow() const;

    DiveEditorServices m_services;
    NewDivePageOptions m_options;
    QList<QPair<QString, QPointer<DiveEditorSection>>> m_sections;
    EditorStepper *m_stepper = nullptr;

    // Load and save bookkeeping
    quint64 m_loadGeneration = 0;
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
    bool m_saving = false;
    bool m_stepSaving = false;
    bool m_whoChecked = false;
    bool m_overlapCleared = true;
    std::optional<QString> m_overlapDiveId; // an overlap found by the last preview
    std::shared_ptr<nlohmann::ordered_json> m_loadedDive;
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
    QString m_visibility = QStringLiteral("private");
    std::optional<bool> m_entryImperial;
    std::optional<bool> m_entryFahrenheit;
    bool m_unitsExpanded = false;
    qint64 m_heartCount = 0;
    bool m_hearted = false;
    bool m_heartBusy = false;
    QStringList m_heartNames;

    // The hero
    QByteArray m_earlyHeroBytes;
    std::optional<QString> m_earlyHeroMediaId;
    bool m_heroStarted = false;
    bool m_formHeld = false;
    quint64 m_formHoldTicket = 0;
    QString m_heroReference;
    bool m_heroSteps = false;
    std::unique_ptr<HttpTransport> m_transport;

    // The open save-check dialog and its answer
    QString m_dialogKey;
    QString m_dialogBody;
    std::function<void(std::optional<QString>)> m_dialogAnswer;
};

// Opens the dive editor as a sheet on the application's navigator (inside a step host
// when the opener hands over the list it shows) and completes with whether a dive was
// saved.
struct ShowNewDivePageOptions {
    NewDivePageOptions page;
    std::optional<QList<DiveListItem>> stepDives;
    std::function<bool(const DiveListItem &)> stepReadOnly;
    std::function<void(const DiveListItem &)> onStepTo;
};
[[nodiscard]] QCoro::Task<bool> showNewDivePage(DiveEditorServices services, ShowNewDivePageOptions options);
