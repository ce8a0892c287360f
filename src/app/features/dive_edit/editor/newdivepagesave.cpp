/*
 * Turns the form into a draft, sends it as a new dive or as a patch, and runs what follows the
 * write. A save passes the checks and questions of askBeforeSave; then writeDive refreshes the
 * preview, lets sections refuse or prepare records, builds and sends the draft, and calls the
 * sections' follow-ups. It reports through a shared SaveEnd, from which save picks the message,
 * the signals and the returned id. After a wait the code checks that the editor is still open
 * before using its members again. Stepping and closing go through the same save.
 */
#include "features/dive_edit/editor/newdivepagestate.h"

#include "api/describefailure.h"
#include "api/httppelarvindeapi.h"
#include "api/records/divedetail.h"
#include "api/records/divedraft.h"
#include "data/inputlimits.h"
#include "data/numberformat.h"
#include "data/units.h"
#include "features/dive_edit/aftersave/aftersavesection.h"
#include "features/dive_edit/editor/newdivepagehelpers.h"
#include "features/dive_edit/profile/profilesection.h"
#include "l10n/uicopy.h"
#include "offline/detailmemorycache.h"
#include "platform/detached.h"
#include "widgets/editing/editorstephost.h"
#include "widgets/editing/normedittext.h"

#include <chrono>
#include <cmath>
#include <nlohmann/json.hpp>
#include <qcoro/qcorosignal.h>

using l10n::t;

using namespace newdivepage;

// ---- Saving --------------------------------------------------------------------------

namespace {

// Takes copy keys, not texts. Three items come out as "A, B and C" with the bound language's word
// for "and"; a single item stands alone and an empty list gives empty text.
QString joinCopyItems(const QStringList &keys) {
    QStringList texts;
    for (const auto &key : keys)
        texts << UiCopy::translate(UiCopy::boundLanguage(), key);
    if (texts.size() < 2) return texts.join(QString());
    const QString last = texts.takeLast();
    return texts.join(QStringLiteral(", ")) + QLatin1Char(' ') + t("listAnd") + QLatin1Char(' ') + last;
}

QString itemsText(const char *key, const QString &items) {
    return t(key, {{QStringLiteral("items"), items}});
}

// The order matters: writeDive calls prepareWrite on these sections one after the other, as
// listed, and on no others.
QStringList creatingSections() {
    return {QStringLiteral("place"), QStringLiteral("catalog"), QStringLiteral("buddy"),
            QStringLiteral("party")};
}

QString overlapBody(const DivePreview &preview) {
    const QString number =
        preview.overlapNumber ? QString::number(*preview.overlapNumber) : QStringLiteral("\u2014");
    const QString when =
        preview.overlapStartedAt
            ? preview.overlapStartedAt->toLocal().toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"))
            : QString();
    return t("diveOverlapBody", {{QStringLiteral("number"), number}, {QStringLiteral("when"), when}});
}

// Compares by meaning where plain equality is too strict. Two spellings of one instant are equal
// for started_at, and numbers may differ by less than 1e-9, so 0.1 + 0.2 matches 0.3. A start that
// cannot be parsed counts as changed.
bool sameJsonValue(const std::string &key, const nlohmann::ordered_json &a, const nlohmann::ordered_json &b) {
    if (a == b) return true;
    if (key == "started_at" && a.is_string() && b.is_string()) {
        const auto x = Instant::parseIso(a.get<std::string>());
        const auto y = Instant::parseIso(b.get<std::string>());
        return x && y && x->micros() == y->micros();
    }
    if (a.is_number() && b.is_number()) return std::abs(a.get<double>() - b.get<double>()) < 1e-9;
    return false;
}

} // namespace

// Returns copy keys in the order the message lists them; joinCopyItems translates them later. A
// depth of 0 and a duration under one minute count as missing, just like text that does not parse.
QStringList NewDivePageState::missingRequiredFields() const {
    QStringList missing;
    const DiveEditorContext c = context();
    // The place comes first, then the core's own fields, then every other section's.
    if (auto *place = sectionNamed(QStringLiteral("place"))) place->addMissingFields(missing, c);
    const auto depthM = parsedDepthM(m_depth);
    if (!depthM || *depthM <= 0) missing << QStringLiteral("reqMaxDepth");
    const auto minutes = typedMinutes(m_minutes, kLongestDiveS);
    if (!minutes || *minutes < 1) missing << QStringLiteral("reqDuration");
    for (const auto &entry : m_sections)
        if (entry.second && entry.first != QLatin1String("place")) entry.second->addMissingFields(missing, c);
    return missing;
}

