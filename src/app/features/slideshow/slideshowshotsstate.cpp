/*
 * Keeps the working state of the shot picker: which photos of each dive are chosen and in what
 * order, whether globe slides join them, and the public link made from them. Edits change
 * m_selected or m_globes, then rebuild() refreshes the rows and syncLink() sends the new plan if a
 * link is on. Slides come from assemble(), which the link and the player share, so both follow the
 * same picks. Network work runs in coroutines that stop touching members once their ticket or
 * whileOpen() reports the page gone. m_linkBusy and m_syncRunning keep the switch request and the
 * background updates from starting over each other.
 */
#include "features/slideshow/slideshowshotsstate.h"

#include "api/httppelarvindeapi.h"
#include "data/dateformat.h"
#include "l10n/uicopy.h"
#include "platform/detached.h"
#include "widgets/feedback/snackbars.h"

#include <QVariant>
#include <algorithm>

using l10n::t;

namespace {

// A site name of blanks counts as missing. Without a dive number either, the label is filled with
// an empty number and trimmed.
QString slideshowBlockTitle(const DiveListItem &dive) {
    const QString site = dive.siteName.value_or(QString()).trimmed();
    if (!site.isEmpty()) return site;
    return t("diveNumberLabel", {{QStringLiteral("number"), dive.number ? QString::number(*dive.number) : QString()}})
        .trimmed();
}

QString slideshowBlockLine(const DiveListItem &dive) {
    QStringList parts;
    if (dive.number) parts << QStringLiteral("#%1").arg(*dive.number);
    parts << formatDate(dive.startedAt.toLocal().toDateTime());
    return parts.join(QStringLiteral(" · "));
}

// An empty array gives an empty string rather than a data URL with no content, so the view can
// tell that there is no picture.
QString slideshowThumbUrl(const QByteArray &bytes) {
    return bytes.isEmpty() ? QString() : QStringLiteral("data:image/jpeg;base64,") + QString::fromLatin1(bytes.toBase64());
}

} // namespace

// m_deps is declared before m_selected and m_photos, so both copies read the input after it has
// been moved in. Later edits work on these copies and leave m_deps.input as it was handed over.
SlideshowShotsState::SlideshowShotsState(Deps deps, QObject *parent)
    : ScreenState(parent)
    , m_deps(std::move(deps))
    , m_blocks(new KeyedListModel("diveId", {"diveId", "title", "line", "shots"}, this))
    , m_selected(m_deps.input.picks)
    , m_photos(m_deps.input.photos) {
    setFailureKey("errDiveSave");
    rebuild();
}

// Depends on m_globes as well as on the picks, so a change to either must emit changed() for
// count, atCap and capText to be read again.
int SlideshowShotsState::count() const {
    return countSlideshowPicks(m_deps.input.dives, m_globes, m_selected);
}

QString SlideshowShotsState::capText() const {
    return t("slideshowCap", {{QStringLiteral("count"), QString::number(count())},
                              {QStringLiteral("max"), QString::number(slideshowSlideCap)}});
}

