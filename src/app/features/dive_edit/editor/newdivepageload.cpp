/*
 * Loads the dive editor: first a cached copy, then the dive, the logbook settings, the buddy links
 * and the preview, and last the sections' suggestion lists. scheduleHydration starts runBootstrap,
 * which goes through bootstrap to hydrateCore and then the lists. After each wait the code asks
 * whether the load's ticket still lives and, with a step host, whether this editor is the newest,
 * before it touches the form. Writes run inside hydrate so they don't count as the diver's edits,
 * and applyStoredDive can leave named fields alone.
 */
#include "features/dive_edit/editor/newdivepagestate.h"

#include "api/describefailure.h"
#include "api/httppelarvindeapi.h"
#include "api/media/withtimeout.h"
#include "api/records/divedetail.h"
#include "api/records/siterecords.h"
#include "api/sharedtask.h"
#include "data/numberformat.h"
#include "data/units.h"
#include "features/dive_edit/aftersave/aftersavesection.h"
#include "features/dive_edit/sections/catalog/catalogsection.h"
#include "features/dive_edit/sections/place/placesection.h"
#include "features/dive_edit/editor/newdivepagehelpers.h"
#include "features/dive_edit/sections/conditions/conditionssection.h"
#include "features/dive_edit/sections/gear/kitsection.h"
#include "features/dive_edit/sections/media/mediasection.h"
#include "features/dive_edit/sections/people/buddysection.h"
#include "features/dive_edit/sections/place/placesection.h"
#include "l10n/uicopy.h"
#include "offline/detailmemorycache.h"
#include "platform/clock.h"
#include "platform/detached.h"
#include "platform/signalwait.h"

#include <QTimer>
#include <chrono>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

using namespace std::chrono_literals;

using namespace newdivepage;

// ---- Loading -------------------------------------------------------------------------

namespace {

// Only the newest editor of a step host loads; every stepped editor takes a ticket.
quint64 s_latestStepHydration = 0;

// Resumes after `ms` on the clock, or at once when `context` goes.
QCoro::Task<> editorSleep(const platform::Clock *clock, qint64 ms, QObject *context) {
    // The token is a child of the context, so it dies either by the timer or with the context, and
    // both end the wait through destroyed. The QPointer is tested before waiting: if the timer has
    // already fired, there is no signal left to wait for.
    QPointer<QObject> token = new QObject(context);
    QObject *raw = token.data();
    clock->callAfter(ms, raw, [raw] { delete raw; });
    if (token) co_await platform::nextSignal(raw, &QObject::destroyed);
}

// A stored dive as fetched, and whether it came from the fresh cached copy.
struct StoredDive {
    DiveDetail dive;
    bool fromCache = false;
};

// The stored dive from its fresh cached copy, or else from the service (and then cached).
QCoro::Task<StoredDive> fetchStoredDive(HttpPelarvindeApi *api, QString token, QString id) {
    // Freshness and presence are asked separately, and a cached copy is returned only if both
    // hold. Otherwise the request gets 15 seconds, and a failure leaves the function as an
    // exception before anything is put into the cache.
    if (detailCacheFor(*api).dives.isFresh(id))
        if (auto cached = detailCacheFor(*api).dives.get(id)) co_return StoredDive{std::move(*cached), true};
    QCoro::Task<DiveDetail> ask = withTimeout(api->getDive(token, id), std::chrono::milliseconds(15s));
    DiveDetail loaded = co_await std::move(ask);
    detailCacheFor(*api).dives.put(id, loaded);
    co_return StoredDive{std::move(loaded), false};
}

// The shared task is taken by value, so this coroutine holds its own handle for as long as it
// waits.
template <typename T> QCoro::Task<T> awaitShared(SharedTask<T> shared) {
    T value = co_await shared.wait();
    co_return value;
}

} // namespace