// Asks at most about a new, not yet written dive. A companion named in any section but the party
// settles it at once; at the basic level a companion in the party section does not count, so the
// question is still asked.
bool NewDivePageState::needsWhoCheck() const {
    if (isEditing() || m_options.readOnly || m_createdDiveId || m_whoChecked) return false;
    for (const auto &entry : m_sections)
        if (entry.second && entry.first != QLatin1String("party") && entry.second->namesCompanion())
            return false;
    if (m_logLevel == QLatin1String("basic")) return true;
    const auto *party = sectionNamed(QStringLiteral("party"));
    return !(party && party->namesCompanion());
}

DiveDraft NewDivePageState::buildDraft() const {
    DiveDraft draft;
    const bool fresh = !isEditing();
    const bool basic = m_logLevel == QLatin1String("basic");
    // Keeps the exact loaded value as long as its text is unchanged. A loaded 2710 seconds behind
    // the text "45" stays 2710, where parsing the text again would turn it into 45 * 60 = 2700 and
    // make an untouched field look edited.
    const auto keptOr = [](const std::optional<LoadedNumber> &loaded, const QString &text, auto parse) {
        using Value = decltype(parse(text));
        if (loaded && normEditText(loaded->text) == normEditText(text)) return Value(loaded->value);
        return parse(text);
    };
    const auto minutesToSeconds = [](qint64 limitS) {
        return [limitS](const QString &text) -> std::optional<double> {
            const auto minutes = typedMinutes(text, limitS);
            return minutes ? std::optional<double>(double(*minutes * 60)) : std::nullopt;
        };
    };
    const auto diveMinutesToSeconds = minutesToSeconds(kLongestDiveS);
    const auto toSeconds = [](std::optional<double> v) {
        return v ? std::optional<qint64>(qint64(std::llround(*v))) : std::optional<qint64>();
    };
    const auto depth = [this](const QString &text) { return parsedDepthM(text); };
    draft.startedAt = Instant::fromDateTime(m_startedAt).toUtc();
    draft.durationS = toSeconds(keptOr(m_loadedMinutes, m_minutes, diveMinutesToSeconds));
    draft.maxDepthM = keptOr(m_loadedDepth, m_depth, depth);
    const auto *profile = qobject_cast<const DiveProfileSection *>(sectionNamed(QStringLiteral("profile")));
    const bool imported = profile && profile->importedData();
    // At the basic level the mean depth is left unset, unless an imported profile is present to
    // back it.
    if (!basic || imported) draft.meanDepthM = keptOr(m_loadedMeanDepth, m_meanDepth, depth);
    draft.logLevel = m_logLevel;
    draft.visibility = m_visibility;
    // A new basic dive is written without notes, even if m_notes holds text typed at another
    // level; a stored dive keeps its notes at either level.
    draft.notes = fresh && basic ? QString() : m_notes.trimmed();
    draft.number = displayNumber();
    draft.repetitive = m_repetitive;
    draft.surfaceIntervalS = toSeconds(keptOr(m_loadedSi, m_si, minutesToSeconds(kLongestSurfaceIntervalS)));
    draft.stopTimeS = toSeconds(keptOr(m_loadedStop, m_stop, diveMinutesToSeconds));
    if (m_loadedDive && m_loadedDive->contains("extras") && (*m_loadedDive)["extras"].is_object()) {
        // Works on a copy, so dropping the key does not alter m_loadedDive, which
        // leaveOutUnchanged still compares against.
        nlohmann::ordered_json extras = (*m_loadedDive)["extras"];
        extras.erase("ppo2");
        draft.keptExtras = JsonBox(extras);
    }
    if (editorDiveId()) {
        // For a dive that already has an id, these keys are marked as untouched because the form
        // at this level does not speak for them. An import does supply cylinders and computers, so
        // those two are not marked when one is present.
        draft.untouchedKeys << QStringLiteral("trip_id");
        if (!professional() && !imported)
            draft.untouchedKeys << QStringLiteral("mean_depth_m") << QStringLiteral("tissue_model");
        if (basic)
            for (const char *key : {"current", "weather", "sea_state", "wavesize", "visibility_ver_m",
                                    "cylinders", "gear_items", "computers", "divemaster_id", "instructor_id"})
                if (!imported || (qstrcmp(key, "cylinders") != 0 && qstrcmp(key, "computers") != 0))
                    draft.untouchedKeys << QString::fromLatin1(key);
    }
    const DiveEditorContext c = context();
    // Sections write after the core's fields and in the map's own order, so a section that sets a
    // core field has the last word on it.
    for (const auto &entry : m_sections)
        if (entry.second) entry.second->writeDraft(draft, c);
    return draft;
}

