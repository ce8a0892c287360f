/*
 * Turns a list of dives into an ordered, capped list of slides. Dives are first narrowed by the
 * filters, then each gets picked media ids, by default one photo, and the assembly sorts the dives
 * and lays out globe and photo slides from those picks. The functions share no state and work on
 * what they are given; the sort and the reordering of picks change their argument in place, the
 * others return new values.
 */
#include "features/slideshow/slideshowplan.h"

#include <algorithm>

// Counts whatever is not a globe, so a further slide kind would count as a photo.
int SlideshowPlan::photoCount() const {
    return int(std::count_if(slides.begin(), slides.end(),
                             [](const SlideshowSlide &s) { return s.kind != SlideshowSlideKind::globe; }));
}

// A name of spaces alone counts as missing. Dive 12 without a name gives "#12", and without a
// number either, just "#".
QString slideshowSiteLabel(const DiveListItem &dive) {
    const QString name = dive.siteName.value_or(QString()).trimmed();
    if (!name.isEmpty()) return name;
    return QStringLiteral("#") + (dive.number ? QString::number(*dive.number) : QString());
}

// One match in any role is enough: buddy, instructor or divemaster. An empty set means no
// restriction.
bool diveMatchesBuddy(const DiveListItem &dive, const QSet<QString> &buddyIds) {
    if (buddyIds.isEmpty()) return true;
    for (const QString &id : dive.buddyIds)
        if (buddyIds.contains(id)) return true;
    if (dive.instructorId && buddyIds.contains(*dive.instructorId)) return true;
    return dive.divemasterId && buddyIds.contains(*dive.divemasterId);
}

// Each filter narrows what the one before left, so a dive must pass them all, while within one
// filter any listed id will do. Empty ids and lists switch a filter off, except diveIds: when set
// but empty it keeps no dives.
QList<DiveListItem> selectSlideshowDives(const QList<DiveListItem> &dives, const QStringList &buddyIds,
                                         const std::optional<QString> &tripId, const SlideshowFilter &filter) {
    QList<DiveListItem> out = dives;
    // remove_if drops what matches, so the predicate is negated. The remaining dives keep their
    // order.
    const auto keep = [&out](auto &&pred) { out.erase(std::remove_if(out.begin(), out.end(), [&](const DiveListItem &d) { return !pred(d); }), out.end()); };
    if (filter.diveIds) {
        const QSet<QString> ids(filter.diveIds->begin(), filter.diveIds->end());
        keep([&](const DiveListItem &d) { return ids.contains(d.id); });
    }
    QSet<QString> sites(filter.siteIds.begin(), filter.siteIds.end());
    // The single id joins the list: siteId "a" with siteIds "b" keeps dives at either site.
    if (filter.siteId && !filter.siteId->isEmpty()) sites.insert(*filter.siteId);
    if (!sites.isEmpty()) keep([&](const DiveListItem &d) { return d.siteId && sites.contains(*d.siteId); });
    if (tripId && !tripId->isEmpty()) keep([&](const DiveListItem &d) { return d.tripId == *tripId; });
    QSet<QString> categories(filter.categoryIds.begin(), filter.categoryIds.end());
    if (filter.categoryId && !filter.categoryId->isEmpty()) categories.insert(*filter.categoryId);
    if (!categories.isEmpty()) {
        // A dive qualifies by its own category or by being listed in catalogDiveIds. That list has
        // no effect unless a category is chosen.
        const QSet<QString> listed(filter.catalogDiveIds.begin(), filter.catalogDiveIds.end());
        keep([&](const DiveListItem &d) {
            return (d.categoryId && categories.contains(*d.categoryId)) || listed.contains(d.id);
        });
    }
    if (!buddyIds.isEmpty()) {
        const QSet<QString> buddies(buddyIds.begin(), buddyIds.end());
        keep([&](const DiveListItem &d) { return diveMatchesBuddy(d, buddies); });
    }
    return out;
}