// Runs a request through act and returns its outcome as a value instead of applying it: the
// result, or the failure's text and status. The callbacks share ownership of the outcome, so it
// outlasts whichever of them is dropped last. Callers pass nullptr as the key where a failure
// needs no words.
template <typename T>
QCoro::Task<NewDivePageState::Fetched<T>> NewDivePageState::fetched(QCoro::Task<T> task, const char *failureKey) {
    auto got = std::make_shared<Fetched<T>>();
    std::function<void(T)> keep = [got](T value) { got->value = std::move(value); };
    RunStyle style{false, failureKey, [got](const QString &text) { got->failure = text; }};
    style.takesFailure = [got](const std::exception_ptr &failure) {
        // The status is noted here because the text alone can't tell a refusal from no answer,
        // which hydrateCore's retry and showLoadFailure need to know.
        got->status = failureStatus(failure);
        return false;
    };
    (void)co_await act(std::move(task), std::move(keep), std::move(style));
    co_return std::move(*got);
}

// Ends the waiting state when the load gave nothing in time. A stored copy on show stays and the
// failure is noted; a new dive is treated as having no dive before it; a stored dive without a
// copy gets status 0, unless a more exact status was already recorded.
void NewDivePageState::settleUnloaded() {
    hydrate([&] {
        m_previewSettled = true;
        if (m_storedCopyApplied)
            noteServerFailure();
        else if (!isEditing()) {
            m_noPreviousDive = true;
            m_repetitive = false;
        } else if (!m_loadErrorStatus) {
            m_loadErrorStatus = 0;
        }
    });
}

// An editor without a step host passes at once. Among stepped ones the highest ticket wins: once
// the editor with ticket 5 exists, the one with ticket 4 fails this test and its load stops at the
// next check.
bool NewDivePageState::newestStepped() const {
    return !m_options.stepHost || m_hydrationTicket == s_latestStepHydration;
}

bool NewDivePageState::isLiveLoad(const Ticket &ticket) const {
    return ticket.alive() && newestStepped();
}

void NewDivePageState::startHeroPhoto() {
    const auto trimmedOr = [](const std::optional<QString> &value) { return value ? value->trimmed() : QString(); };
    // The seed's photo comes first. The site's marker is searched only if that is blank and the
    // dive is being filled from a site.
    QString url = m_options.seed ? trimmedOr(m_options.seed->photoUrl) : QString();
    if (url.isEmpty() && m_options.prefillFromSite && m_options.siteId) {
        for (const GlobeMarker &marker : m_options.sites) {
            if (marker.siteId != *m_options.siteId) continue;
            // The first marker with this id decides, even if its photo is blank; the hero is then
            // started with an empty address.
            url = trimmedOr(marker.photoUrl);
            break;
        }
    }
    m_hero->start(url);
}

void NewDivePageState::showCachedCopy() {
    if (!isEditing() || !m_services.api) return;
    auto &cache = detailCacheFor(*m_services.api).dives;
    const QString id = *m_options.existingDiveId;
    // The copy is read whatever its age, so the diver sees something before the network answers. A
    // stale one is shown too, but marked as an offline copy.
    const auto cached = cache.get(id);
    if (!cached) return;
    const bool fresh = cache.isFresh(id);
    hydrate([&] {
        applyStoredDive(*cached);
        m_shownFromCache = true;
        markOfflineCopy(!fresh);
    });
}

void NewDivePageState::scheduleHydration() {
    // A stepped editor fetches its photo once its load shows the diver stopped there.
    if (!m_options.stepHost) startHeroPhoto();
    showCachedCopy();
    if (m_options.stepHost) {
        // The ticket is taken at once, but the load waits 200 ms. If the diver steps on within
        // that time, the next editor takes a higher number and this one asks the service for
        // nothing.
        m_hydrationTicket = ++s_latestStepHydration;
        editorClock(m_services).callAfter(200, this, [this] {
            if (isLiveLoad(*m_load)) runDetached(runBootstrap(), "loading a dive");
        });
        return;
    }
    // The zero timer lets the code that is running now finish before the load begins.
    QTimer::singleShot(0, this, [this] {
        if (!isClosed()) runDetached(runBootstrap(), "loading a dive");
    });
}