// Without a loaded dive there is nothing to compare with, and the draft goes out with all it
// holds.
void NewDivePageState::leaveOutUnchanged(DiveDraft &draft) const {
    if (!m_loadedDive || !m_loadedDive->is_object()) return;
    leaveOutAsBefore(draft, *m_loadedDive);
}

// The patch is taken once before the loop, so marking keys does not change what is being walked.
// With no stored key, null, false, "" and [] count as unchanged, but a number counts as changed,
// even 0.
void NewDivePageState::leaveOutAsBefore(DiveDraft &draft, const nlohmann::ordered_json &loaded) {
    const nlohmann::ordered_json patch = draft.toPatchJson();
    for (auto it = patch.begin(); it != patch.end(); ++it) {
        const std::string &key = it.key();
        const bool known = loaded.contains(key);
        // An absent stored key reads as null, false, empty text or an empty list.
        const auto &value = it.value();
        const bool same = known ? sameJsonValue(key, loaded[key], value)
                                : value.is_null() || (value.is_boolean() && !value.get<bool>()) ||
                                      (value.is_array() && value.empty()) ||
                                      (value.is_string() && value.get<std::string>().empty());
        if (same) draft.untouchedKeys << QString::fromStdString(key);
    }
}

// Returns no value when the editor closed or the question was left unanswered, so callers must
// tell that apart from a plain false. Any key other than the who-check gets a single OK choice,
// with the key itself as the prefix of the button's key.
QCoro::Task<std::optional<bool>> NewDivePageState::askDialog(QString key, QString body) {
    const Ticket open = beginAction();
    EditorQuestion::Ask ask;
    ask.key = key;
    ask.text = body;
    if (key == QLatin1String("dive-who-check")) {
        ask.title = t("whoDoveTitle");
        ask.confirmText = t("whoDoveSolo");
        ask.confirmKey = QStringLiteral("dive-who-solo");
        ask.cancelText = t("whoDoveAddBuddy");
        ask.cancelKey = QStringLiteral("dive-who-add");
    } else {
        ask.title = t(key == QLatin1String("dive-overlap") ? "diveOverlapTitle" : "incomplete");
        ask.confirmText = t("ok");
        ask.confirmKey = key + QStringLiteral("-ok");
    }
    const std::optional<bool> answer = co_await m_saveCheck->ask(std::move(ask));
    if (!open) co_return std::nullopt;
    co_return answer;
}

std::optional<QString> NewDivePageState::refusalBeforeSave() const {
    // A stored dive may be saved only when the form was filled from something: the stored copy, a
    // pending list row or the list copy. Otherwise the form's blanks would be written over the
    // dive.
    if (isEditing() && !m_storedCopyApplied && !(m_options.seed && m_options.seed->pending) && !listCopyShown())
        return t("diveLoadFailedTitle");
    // An unverified email stops only dives that others could see; a private one passes.
    if (m_visibility != QLatin1String("private") && m_services.session && !m_services.session().emailVerified)
        return t("confirmEmailToShareDives");
    return std::nullopt;
}