// The id settles equal start times, so the order does not depend on how the list arrived, and
// newest first is the exact reverse of oldest first when ids are unique.
void sortSlideshowDives(QList<DiveListItem> &dives, bool newestFirst) {
    std::stable_sort(dives.begin(), dives.end(), [newestFirst](const DiveListItem &a, const DiveListItem &b) {
        const qint64 ta = a.startedAt.micros();
        const qint64 tb = b.startedAt.micros();
        if (ta != tb) return newestFirst ? ta > tb : ta < tb;
        const int byId = QString::compare(a.id, b.id, Qt::CaseSensitive);
        return newestFirst ? byId > 0 : byId < 0;
    });
}

QList<DiveMediaItem> slideshowPhotos(const QList<DiveMediaItem> &media) {
    QList<DiveMediaItem> out;
    for (const DiveMediaItem &m : media)
        if (m.isImage() && m.scanStatus == QLatin1String("clean")) out << m;
    return out;
}

// Falls back to the first usable photo when the hint is blank or matches none, so the result is
// empty only when there is no usable photo.
std::optional<DiveMediaItem> pickSlideshowMedia(const QList<DiveMediaItem> &media, const std::optional<QString> &coverHint) {
    const QList<DiveMediaItem> clean = slideshowPhotos(media);
    if (clean.isEmpty()) return std::nullopt;
    const QString hint = coverHint.value_or(QString()).trimmed();
    if (hint.isEmpty()) return clean.first();
    // The hint may be a longer text, such as a path, with the media id inside it. The empty id
    // test is needed because every string contains the empty string, which would make an item
    // without an id match any hint.
    for (const DiveMediaItem &m : clean)
        if ((!m.id.isEmpty() && hint.contains(m.id)) || m.url == hint || m.originalUrl == hint) return m;
    return clean.first();
}

QStringList defaultSlideshowMediaIds(const QList<DiveMediaItem> &media, const std::optional<QString> &coverHint) {
    const std::optional<DiveMediaItem> picked = pickSlideshowMedia(media, coverHint);
    return picked ? QStringList{picked->id} : QStringList();
}

namespace {

// Tests that the coordinates are present, not that they are nonzero, so a site on the equator
// keeps its globe.
bool slideshowHasGlobe(const DiveListItem &d) {
    return d.siteId && !d.siteId->isEmpty() && d.siteLatitude && d.siteLongitude;
}

} // namespace

QList<SlideshowSiteGlobe> uniqueSlideshowGlobes(const QList<DiveListItem> &dives) {
    QList<SlideshowSiteGlobe> out;
    QSet<QString> seen;
    for (const DiveListItem &d : dives) {
        if (!slideshowHasGlobe(d) || seen.contains(*d.siteId)) continue;
        seen.insert(*d.siteId);
        out << SlideshowSiteGlobe{*d.siteId, *d.siteLatitude, *d.siteLongitude};
    }
    return out;
}

// Dives without picks bring no globe, as in the assembly. Two dives at one site with 2 and 3 picks
// give 5, or 6 with globes. The slide cap is not applied here.
int countSlideshowPicks(const QList<DiveListItem> &dives, bool globes, const SlideshowPicks &picks) {
    int count = 0;
    QList<DiveListItem> withPicks;
    for (const DiveListItem &d : dives) {
        const qsizetype n = picks.value(d.id).size();
        count += int(n);
        if (n > 0) withPicks << d;
    }
    if (globes) count += int(uniqueSlideshowGlobes(withPicks).size());
    return count;
}

// A move past either end is ignored, not clamped: in a, b, c a step of 1 turns b into a, c, b but
// leaves c where it is.
void moveSlideshowMediaId(QStringList &picks, const QString &mediaId, int step) {
    const qsizetype at = picks.indexOf(mediaId);
    if (at < 0) return;
    const qsizetype to = at + step;
    if (to < 0 || to >= picks.size()) return;
    picks.move(at, to);
}

