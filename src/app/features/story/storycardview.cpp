/*
 * Writes the texts of a story card from a StoryCardView, and does the small calculations around
 * it: sizes per format, a thinned depth profile, a file name and caption edits. The functions keep
 * no state between calls beyond constant regular expressions, so they can be called in any order.
 * The label functions feed one another: the language taken from the locale picks the wording, and
 * the number, depth, duration and date labels are joined into the caption. Absent values are left
 * out of the caption, or shown as the missing-value mark where a label stands alone.
 */
#include "features/story/storycardview.h"

#include "api/records/divedetail.h"
#include "data/dateformat.h"
#include "data/numberformat.h"
#include "data/units.h"
#include "l10n/uicopy.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cmath>

bool StoryCardView::hasDepthProfile() const {
    if (depthSamples.size() < 2) return false;
    return std::any_of(depthSamples.cbegin(), depthSamples.cend(), [](const StoryDepthPoint &p) { return p.depthM > 0; });
}

StoryAspectInfo storyAspectInfo(StoryCardAspect aspect) {
    switch (aspect) {
    case StoryCardAspect::story916:
        return {360, 640, "9:16", "9x16", 720, 1280, 720, 1280};
    case StoryCardAspect::feed169:
        return {640, 360, "16:9", "16x9", 1280, 720, 1280, 720};
    case StoryCardAspect::feed45:
        break;
    }
    // Reached by feed45 through the break, and by a value outside the enum, so the function
    // returns a size in each case. At a pixel ratio of 3 this one gives a PNG of 1080 by 1350.
    return {360, 450, "4:5", "4x5", 720, 900, 640, 800};
}

QString storyNumberLabel(qint64 number) {
    // Padding only widens: 7 becomes "#007", while 1234 already has more than three digits and is
    // kept whole.
    return QLatin1Char('#') + QString::number(number).rightJustified(3, QLatin1Char('0'));
}

QString storyCardLanguage(const StoryCardView &view) {
    static const QRegularExpression separator(QStringLiteral("[-_]"));
    // "pt_BR" is lower-cased to "pt_br" and cut at the separator to "pt". An empty locale gives an
    // empty language, which callers treat as one they have no wording for.
    return view.locale.toLower().section(separator, 0, 0);
}

QString storyDepthLabel(const StoryCardView &view) {
    if (!view.maxDepthM) return kMissingValue;
    const double depth = *view.maxDepthM;
    // A depth within 5 cm of a whole metre reads as that metre.
    const int decimals = std::abs(depth - std::round(depth)) >= 0.05 ? 1 : 0;
    return formatDepth(depth, false, decimals);
}

QString storyMaxDepthLabel(const StoryCardView &view, std::optional<double> standIn) {
    StoryCardView shown = view;
    if (!shown.maxDepthM) shown.maxDepthM = standIn;
    return UiCopy::translate(storyCardLanguage(view), QStringLiteral("storyMaxDepth"),
                             {{QStringLiteral("depth"), storyDepthLabel(shown)}});
}

QString storyCardDateLabel(const StoryCardView &view) {
    const QDateTime local = view.startedAt.toDateTime().toLocalTime();
    const QString language = view.locale.isEmpty() ? QStringLiteral("nl") : view.locale;
    const QLocale locale(language);
    // Qt falls back to the C locale for a name it does not know. Such a name, or an empty text
    // from formatDateIn, ends at the plain formatDate below.
    if (locale.language() != QLocale::C) {
        const QString text = formatDateIn(local, locale);
        if (!text.isEmpty()) return text;
    }
    return formatDate(local);
}

std::optional<QString> storyDurationLabel(std::optional<qint64> durationS, bool english) {
    Q_UNUSED(english);
    if (!durationS || *durationS <= 0) return std::nullopt;
    // Rounds to the nearest minute with halves going up: 2550 s is 42.5 minutes and reads "43
    // min".
    return QString::number(qint64(std::round(double(*durationS) / 60.0))) + QStringLiteral(" min");
}

QString storySealLabel(const StoryCardView &view) {
    const QString language = storyCardLanguage(view);
    if (language == QLatin1String("en")) return QStringLiteral("Confirmed");
    if (language == QLatin1String("de")) return QStringLiteral("Bestätigt");
    if (language == QLatin1String("fr")) return QStringLiteral("Confirmé");
    if (language == QLatin1String("es")) return QStringLiteral("Confirmado");
    // Dutch is both the wording for "nl" and the fallback for a language not listed above.
    return QStringLiteral("Bevestigd");
}

QString storyBuddiesLabel(const StoryCardView &view) {
    QStringList names;
    for (const QString &name : view.buddyNames)
        if (!name.trimmed().isEmpty()) names << name.trimmed();
    return names.join(QStringLiteral(" · "));
}

QString buildStoryCaption(const StoryCardView &view) {
    // Number 7, title "Blue Hole" and 2520 s without a depth give "#007 Blue Hole, 42 min · " and
    // then the date. The comma appears only when there is a depth or a duration to follow it.
    QString out;
    if (view.number) out += storyNumberLabel(*view.number) + QLatin1Char(' ');
    out += view.title;
    QStringList figures;
    if (view.maxDepthM) figures << storyDepthLabel(view);
    if (const auto duration = storyDurationLabel(view.durationS, storyCardLanguage(view) == QLatin1String("en")))
        figures << *duration;
    if (!figures.isEmpty()) out += QStringLiteral(", ") + figures.join(QStringLiteral(" / "));
    return out + QStringLiteral(" · ") + storyCardDateLabel(view);
}