// The returned id tells the caller that the save went through; none covers a refusal, an
// unanswered question, an overlap and a failed write alike.
QCoro::Task<std::optional<QString>> NewDivePageState::save(bool keepOpen) {
    if (m_options.readOnly || saving()) co_return std::nullopt;
    const QString token = accessToken();
    if (!co_await askBeforeSave(token, keepOpen)) co_return std::nullopt;
    setMessage(QString());
    // Busy is the editor's saving, from the preview on to the end of the write.
    auto end = std::make_shared<SaveEnd>();
    RunStyle style{true, "errorLoginFailed", [this](const QString &text) { setMessage(text); }};
    // A 409 is claimed here as an overlap and shown in its own dialog below; other failures are
    // handed back to the general error text.
    style.takesFailure = [end](const std::exception_ptr &failure) {
        end->overlap = failureStatus(failure) == 409;
        return end->overlap;
    };
    const Ticket open = beginAction();
    QCoro::Task<> writing = writeDive(token, keepOpen, end);
    std::function<void()> written;
    const bool wrote = co_await act(std::move(writing), std::move(written), std::move(style));
    // The service has the dive even when the editor closed meanwhile.
    if (!open) co_return end->diveId;
    if (end->overlap) {
        setMessage(t("diveOverlapTitle"));
        (void)co_await askOverlap();
        co_return std::nullopt;
    }
    if (!wrote) co_return std::nullopt;
    // The write ended without an exception and without an id, as when a section refused; its
    // reason is in end->stop.
    if (!end->diveId) {
        setMessage(end->stop.value_or(QString()));
        co_return std::nullopt;
    }
    // The saved signal still goes out, as the dive exists, but closeRequested does not, so the
    // message stays in view.
    if (end->stop) {
        // The dive itself is written; only what follows it failed.
        setMessage(*end->stop);
        Q_EMIT saved(*end->diveId);
        // A step waits until the diver has seen what failed (and can save again).
        co_return keepOpen && !m_stepSaving ? end->diveId : std::nullopt;
    }
    Q_EMIT saved(*end->diveId);
    if (keepOpen || m_stepSaving) {
        // The editor stays open, so the state just written becomes the new baseline for telling
        // edits apart.
        captureEditBaseline();
        co_return end->diveId;
    }
    Q_EMIT closeRequested(true);
    co_return end->diveId;
}

// The order runs from what the diver cannot fix in the form to what is merely a question:
// refusals, the token, missing fields, then the companion check. Answering "solo" is remembered,
// so a retry after a failed write does not ask again.
QCoro::Task<bool> NewDivePageState::askBeforeSave(QString token, bool keepOpen) {
    if (const auto refusal = refusalBeforeSave()) {
        setMessage(*refusal);
        co_return false;
    }
    if (token.isEmpty() || !m_services.api) co_return false;
    const QStringList missing = missingRequiredFields();
    if (!missing.isEmpty()) {
        const QString items = joinCopyItems(missing);
        setMessage(itemsText("fillMin", items));
        (void)co_await askDialog(QStringLiteral("dive-missing-fields"),
                                 itemsText("fillMinBeforeSave", items));
        co_return false;
    }
    if (!keepOpen && needsWhoCheck()) {
        const auto solo = co_await askDialog(QStringLiteral("dive-who-check"), t("whoDoveBody"));
        if (!solo) co_return false;
        // False is the "add a buddy" choice: the save stops and the view is asked to move to the
        // buddy field.
        if (!*solo) {
            Q_EMIT focusBuddyRequested();
            co_return false;
        }
        m_whoChecked = true;
    }
    co_return true;
}

// When the service itself answered 409, the preview may have named no overlapping dive;
// overlapBody then shows a dash for the number and leaves the time blank.
QCoro::Task<std::optional<bool>> NewDivePageState::askOverlap() {
    return askDialog(QStringLiteral("dive-overlap"), overlapBody(m_preview));
}

// The id is set in end only once the service has answered, which is what lets save treat an id as
// proof that the dive is written. The cached detail is dropped right after, as it describes the
// dive before this write.
QCoro::Task<> NewDivePageState::writeToService(HttpPelarvindeApi *api, QString token, std::optional<QString> stored,
                                               DiveDraft draft, std::shared_ptr<SaveEnd> end) {
    if (stored) {
        DivePatch patch;
        patch.draft = std::move(draft);
        const DiveDetail answer = co_await api->patchDive(token, *stored, patch);
        end->diveId = *stored;
        end->siteId = answer.siteId;
    } else {
        const DiveListItem answer = co_await api->createDive(token, draft);
        end->diveId = answer.id;
        end->siteId = answer.siteId;
    }
    detailCacheFor(*api).invalidateDive(*end->diveId);
}