QStringList SlideshowShotsState::selection() const {
    QStringList ids;
    for (const DiveListItem &d : m_deps.input.dives)
        ids << d.id;
    // Sorted so that holdLink() can compare two selections as plain lists: dives b, a and dives a,
    // b both become a, b. The ids are the dives handed over, whatever is picked in them.
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Built afresh from the current members on each call. A plan taken earlier doesn't gain pictures
// that are fetched after it, which is why play() calls this twice.
SlideshowPlan SlideshowShotsState::assemble() const {
    SlideshowAssembly in;
    in.dives = m_deps.input.dives;
    in.globes = m_globes;
    in.globeStills = m_globeStills;
    in.mediaByDive = m_deps.input.mediaByDive;
    in.newestFirst = m_deps.input.newestFirst;
    in.photos = m_photos;
    in.rangeStart = m_deps.input.rangeStart;
    in.rangeEnd = m_deps.input.rangeEnd;
    in.picks = m_selected;
    in.title = m_deps.input.title;
    return assembleSlideshowPlan(in);
}

QList<SlideshowLinkSlideIn> SlideshowShotsState::slidesIn(const SlideshowPlan &plan) const {
    QList<SlideshowLinkSlideIn> out;
    for (const SlideshowSlide &s : plan.slides) {
        SlideshowLinkSlideIn in;
        const bool globe = s.kind == SlideshowSlideKind::globe;
        in.kind = globe ? QStringLiteral("globe") : QStringLiteral("photo");
        in.diveId = s.diveId;
        // For a photo slide the key is the media id; a globe slide has no media, so the field
        // stays unset.
        if (!globe) in.mediaId = s.key;
        in.siteId = s.siteId;
        out << in;
    }
    return out;
}

void SlideshowShotsState::retranslate() {
    rebuild();
}

void SlideshowShotsState::rebuild() {
    QList<QVariantMap> rows;
    for (const DiveListItem &d : m_deps.input.dives) {
        const QStringList picked = m_selected.value(d.id);
        QVariantList shots;
        int n = 0;
        for (const DiveMediaItem &m : m_deps.input.mediaByDive.value(d.id)) {
            ++n;
            // The position in the pick list, or -1 when not picked, drives the flags below. With
            // picks a, b, c: a (0) can only go down, b (1) both ways, c (2) only up. A single pick
            // gets no arrows, and an unpicked photo has every flag false.
            const qsizetype at = picked.indexOf(m.id);
            QByteArray picture = m_photos.value(m.id);
            // Fallback order for the chip: the bytes held for the slides, then the fetched
            // thumbnail, then the preview that came with the record.
            if (picture.isEmpty()) picture = m_thumbs.value(m.id);
            if (picture.isEmpty()) picture = m.previewBytes.value_or(QByteArray());
            shots << QVariantMap{{QStringLiteral("mediaId"), m.id},
                                 {QStringLiteral("label"), QString::number(n)},
                                 {QStringLiteral("thumb"), slideshowThumbUrl(picture)},
                                 {QStringLiteral("picked"), at >= 0},
                                 {QStringLiteral("arrows"), at >= 0 && picked.size() > 1},
                                 {QStringLiteral("can_up"), at > 0},
                                 {QStringLiteral("can_down"), at >= 0 && at < picked.size() - 1}};
        }
        rows << QVariantMap{{QStringLiteral("diveId"), d.id},
                            {QStringLiteral("title"), slideshowBlockTitle(d)},
                            {QStringLiteral("line"), slideshowBlockLine(d)},
                            {QStringLiteral("shots"), shots}};
    }
    m_blocks->setRows(rows);
    emit changed();
}

void SlideshowShotsState::toggleShot(const QString &diveId, const QString &mediaId) {
    QStringList &list = m_selected[diveId];
    // Removing works even at the cap; only adding is checked against it. A new pick goes to the
    // end of its dive's list.
    if (list.contains(mediaId))
        list.removeAll(mediaId);
    else if (count() < slideshowSlideCap)
        list << mediaId;
    else
        showSnackBar(t("slideshowOverCap"));
    rebuild();
    syncLink();
}

void SlideshowShotsState::moveShot(const QString &diveId, const QString &mediaId, int step) {
    // The check comes first because operator[] would otherwise add an empty pick list for an
    // unknown dive.
    if (!m_selected.contains(diveId)) return;
    moveSlideshowMediaId(m_selected[diveId], mediaId, step);
    rebuild();
    syncLink();
}

void SlideshowShotsState::setGlobes(bool on) {
    if (on == m_globes) return;
    m_globes = on;
    rebuild();
    syncLink();
}

// Neither the rows nor the slides sent for the link carry the aspect, so changed() is enough here,
// with no rebuild and no link update.
void SlideshowShotsState::setPortrait(bool on) {
    const SlideshowExportAspect aspect = on ? SlideshowExportAspect::portrait916 : SlideshowExportAspect::landscape169;
    if (aspect == m_aspect) return;
    m_aspect = aspect;
    emit changed();
}

void SlideshowShotsState::setPreparing(bool on) {
    if (on == m_preparing) return;
    m_preparing = on;
    emit changed();
}

void SlideshowShotsState::syncLink() {
    if (!m_linkOn || !m_linkId) return;
    // While the switch's own request runs, the change waits for it.
    m_syncAgain = true;
    if (m_syncRunning || m_linkBusy) return;
    runDetached(runSyncs(), "slideshow link update");
}

QCoro::Task<> SlideshowShotsState::runSyncs() {
    const std::optional<QString> token = m_deps.session.accessToken;
    if (!token || token->isEmpty() || !m_deps.api) co_return;
    m_syncRunning = true;
    const Ticket ticket = beginAction();
    // Checked again each round, since the awaited request gives the user time to switch the link.
    // If the switch is busy, the loop ends with m_syncAgain still set and endLinkSwitch() picks it
    // up.
    while (m_syncAgain && m_linkOn && m_linkId && !m_linkBusy) {
        // Cleared before the plan is assembled; clearing it after the await would lose a change
        // made meanwhile.
        m_syncAgain = false;
        const SlideshowPlan plan = assemble();
        if (plan.photoCount() == 0) break;
        try {
            const SlideshowLink answer = co_await m_deps.api->updateSlideshowLink(
                *token, *m_linkId, slidesIn(plan), plan.title, selection());
            if (!ticket) co_return;
            // An answer without a URL keeps the current one, and an unchanged URL emits nothing.
            if (answer.url && !answer.url->isEmpty() && answer.url != m_linkUrl) {
                m_linkUrl = answer.url;
                emit linkChanged();
            }
        } catch (...) {
            // A background update that fails leaves the link as it was.
            if (!ticket) co_return;
        }
    }
    m_syncRunning = false;
}

QCoro::Task<> SlideshowShotsState::loadLink() {
    const std::optional<QString> token = m_deps.session.accessToken;
    if (!token || token->isEmpty() || !m_deps.api) co_return;
    QCoro::Task<QList<SlideshowLink>> listing = m_deps.api->listSlideshowLinks(*token);
    // Without the list the switch starts off; switching on still finds the link again.
    RunStyle quiet{false, nullptr, [](const QString &) {}};
    std::function<void(QList<SlideshowLink>)> take = [this](QList<SlideshowLink> links) { holdLink(links); };
    (void)co_await act(std::move(listing), std::move(take), std::move(quiet));
}

QCoro::Task<> SlideshowShotsState::loadThumbs() {
    const std::optional<QString> token = m_deps.session.accessToken;
    if (!token || token->isEmpty() || !m_deps.api) co_return;
    // The list is settled before the first await. Photos that already have bytes or a preview are
    // left out, as rebuild() can draw those.
    QStringList wanted;
    for (const DiveListItem &d : m_deps.input.dives)
        for (const DiveMediaItem &m : m_deps.input.mediaByDive.value(d.id))
            if (m_photos.value(m.id).isEmpty() && !(m.previewBytes && !m.previewBytes->isEmpty())) wanted << m.id;
    for (const QString &id : std::as_const(wanted)) {
        QCoro::Task<std::optional<QByteArray>> fetching = m_deps.api->getMediaBytesOrNone(*token, id, QStringLiteral("thumb"));
        const std::optional<std::optional<QByteArray>> bytes = co_await whileOpen(std::move(fetching));
        // Two levels of optional: the outer one is empty when the wait was cut short, the inner
        // one when the photo has no thumbnail. Only the first ends the loop.
        if (!bytes) co_return;
        if (*bytes && !(*bytes)->isEmpty()) {
            m_thumbs.insert(id, **bytes);
            // Refreshing after each picture lets the chips fill in one by one.
            rebuild();
        }
    }
}

void SlideshowShotsState::holdLink(const QList<SlideshowLink> &links) {
    // The listing may arrive after the user has used the switch; a running request or a link
    // already known wins over it.
    if (m_linkBusy || m_linkId) return;
    const QStringList mine = selection();
    std::optional<SlideshowLink> held;
    for (const SlideshowLink &l : links) {
        if (!l.active || !l.id) continue;
        QStringList theirs = l.selection;
        std::sort(theirs.begin(), theirs.end());
        // An exact match of the sorted dive ids ends the search. Otherwise the first active link
        // with an id is kept, so for links X (other dives) and Y (these dives) the result is Y,
        // and without Y it is X.
        if (theirs == mine) {
            held = l;
            break;
        }
        if (!held) held = l;
    }
    if (!held) return;
    m_linkOn = true;
    m_linkId = held->id;
    m_linkUrl = held->url;
    emit linkChanged();
}

void SlideshowShotsState::setMakeLink(bool on) {
    runDetached(switchLink(on), "slideshow link");
}

// The link as the service holds it after the switch; none once it is off.
QCoro::Task<std::optional<SlideshowLink>>
SlideshowShotsState::sendLinkSwitch(HttpPelarvindeApi *api, QString token, bool on,
                                    std::optional<QString> linkId, QList<SlideshowLinkSlideIn> slides,
                                    QString title, QStringList selection) {
    // Switching off with no known id sends no request and still counts as off. This method is
    // static and takes its arguments by value, so it needs nothing of the state object while it
    // waits.
    if (!on) {
        if (linkId) co_await api->deleteSlideshowLink(token, *linkId);
        co_return std::nullopt;
    }
    // A known id is updated in place, which avoids making a second link for the same picker.
    QCoro::Task<SlideshowLink> request =
        linkId ? api->updateSlideshowLink(token, *linkId, slides, title, selection)
               : api->createSlideshowLink(token, slides, title, selection);
    co_return co_await std::move(request);
}

QCoro::Task<> SlideshowShotsState::switchLink(bool on) {
    const std::optional<QString> token = m_deps.session.accessToken;
    if (!token || token->isEmpty() || m_linkBusy || !m_deps.api) co_return;
    if (on == m_linkOn) co_return;
    const SlideshowPlan plan = assemble();
    if (on && plan.photoCount() == 0) {
        showSnackBar(t("slideshowEmpty"));
        // Nothing has changed, but the signal makes the view read linkOn again, so a control the
        // user just flipped can fall back to off.
        emit linkChanged();
        co_return;
    }
    // Set before the request starts: from here syncLink() only notes changes, and a second
    // switchLink() returns at once.
    m_linkBusy = true;
    emit linkChanged();
    QCoro::Task<std::optional<SlideshowLink>> switching =
        sendLinkSwitch(m_deps.api, *token, on, m_linkId, slidesIn(plan), plan.title, selection());
    // The switch shows its own spinner.
    RunStyle style{false, "errDiveSave", [](const QString &text) { showSnackBar(text); }};
    // Success and failure must both reach endLinkSwitch(), or m_linkBusy would stay set and block
    // the switch. On failure the link fields keep their former values.
    style.afterFailure = [this] { endLinkSwitch(); };
    std::function<void(std::optional<SlideshowLink>)> take = [this](std::optional<SlideshowLink> answer) {
        if (answer) {
            m_linkOn = answer->active;
            // An answer without an id keeps the known one, which later updates and the withdrawal
            // need.
            if (answer->id) m_linkId = answer->id;
            m_linkUrl = answer->url;
        } else {
            m_linkOn = false;
            m_linkId.reset();
            m_linkUrl.reset();
            showSnackBar(t("slideshowLinkOff"));
        }
        endLinkSwitch();
    };
    (void)co_await act(std::move(switching), std::move(take), std::move(style));
}

void SlideshowShotsState::endLinkSwitch() {
    // Must be cleared before syncLink() below, which returns early while it is set. When the link
    // ended up off, the noted change is dropped instead.
    m_linkBusy = false;
    emit linkChanged();
    // A change made while the switch's request ran goes out now.
    if (m_syncAgain && m_linkOn) syncLink();
    else m_syncAgain = false;
}

void SlideshowShotsState::copyLink() {
    if (m_linkUrl && !m_linkUrl->isEmpty() && m_deps.copyText) m_deps.copyText(*m_linkUrl);
    showSnackBar(t("copied"));
}

void SlideshowShotsState::exportVideo() {
    if (!m_preparing) showSnackBar(t("slideshowExportWeb"));
}

void SlideshowShotsState::startPlay() {
    runDetached(play(), "slideshow play");
}

QCoro::Task<> SlideshowShotsState::ensurePhotos(SlideshowPlan plan) {
    const std::optional<QString> token = m_deps.session.accessToken;
    if (!token || token->isEmpty() || !m_deps.api) co_return;
    const Ticket ticket = beginAction();
    for (const SlideshowSlide &s : plan.slides) {
        // Globe slides and photos whose bytes are held are skipped, so a second play fetches only
        // what failed or was newly picked.
        if (s.kind != SlideshowSlideKind::photo || !m_photos.value(s.key).isEmpty()) continue;
        try {
            const std::optional<QByteArray> bytes = co_await m_deps.api->getMediaBytes(*token, s.key, QStringLiteral("card"));
            if (!ticket) co_return;
            if (bytes && !bytes->isEmpty()) m_photos.insert(s.key, *bytes);
        } catch (...) {
            // The slide shows without its picture.
            if (!ticket) co_return;
        }
    }
}

QCoro::Task<> SlideshowShotsState::ensureGlobes() {
    if (!m_globes || !m_deps.fetchSatelliteStill) co_return;
    const bool portrait = m_aspect == SlideshowExportAspect::portrait916;
    const int width = portrait ? 720 : 1280;
    const int height = portrait ? 1280 : 720;
    QList<DiveListItem> withPicks;
    // A dive without picks adds no globe to fetch.
    for (const DiveListItem &d : m_deps.input.dives)
        if (!m_selected.value(d.id).isEmpty()) withPicks << d;
    const Ticket ticket = beginAction();
    for (const SlideshowSiteGlobe &g : uniqueSlideshowGlobes(withPicks)) {
        if (m_globeStills.contains(g.siteId)) continue;
        try {
            const std::optional<QByteArray> still = co_await m_deps.fetchSatelliteStill(g.latitude, g.longitude, width, height);
            if (!ticket) co_return;
            if (still && !still->isEmpty()) m_globeStills.insert(g.siteId, *still);
        } catch (...) {
            // A failed still is not stored, so the next play asks for it again.
            if (!ticket) co_return;
        }
    }
}

QCoro::Task<> SlideshowShotsState::play() {
    if (m_preparing) co_return;
    setPreparing(true);
    // This first plan tells which photos are missing and whether there is anything to show.
    const SlideshowPlan first = assemble();
    if (first.slides.isEmpty()) {
        showSnackBar(t("slideshowEmpty"));
        setPreparing(false);
        co_return;
    }
    QCoro::Task<> photos = ensurePhotos(first);
    // A false result returns without touching m_preparing or any other member.
    if (!co_await whileOpen(std::move(photos))) co_return;
    QCoro::Task<> globes = ensureGlobes();
    if (!co_await whileOpen(std::move(globes))) co_return;
    if (!m_deps.openPlayer) {
        setPreparing(false);
        co_return;
    }
    // Assembled again so that the plan holds the photos and stills just fetched.
    const SlideshowPlan plan = assemble();
    QString language;
    if (m_deps.language) language = m_deps.language();
    // The task completes when the player closes, so m_preparing stays true for that whole time and
    // a further play() returns at its first check.
    QCoro::Task<> playing = m_deps.openPlayer(language, plan);
    RunStyle style{false, "errorLoginFailed", [](const QString &text) { showSnackBar(text); }};
    style.afterFailure = [this] { setPreparing(false); };
    std::function<void()> applied = [this] { setPreparing(false); };
    (void)co_await act(std::move(playing), std::move(applied), std::move(style));
}