SlideshowPlan assembleSlideshowPlan(const SlideshowAssembly &in) {
    QList<DiveListItem> dives = in.dives;
    sortSlideshowDives(dives, in.newestFirst);
    SlideshowPlan plan;
    plan.title = in.title;
    // Counts all the dives handed in, including those skipped below.
    plan.diveCount = int(in.dives.size());
    QSet<QString> shownSites;
    for (const DiveListItem &dive : dives) {
        const QStringList picks = in.picks.value(dive.id);
        if (picks.isEmpty()) {
            ++plan.skipped;
            continue;
        }
        // A site gets its globe ahead of the first dive there that has picks; later dives at the
        // site add photos only.
        if (in.globes && slideshowHasGlobe(dive) && !shownSites.contains(*dive.siteId)) {
            shownSites.insert(*dive.siteId);
            // Globes use up the cap too: with 39 slides a globe takes the last place and the next
            // usable photo marks the plan as truncated.
            if (plan.slides.size() >= slideshowSlideCap) {
                plan.truncated = true;
                break;
            }
            SlideshowSlide globe;
            globe.kind = SlideshowSlideKind::globe;
            globe.diveId = dive.id;
            globe.startedAt = dive.startedAt;
            globe.siteLabel = slideshowSiteLabel(dive);
            globe.key = QStringLiteral("globe:") + *dive.siteId;
            globe.siteId = dive.siteId;
            if (in.globeStills.contains(*dive.siteId)) globe.image = in.globeStills.value(*dive.siteId);
            plan.slides << globe;
        }
        const QList<DiveMediaItem> media = in.mediaByDive.value(dive.id);
        bool appended = false;
        for (const QString &mediaId : picks) {
            const auto found = std::find_if(media.begin(), media.end(), [&](const DiveMediaItem &m) { return m.id == mediaId; });
            // A pick is usable when the dive lists it or when bytes were supplied under its own id
            // or the dive's. Other picks are passed over.
            const bool usable = found != media.end() || in.photos.contains(mediaId) || in.photos.contains(dive.id);
            if (!usable) continue;
            // Checked after usability, so exactly 40 slides followed by unusable picks do not
            // count as truncated.
            if (plan.slides.size() >= slideshowSlideCap) {
                plan.truncated = true;
                break;
            }
            SlideshowSlide photo;
            photo.kind = SlideshowSlideKind::photo;
            photo.diveId = dive.id;
            photo.startedAt = dive.startedAt;
            photo.siteLabel = slideshowSiteLabel(dive);
            photo.key = mediaId;
            photo.siteId = dive.siteId;
            photo.number = dive.number;
            photo.maxDepthM = dive.maxDepthM;
            photo.durationS = dive.durationS;
            // Bytes for the photo itself win over bytes stored for the dive, and the listed
            // preview comes last. With none of them the slide is still added, without an image.
            if (in.photos.contains(mediaId))
                photo.image = in.photos.value(mediaId);
            else if (in.photos.contains(dive.id))
                photo.image = in.photos.value(dive.id);
            else if (found != media.end() && found->previewBytes)
                photo.image = found->previewBytes;
            plan.slides << photo;
            appended = true;
        }
        // A dive cut off by the cap is reported through truncated and not also as skipped.
        if (!appended && !plan.truncated) ++plan.skipped;
        if (plan.truncated) break;
    }
    if (in.rangeStart && in.rangeEnd) {
        plan.from = in.rangeStart;
        plan.to = in.rangeEnd;
    } else {
        std::optional<Instant> earliest;
        std::optional<Instant> latest;
        // Globes set the date range only when there are no photos at all.
        const bool anyPhoto = plan.photoCount() > 0;
        for (const SlideshowSlide &s : plan.slides) {
            if (anyPhoto && s.kind == SlideshowSlideKind::globe) continue;
            if (!earliest || s.startedAt.micros() < earliest->micros()) earliest = s.startedAt;
            if (!latest || s.startedAt.micros() > latest->micros()) latest = s.startedAt;
        }
        // A single given end is kept and the other comes from the slides. Without slides or given
        // ends both stay empty.
        plan.from = in.rangeStart ? in.rangeStart : earliest;
        plan.to = in.rangeEnd ? in.rangeEnd : latest;
    }
    return plan;
}