QCoro::Task<> NewDivePageState::runBootstrap() {
    // The ticket is taken before the wait and tested before m_options is read, since the editor
    // may have closed in between.
    const Ticket open = beginAction();
    co_await bootstrap();
    // The location probe decides whether the place offers the device's position.
    if (!open || m_options.readOnly) co_return;
    if (auto *place = qobject_cast<DivePlaceSection *>(sectionNamed(QStringLiteral("place"))))
        runDetached(place->probeGps(), "probing the device position");
}

QCoro::Task<> NewDivePageState::bootstrap() {
    // A copy of the ticket, so that a retry, which puts a new one into m_load, can't make this
    // older load look current.
    const Ticket ticket = *m_load;
    const QPointer<NewDivePageState> self(this);
    const auto live = [&self, &ticket] { return self && self->isLiveLoad(ticket); };
    if (!isEditing()) runDetached(chooseDefaultLogLevel(ticket), "choosing the default log level");
    const QString token = accessToken();
    if (token.isEmpty()) {
        if (live()) {
            // Without a token nothing will be fetched, so both waiting flags have to be lowered
            // here or the editor would go on saying that it loads.
            setLoading(false);
            setListsLoading(false);
        }
        co_return;
    }
    bool failed = false;
    if (m_options.stepHost) {
        // The largest int in milliseconds is over 24 days, so a stepped editor has in effect no
        // limit here and relies on the time limits of the single requests.
        failed = !(co_await finishesWithin(hydrateCore(token, ticket), std::numeric_limits<int>::max()));
    } else {
        // A stored dive gets 20 seconds and a new one 8. Running out doesn't stop hydrateCore: it
        // goes on and may still fill the form after settleUnloaded.
        const int limit = isEditing() ? 20'000 : 8'000;
        failed = !(co_await finishesWithin(hydrateCore(token, ticket), limit));
    }
    if (!live()) co_return;
    if (failed) settleUnloaded();
    setLoading(false);
    Q_EMIT formChanged();
    const int listLimit = m_options.stepHost ? std::numeric_limits<int>::max() : isEditing() ? 20'000 : 8'000;
    // The lists start after the core load because the computer suggestion at their end needs the
    // preview, and the catalogue needs the site of the loaded dive.
    runDetached(hydrateListsWithin(ticket, listLimit), "loading the dive editor's lists");
    if (isEditing() && !m_options.readOnly)
        if (auto *after = qobject_cast<DiveAfterSaveSection *>(sectionNamed(QStringLiteral("aftersave"))))
            runDetached(loadSentAdopts(after, *m_options.existingDiveId), "the dive's sent invitations");
}

QCoro::Task<> NewDivePageState::hydrateListsWithin(Ticket ticket, int limitMs) {
    const QPointer<NewDivePageState> self(this);
    // The lists go on filling in; the editor stops saying it waits for them.
    const bool done = co_await finishesWithin(hydrateLists(ticket), limitMs);
    if (!done && self && self->isLiveLoad(ticket)) self->setListsLoading(false);
}

QCoro::Task<> NewDivePageState::hydrateLists(Ticket ticket) {
    const QPointer<NewDivePageState> self(this);
    const auto live = [&self, &ticket] { return self && self->isLiveLoad(ticket); };
    // A copy of the list, since the loop is suspended between sections and the member could change
    // meanwhile. Its QPointers turn null for sections that are gone, and those are skipped.
    const QList<QPair<QString, QPointer<DiveEditorSection>>> sections = m_sections;
    for (const auto &entry : sections) {
        if (!live()) co_return;
        if (!entry.second) continue;
        // Lists only help the diver choose; a failed one leaves its suggestions empty.
        QCoro::Task<> lists = entry.second->loadLists(context());
        std::function<void()> done;
        RunStyle quiet = quietly();
        (void)co_await act(std::move(lists), std::move(done), std::move(quiet));
    }
    if (!live()) co_return;
    // The schools near the site the dive was loaded with, as near one the diver chooses.
    if (DivePlaceSection *at = place(); at && catalog())
        catalog()->setSite(at->siteId(), at->siteLat(), at->siteLon(), at->siteCountryCode(), at->siteCountry());
    // A new dive proposes the computer of the dive before it.
    if (!isEditing() && !m_options.readOnly && m_previewLoaded)
        if (DiveKitSection *gear = kit()) hydrate([&] { gear->applyComputerSuggestion(m_preview); });
    setListsLoading(false);
}