QCoro::Task<> NewDivePageState::writeDive(QString token, bool keepOpen, std::shared_ptr<SaveEnd> end) {
    // The preview comes first because it supplies both the overlap test just below and the number
    // that goes into the draft.
    QCoro::Task<> previewing = refreshPreview(!isEditing());
    if (!co_await whileOpen(std::move(previewing))) co_return;
    if (m_preview.overlapDiveId) {
        end->overlap = true;
        co_return;
    }
    DiveEditorContext c = context();
    c.keepOpen = keepOpen;
    c.storedBeforeSave = editorDiveId().has_value();
    c.displayNumber = displayNumber();
    // Every section may refuse before any of them prepares a record, so a refused save leaves no
    // half-made buddy or place behind.
    for (const auto &entry : m_sections) {
        if (!entry.second) continue;
        if (const auto refusal = entry.second->refusal(c)) {
            end->stop = *refusal;
            co_return;
        }
    }
    // Records the diver only typed, in the order a dive names them.
    const QStringList creators = creatingSections();
    for (const QString &name : creators)
        if (auto *section = sectionNamed(name)) {
            QCoro::Task<> preparing = section->prepareWrite(c);
            if (!co_await whileOpen(std::move(preparing))) co_return;
        }
    // Built after prepareWrite has finished, so that the sections can put the records just
    // prepared into the draft.
    DiveDraft draft = buildDraft();
    const std::optional<QString> stored = editorDiveId();
    // A dive edited from its list row sends only what the diver changed on it.
    const bool fromRow = stored && listCopyShown();
    nlohmann::ordered_json sent;
    // Taken before unchanged keys are left out: once the write succeeds this full set becomes the
    // new list copy, and a trimmed one would lose the fields the diver did not touch.
    if (fromRow) sent = draft.toPatchJson();
    if (fromRow)
        leaveOutAsBefore(draft, *m_listCopy);
    else if (stored)
        leaveOutUnchanged(draft);
    // Copied now because the draft is moved into the write, while the follow-ups still need the
    // buddies.
    const QStringList buddyIds = draft.buddyIds;
    QCoro::Task<> sending = writeToService(m_services.api, token, stored, std::move(draft), end);
    if (!co_await whileOpen(std::move(sending))) co_return;
    const QString diveId = *end->diveId;
    // Updated only after the write, so a failed save keeps comparing with what the service really
    // has.
    if (fromRow) *m_listCopy = sent;
    // A new dive's id is remembered here; among other things it keeps needsWhoCheck from asking
    // about a dive that already exists.
    m_createdDiveId = m_options.existingDiveId ? m_createdDiveId : end->diveId;
    // The context is built anew because the one from before the write knows neither the dive's id
    // nor the saved site.
    c = context();
    c.keepOpen = keepOpen;
    c.storedBeforeSave = m_options.existingDiveId.has_value() || c.storedBeforeSave;
    c.savedSiteId = end->siteId;
    c.buddyIds = buddyIds;
    c.displayNumber = displayNumber();
    // The buddy pin of the place, the default level, the import or profiles, the media,
    // the sightings, then every other section's follow-ups.
    QStringList order{QStringLiteral("place"), QStringLiteral("profile"), QStringLiteral("media"),
                      QStringLiteral("sightings")};
    for (const auto &entry : m_sections)
        if (!order.contains(entry.first) && entry.first != QLatin1String("aftersave")) order << entry.first;
    for (int i = 0; i < order.size(); ++i) {
        // Index 1 is the point after the place's follow-up and before the profile's. It is placed
        // ahead of the section lookup, so it happens even when there is no profile section.
        if (i == 1) runDetached(rememberLevel(m_logLevel), "remembering the log level");
        auto *section = sectionNamed(order[i]);
        if (!section) continue;
        QCoro::Task<std::optional<QString>> following = section->afterWrite(c);
        // The outer optional is empty when the editor closed, the inner one when the follow-up had
        // nothing to report.
        const std::optional<std::optional<QString>> text = co_await whileOpen(std::move(following));
        if (!text) co_return;
        // A failed follow-up does not hold back the rest; if several report, the last text is the
        // one shown.
        if (*text) end->stop = *text;
    }
    if (order.size() < 2) runDetached(rememberLevel(m_logLevel), "remembering the log level");
    detailCacheFor(*m_services.api).invalidateDive(diveId);
    // The after-save questions are for an editor about to close. With a failure to show, or when
    // it stays open for a step, they are skipped.
    if (end->stop || keepOpen || m_stepSaving) co_return;
    if (auto *after = sectionNamed(QStringLiteral("aftersave"))) {
        QCoro::Task<std::optional<QString>> asking = after->afterWrite(c);
        if (!co_await whileOpen(std::move(asking))) co_return;
    }
    // The editor closes with what it saved: it offers nothing more meanwhile.
    holdBusy();
}