QList<StoryDepthPoint> storyDepthSparkPoints(QList<StoryDepthPoint> samples, int maxPoints) {
    // Stable, so samples with the same time keep their given order and the same input gives the
    // same line.
    std::stable_sort(samples.begin(), samples.end(),
                     [](const StoryDepthPoint &a, const StoryDepthPoint &b) { return a.t < b.t; });
    if (samples.size() <= maxPoints || maxPoints < 3) return samples;
    // The first and last samples are set aside, so bucket indexes count from the second sample;
    // that is why the loop reads at k + 1. With 10 samples and maxPoints 4, n is 8 and the 2
    // buckets cover samples 1 to 4 and 5 to 8, which gives 4 points with both ends.
    const qsizetype n = samples.size() - 2;
    const qsizetype buckets = maxPoints - 2;
    QList<StoryDepthPoint> out;
    out.reserve(maxPoints);
    out << samples.first();
    for (qsizetype i = 0; i < buckets; ++i) {
        const qsizetype from = i * n / buckets;
        const qsizetype to = std::max(from + 1, (i + 1) * n / buckets);
        qsizetype deepest = from;
        // The comparison is strict, so of equally deep samples the earliest is kept.
        for (qsizetype k = from + 1; k < to && k < n; ++k)
            if (samples.at(k + 1).depthM > samples.at(deepest + 1).depthM) deepest = k;
        out << samples.at(deepest + 1);
    }
    out << samples.last();
    return out;
}

double storyDepthY(double depth, double maxDepth, double height) {
    // Avoids dividing by zero for a profile without depth; the whole line then lies at the top.
    // Otherwise 10 m of a 40 m maximum in a height of 200 gives 50, and depths outside the range
    // stay on the edges.
    if (maxDepth <= 0) return 0;
    return std::clamp(depth / maxDepth, 0.0, 1.0) * height;
}

QString storyCardFilename(const StoryCardView &view, StoryCardAspect aspect, StoryCardKind kind) {
    static const QRegularExpression unwanted(QStringLiteral("[^A-Za-z0-9_\\s-]"));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QString base = view.title.trimmed();
    // Unwanted characters go before blanks become hyphens: "Wreck & Reef" first leaves two spaces,
    // which then turn into a single hyphen. A title made only of unwanted characters ends up empty
    // and takes the fallback name.
    base.remove(unwanted);
    base.replace(blanks, QStringLiteral("-"));
    base = base.isEmpty() ? QStringLiteral("pelarvinde-story") : base.toLower();
    if (kind == StoryCardKind::profile) base += QStringLiteral("-profile");
    return base + QLatin1Char('-') + QLatin1String(storyAspectInfo(aspect).filePart);
}

QStringList storyBuddyNames(const DiveDetail &dive) {
    QStringList candidates = dive.buddyNames;
    for (const PartyMember &member : dive.party)
        if (member.role.toLower() == QLatin1String("buddy")) candidates << member.name;
    QStringList out;
    QSet<QString> seen;
    for (const QString &raw : candidates) {
        const QString name = raw.trimmed();
        // Compared in lower case but stored as written, so the first spelling met is the one
        // shown. The dive's own names come first in the list and win over the party's.
        if (name.isEmpty() || seen.contains(name.toLower())) continue;
        seen.insert(name.toLower());
        out << name;
    }
    return out;
}

namespace {

QString storyRightTrimmed(const QString &text) {
    // Only the end is trimmed: the tag or link is joined there, and blanks at the start of the
    // caption stay as typed.
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace()) --end;
    return text.left(end);
}

} // namespace

QString storyCaptionWithTag(const QString &caption, const QString &tag) {
    if (caption.contains(tag)) return caption;
    if (caption.trimmed().isEmpty()) return tag;
    return storyRightTrimmed(caption) + QLatin1Char(' ') + tag;
}

QString storyCaptionWithoutTag(const QString &caption, const QString &tag) {
    static const QRegularExpression spaces(QStringLiteral("[ \\t]{2,}"));
    QString out = caption;
    out.remove(tag);
    // Taking a tag out of the middle leaves the blanks from both its sides: "Reef #dive today"
    // becomes "Reef  today" and then "Reef today". Only spaces and tabs are folded, so line breaks
    // survive.
    out.replace(spaces, QStringLiteral(" "));
    return out.trimmed();
}

QString storyCaptionWithLink(const QString &caption, const QString &url) {
    if (url.isEmpty() || caption.contains(url)) return caption;
    if (caption.trimmed().isEmpty()) return url;
    return storyRightTrimmed(caption) + QLatin1Char('\n') + url;
}

QString storyCaptionWithoutLink(const QString &caption, const QString &url) {
    static const QRegularExpression breaks(QStringLiteral("\\n{2,}"));
    QString out = caption;
    if (!url.isEmpty()) out.remove(url);
    // A link on a line of its own leaves two breaks in a row when it goes, and these fold into
    // one. This runs over the whole caption, so blank lines elsewhere in it close up too.
    out.replace(breaks, QStringLiteral("\n"));
    return out.trimmed();
}