QCoro::Task<> NewDivePageState::hydrateCore(QString token, Ticket ticket) {
    // The load runs on when its editor goes (a bounded wait lets it go on alone): the
    // editor is asked only while it exists.
    const QPointer<NewDivePageState> self(this);
    const auto live = [&self, &ticket] { return self && self->isLiveLoad(ticket); };
    HttpPelarvindeApi *api = m_services.api;
    if (!api) co_return;
    // Read into locals before the first wait, so that later steps can use them without asking the
    // editor.
    const bool stored = isEditing();
    const QString id = m_options.existingDiveId.value_or(QString());
    const bool stepped = stored && m_options.stepHost;

    if (stepped) {
        QString failure;
        int status = 0;
        // At most two tries, with half a second between them. A 503 is asked again once; status 0
        // leaves the loop at once with its failure text kept, so the failure is still shown below.
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (!live()) co_return;
            QCoro::Task<StoredDive> fetch = fetchStoredDive(api, token, id);
            Fetched<StoredDive> got = co_await fetched(std::move(fetch), "errDiveLoad");
            if (!live()) co_return;
            if (got.value) {
                // An answer for another dive is dropped and the load ends there, so its values
                // can't land in this form.
                if (got.value->dive.id != id) co_return;
                hydrate([&] {
                    applyStoredDive(got.value->dive);
                    m_shownFromCache = got.value->fromCache;
                    markOfflineCopy(false);
                });
                startHeroPhoto();
                failure.clear();
                break;
            }
            failure = got.failure;
            status = got.status;
            // No answer at all: asking again at once would only double the diver's wait.
            if (status == 0) break;
            if (attempt == 0) co_await editorSleep(&editorClock(m_services), 500, this);
        }
        if (!live()) co_return;
        // A success clears the text, so text left here means that no try brought the dive. Nothing
        // more is asked for then, not even the preview.
        if (!failure.isEmpty()) {
            showLoadFailure(status, failure);
            co_return;
        }
    }

    // Settings and links travel beside the dive.
    auto settings = SharedTask<LogbookSettings>::start(withTimeout(api->logbookSettings(token), 15s));
    // Both requests are started before either is awaited, so their time limits run side by side
    // and don't add up.
    auto links = SharedTask<QList<BuddyLinkItem>>::start(
        withTimeout(api->listBuddyLinks(token, QStringLiteral("accepted")), 15s));
    std::optional<SharedTask<DiveDetail>> diveRequest;
    // A stepped dive is already in the form. For others a fresh cached copy is enough, and
    // diveRequest stays empty; only a copy that isn't fresh sends a request, which runs while the
    // settings are awaited.
    if (stored && !stepped) {
        auto &cache = detailCacheFor(*api).dives;
        if (cache.isFresh(id)) {
            if (const auto cached = cache.get(id)) {
                hydrate([&] {
                    applyStoredDive(*cached);
                    m_shownFromCache = true;
                    markOfflineCopy(false);
                });
            }
        } else {
            QCoro::Task<DiveDetail> ask = withTimeout(api->getDive(token, id), 15s);
            diveRequest = SharedTask<DiveDetail>::start(std::move(ask));
        }
    }
    // Without settings or links the editor keeps its defaults.
    QCoro::Task<LogbookSettings> settingsWait = awaitShared(settings);
    Fetched<LogbookSettings> loadedSettings = co_await fetched(std::move(settingsWait), nullptr);
    QCoro::Task<QList<BuddyLinkItem>> linksWait = awaitShared(links);
    Fetched<QList<BuddyLinkItem>> loadedLinks = co_await fetched(std::move(linksWait), nullptr);
    if (!live()) co_return;
    hydrate([&] {
        // Texts written before the settings came follow the logbook's units.
        const DiveEditorContext before = context();
        // A failed request has no value, so the settings the editor has stay. The context taken
        // before this change goes to followEntryUnits, which therefore has to come after it.
        if (loadedSettings.value) m_logbookSettings = loadedSettings.value;
        followEntryUnits(before);
        QList<BuddyLinkItem> accepted = loadedLinks.value.value_or(QList<BuddyLinkItem>());
        for (auto &link : accepted)
            link.status = QStringLiteral("accepted"); // asked for accepted links only
        applyBuddyLinks(accepted);
    });
    Q_EMIT formChanged();

    if (!stored && m_options.prefillFromSite && m_options.siteId && !m_options.readOnly) {
        // Without the site the new dive stays as it was.
        QCoro::Task<SiteDetail> siteAsk = withTimeout(api->getSite(token, *m_options.siteId), 15s);
        Fetched<SiteDetail> site = co_await fetched(std::move(siteAsk), nullptr);
        if (!live()) co_return;
        if (site.value) {
            hydrate([&] { applySitePrefill(*site.value); });
            // Started beside the load and not awaited, so slow photos don't hold up the preview.
            if (auto *media = qobject_cast<DiveMediaSection *>(sectionNamed(QStringLiteral("media"))))
                runDetached(media->inheritEntityPhotos(site.value->id), "taking over the site's photos");
        }
    }

    if (diveRequest) {
        // The stale copy goes into the form while the request is still out, now that the settings
        // have come. Its id is compared as well, so that a copy of another dive isn't shown.
        if (const auto older = detailCacheFor(*api).dives.get(id); older && older->id == id) {
            // The copy shown since the opening is not applied again: it would only take back
            // typing that its edit check cannot see (a trailing space).
            const bool alreadyShown = m_loadedDive && *m_loadedDive == older->source.get();
            hydrate([&] {
                // Shown since the opening: what the diver typed meanwhile stays.
                if (!alreadyShown) applyStoredDive(*older, unsavedKeys());
                m_shownFromCache = true;
                markOfflineCopy(true);
            });
        }
        QCoro::Task<DiveDetail> diveWait = awaitShared(*diveRequest);
        // This request carries a failure key, unlike the settings and links, because its failure
        // may have to be told to the diver.
        Fetched<DiveDetail> detail = co_await fetched(std::move(diveWait), "errDiveLoad");
        // Cached before the editor is checked, so an answer that comes after closing still serves
        // the next opening.
        if (detail.value) detailCacheFor(*api).dives.put(id, *detail.value);
        if (!live()) co_return;
        // A failure doesn't end the load here: the preview is still asked for, with whatever the
        // form holds.
        if (!detail.value) {
            showLoadFailure(detail.status, detail.failure);
        } else {
            if (detail.value->id != id) co_return;
            hydrate([&] {
                // The service's copy goes under what the diver already changed.
                const QStringList edited = m_offlineCopy ? unsavedKeys() : QStringList();
                applyStoredDive(*detail.value, edited);
                m_shownFromCache = false;
                markOfflineCopy(false);
            });
        }
    }
    if (!live()) co_return;

    // The preview: number, day position, previous dive, overlap.
    const std::optional<QString> exclude = editorDiveId();
    // The preview is asked for with the start and duration in the form, which is why it comes
    // after the dive has been applied.
    const auto duration = durationSeconds();
    const std::optional<qint64> durationS =
        duration ? std::optional<qint64>(qint64(*duration)) : std::optional<qint64>();
    QCoro::Task<DivePreview> previewAsk =
        withTimeout(api->divePreview(token, exclude, Instant::fromDateTime(m_startedAt), durationS), 15s);
    Fetched<DivePreview> preview = co_await fetched(std::move(previewAsk), nullptr);
    if (!live()) co_return;
    if (!preview.value) {
        // A new dive goes on without a previous dive, as after a load that ran out of time. A
        // stored dive keeps its values and only has the failure noted.
        if (!stored) {
            settleUnloaded();
            co_return;
        }
        hydrate([&] {
            m_previewSettled = true;
            noteServerFailure();
        });
        Q_EMIT chromeChanged();
        co_return;
    }
    hydrate([&] {
        m_preview = std::move(*preview.value);
        m_previewSettled = true;
        m_previewLoaded = true;
        // Only a new dive has its surface interval worked out from the preview; a stored one keeps
        // the interval it was saved with.
        if (!stored) recalcSurfaceInterval();
    });
    Q_EMIT chromeChanged();
    Q_EMIT formChanged();
    if (stored) runDetached(loadDayPosition(ticket), "finding the dive's place in its day");
}