QCoro::Task<> NewDivePageState::runSave(bool keepOpen) {
    (void)co_await save(keepOpen);
}

void NewDivePageState::saveFromView() {
    if (!canSave()) return;
    runDetached(runSave(false), "saving a dive");
}

// The flag makes save stay open and return no id when a follow-up failed, so the result is false
// and the step waits. After the await it is reset only if the editor is still there.
QCoro::Task<bool> NewDivePageState::stepSave() {
    m_stepSaving = true;
    const Ticket open = beginAction();
    const auto id = co_await save(true);
    if (open) m_stepSaving = false;
    co_return id.has_value();
}

QCoro::Task<> NewDivePageState::stepBy(int delta) {
    if (!m_stepper || saving()) co_return;
    (void)co_await m_stepper->stepBy(delta);
}

void NewDivePageState::stepFromView(int delta) {
    runDetached(stepBy(delta), "stepping the dive editor");
}

// The section is held by a QPointer because it can be destroyed before this task runs; the test
// turns that into a quiet no-op.
QCoro::Task<> NewDivePageState::loadSentAdopts(QPointer<DiveAfterSaveSection> after, QString diveId) {
    if (after) (void)co_await after->refreshSentAdopts(diveId);
}

QCoro::Task<> NewDivePageState::focusFromNotice() {
    if (isClosed()) co_return;
    auto *after = qobject_cast<DiveAfterSaveSection *>(sectionNamed(QStringLiteral("aftersave")));
    if (!after) co_return;
    // A refresh the notice asked for fails quietly.
    QCoro::Task<> refresh = after->focusFromNotice(saving());
    std::function<void()> done;
    RunStyle quiet = quietly();
    (void)co_await act(std::move(refresh), std::move(done), std::move(quiet));
}

void NewDivePageState::openStoryCard() {
    const std::optional<QString> diveId = editorDiveId();
    // The card needs an id, so nothing happens for a dive not yet written.
    if (!diveId || !m_services.openStoryCard) return;
    runDetached(m_services.openStoryCard(*diveId), "story card from the dive editor");
}

void NewDivePageState::copyFromPrevious() {
    if (!canCopyPrevious() || saving()) return;
    const DivePreview &p = m_preview;
    const bool feet = imperial();
    // The previous dive's depths are in metres and are converted to the unit the form shows: 18 m
    // goes in as about 59 ft. Values that dive lacks leave the field as it is.
    if (p.lastMaxDepthM)
        m_depth = formatInputDecimal(feet ? *p.lastMaxDepthM * kFeetPerMetre : *p.lastMaxDepthM);
    if (p.lastMeanDepthM)
        m_meanDepth = formatInputDecimal(feet ? *p.lastMeanDepthM * kFeetPerMetre : *p.lastMeanDepthM);
    if (p.lastDurationS) m_minutes = QString::number(roundedMinutes(*p.lastDurationS));
    if (p.lastStopTimeS) m_stop = QString::number(roundedMinutes(*p.lastStopTimeS));
    const DiveEditorContext c = context();
    for (const auto &entry : m_sections)
        if (entry.second) entry.second->copyFromPrevious(p, c);
    // The duration may be different now, so an overlap found for the old one is dropped. No
    // preview is asked here; writeDive does that before the write.
    startOrDurationChanged();
    Q_EMIT formChanged();
}

// Does nothing during a save or while the unsaved-edits dialog is up, so a repeated close request
// cannot open a second dialog.
void NewDivePageState::requestDismiss() {
    if (saving() || m_askingToClose) return;
    if (!hasUnsavedEdits()) {
        Q_EMIT closeRequested(false);
        return;
    }
    runDetached(askBeforeClose(), "closing the dive editor");
}

// No answer keeps the editor open, "discard" closes it unsaved, and any other answer saves. The
// flag is released before the save, so the diver can ask to close again if it fails.
QCoro::Task<> NewDivePageState::askBeforeClose() {
    const Ticket open = beginAction();
    m_askingToClose = true;
    const std::optional<QString> answer =
        co_await showEditorStepUnsavedDialog(QStringLiteral("diveStepUnsavedBody"), QStringLiteral("dive"));
    if (!open) co_return;
    m_askingToClose = false;
    if (!answer) co_return;
    if (*answer == QLatin1String("discard")) {
        Q_EMIT closeRequested(false);
        co_return;
    }
    // A save that succeeds closes the editor; one that fails stays with its message.
    (void)co_await save(false);
}