// With a stored copy on show the failure only marks it as offline. Without one the status is
// recorded, and whether a message appears depends on the list's copy: with that copy a 404 is
// told, while 503 or status 0 is not; without it each of them is told.
void NewDivePageState::showLoadFailure(int status, const QString &text) {
    if (m_storedCopyApplied) {
        markOfflineCopy(true);
    } else {
        m_loadErrorStatus = status;
        // Out of reach with the row to edit: the offline panel says so, not a failure.
        if (!m_listCopy || (status != 0 && status < 500)) setMessage(text);
    }
    Q_EMIT chromeChanged();
}

// Fills a new dive from its site. Depth, visibility and temperatures are written only into blank
// fields, so what the diver typed during the load stays.
void NewDivePageState::applySitePrefill(const SiteDetail &site) {
    if (auto *place = qobject_cast<DivePlaceSection *>(sectionNamed(QStringLiteral("place"))))
        place->applySitePrefill(site);
    const bool feet = imperial();
    // Site lengths are in metres and are turned into the diver's units before formatting: 18 m
    // goes into a form in feet as about 59.
    const auto length = [feet](double metres) { return formatInputDecimal(feet ? metres * kFeetPerMetre : metres); };
    if (site.depthMeanM && m_depth.trimmed().isEmpty()) m_depth = length(*site.depthMeanM);
    auto *conditions = qobject_cast<DiveConditionsSection *>(sectionNamed(QStringLiteral("conditions")));
    if (conditions) {
        if (site.visibilityMeanM && conditions->visHorText().trimmed().isEmpty())
            conditions->setVisHorText(length(*site.visibilityMeanM));
        if (site.currentTypical) conditions->applySiteCurrentLevel(int(*site.currentTypical));
    }
    if (conditions && site.conditions) {
        const SiteConditions &now = *site.conditions;
        const bool f = fahrenheit();
        if (now.airCelsius && conditions->airText().trimmed().isEmpty())
            conditions->setAirText(formatTempValue(f, *now.airCelsius));
        if (now.surfaceCelsius && conditions->surfaceText().trimmed().isEmpty())
            conditions->setSurfaceText(formatTempValue(f, *now.surfaceCelsius));
        // The site names its weather by label while the section takes a key, so the option with
        // exactly that label is looked up. An unknown label leaves the weather as it is.
        if (now.weatherLabel)
            for (const ConditionOption &option : weatherOptions())
                if (option.defaultLabel == *now.weatherLabel) {
                    conditions->setWeather(option.key);
                    break;
                }
    }
    Q_EMIT formChanged();
}

// The editor's own fields are applied first and the context is built after them, so the sections
// work with the dive's values. keep names the fields the diver has changed; it goes to the
// sections as editedKeys. The signals come last, when the whole form is consistent.
void NewDivePageState::applyStoredDive(const DiveDetail &dive, const QStringList &keep) {
    applyCoreStored(dive, keep);
    m_loadedDive = std::make_shared<nlohmann::ordered_json>(dive.source.get());
    DiveEditorContext c = context();
    c.editedKeys = keep;
    const nlohmann::ordered_json &json = *m_loadedDive;
    for (const auto &entry : m_sections)
        if (entry.second) entry.second->applyStored(json, c);
    Q_EMIT formChanged();
    Q_EMIT chromeChanged();
}

void NewDivePageState::applyCoreStored(const DiveDetail &d, const QStringList &keep) {
    const auto kept = [&](const char *key) { return keep.contains(QLatin1String(key)); };
    // Another dive makes the old preview worthless, so its flags are dropped. Applying the same
    // dive again, as when the service's copy follows the cached one, keeps them.
    if (!m_appliedDiveId || *m_appliedDiveId != d.id) {
        m_previewLoaded = false;
        m_noPreviousDive = false;
    }
    m_appliedDiveId = d.id;
    m_storedCopyApplied = true;
    m_loadErrorStatus.reset();
    if (!kept("started")) m_startedAt = d.startedAt.toLocal().toDateTime();
    if (!kept("visibility")) m_visibility = d.visibility;
    m_logLevel = d.logLevel;
    m_storedLogLevel = d.logLevel;
    if (d.number) m_storedNumber = d.number;
    m_loadedStartedAt = m_startedAt;
    if (!kept("repetitive")) m_repetitive = d.repetitive;
    if (!kept("text.notes")) m_notes = d.notes.value_or(QString());
    const bool feet = imperial();
    // Writes one number as text, unless the dive has no value or the diver has changed the field.
    // Lengths follow the diver's units and durations become whole minutes. The exact value is kept
    // beside the text because the text is rounded: 2710 seconds show as 45, and 2710 stays in
    // LoadedNumber.
    const auto number = [&](const char *key, QString &text, std::optional<LoadedNumber> &loaded,
                            std::optional<double> value, bool length) {
        if (!value || kept(key)) return;
        text = length ? formatInputDecimal(feet ? *value * kFeetPerMetre : *value)
                      : QString::number(qint64(std::llround(*value / 60.0)));
        loaded = LoadedNumber{text, *value};
    };
    const auto seconds = [](const std::optional<qint64> &v) {
        return v ? std::optional<double>(double(*v)) : std::optional<double>();
    };
    number("text.depth", m_depth, m_loadedDepth, d.maxDepthM, true);
    number("text.meanDepth", m_meanDepth, m_loadedMeanDepth, d.meanDepthM, true);
    number("text.minutes", m_minutes, m_loadedMinutes, seconds(d.durationS), false);
    number("text.si", m_si, m_loadedSi, seconds(d.surfaceIntervalS), false);
    number("text.stop", m_stop, m_loadedStop, seconds(d.stopTimeS), false);
    m_hearts->show(d.heartCount, d.hearted, d.heartNames);
}

// Refused during a save, so that the form doesn't change under it. m_storedCopyApplied is left
// alone: if the retry fails as well, the copy on show is marked offline again instead of giving
// way to an error.
void NewDivePageState::retryLoad() {
    if (saving()) return;
    m_offlineCopy = false;
    m_loadErrorStatus.reset();
    m_message.clear();
    // The new ticket must be in place before runBootstrap starts, since bootstrap copies it from
    // m_load.
    m_load = beginLoad();
    m_loading = true;
    m_listsLoading = true;
    Q_EMIT chromeChanged();
    // A retried load is a load: what it writes never counts as the diver's edit.
    runDetached(runBootstrap(), "reloading a dive");
}

// Asks for the preview again with the present start and duration. With derive set, the surface
// interval is worked out anew from the answer; without it the interval stays as it stands.
QCoro::Task<> NewDivePageState::refreshPreview(bool derive) {
    const QString token = accessToken();
    if (token.isEmpty() || !m_services.api) co_return;
    const auto duration = durationSeconds();
    const std::optional<qint64> durationS =
        duration ? std::optional<qint64>(qint64(*duration)) : std::optional<qint64>();
    QCoro::Task<DivePreview> ask =
        m_services.api->divePreview(token, editorDiveId(), Instant::fromDateTime(m_startedAt), durationS);
    std::function<void(DivePreview)> apply = [this, derive](DivePreview preview) {
        // The preview is stored before the interval is derived and the signals go out, because the
        // listeners read it from the editor.
        m_preview = std::move(preview);
        m_previewLoaded = true;
        m_previewSettled = true;
        if (derive) recalcSurfaceInterval();
        Q_EMIT chromeChanged();
        Q_EMIT formChanged();
        runDetached(loadDayPosition(*m_load), "finding the dive's place in its day");
    };
    // A failure keeps the old preview.
    RunStyle quiet = quietly();
    (void)co_await act(std::move(ask), std::move(apply), std::move(quiet));
}
