/*
 * Keeps the choice made in the import pick sheet and hands it back as plain data. The constructor
 * builds the row list once from the candidates; after that just the selection and the overwrite
 * list change, and the methods that change them emit changed() so that bound texts and buttons are
 * read again. showImportPickSheet makes the state, gives it to the route and waits;
 * importPicksOfResult then reads the same "index" and "overwrite" keys that result() wrote, so the
 * two must be changed together.
 */
#include "features/dive_edit/import/importpickstate.h"

#include "data/dateformat.h"
#include "data/units.h"
#include "l10n/uicopy.h"
#include "root/logbookprefsscope.h"
#include "widgets/navigator/appnavigator.h"
#include "widgets/navigator/routeresult.h"

#include <QLocale>
#include <QVariantMap>
#include <cmath>

ImportPickSheetState::ImportPickSheetState(QList<ImportCandidate> candidates, std::optional<int> limit,
                                           bool imperial, QObject *parent)
    : QObject(parent)
    , m_candidates(std::move(candidates))
    , m_limit(limit)
    , m_imperial(imperial) {
    // Rows follow ordered(), so dives already in the logbook come last. Their texts are fixed
    // here, as `rows` is a constant property: anything that may change later, such as the count,
    // has to come from a property that notifies through changed().
    for (const ImportCandidate &candidate : ordered()) {
        const bool known = isAlreadyInLog(candidate);
        const QString details = detailText(candidate);
        QString subtitle;
        if (known && !single()) {
            subtitle = details.isEmpty() ? l10n::t("importInLogShort")
                                         : l10n::t("importInLogShort") + QStringLiteral(" · ") + details;
        } else if (known) {
            subtitle = details.isEmpty() ? l10n::t("alreadyInLog")
                                         : l10n::t("alreadyInLog") + QStringLiteral(" · ") + details;
        } else {
            subtitle = details.isEmpty() ? l10n::t("noExtraData") : details;
        }
        m_rows << QVariantMap{{QStringLiteral("index"), candidate.index},
                              {QStringLiteral("title"), dateText(candidate)},
                              {QStringLiteral("subtitle"), subtitle},
                              {QStringLiteral("known"), known},
                              {QStringLiteral("overlaps"), candidate.overlaps()}};
    }
    // The first dive a file offers is nearly always one to take: it starts chosen, so
    // Enter alone imports it.
    if (const QList<qint64> open = selectable(); !open.isEmpty() && (!m_limit || *m_limit > 0))
        m_selection << open.first();
}

bool ImportPickSheetState::isAlreadyInLog(const ImportCandidate &candidate) {
    return candidate.match == QLatin1String("identical");
}

QString ImportPickSheetState::title() const {
    return single() ? l10n::t("pickOneDive") : l10n::t("pickDivesToImport");
}

QString ImportPickSheetState::subtitle() const {
    return l10n::t("importDivesInFile", {{QStringLiteral("count"), QString::number(m_candidates.size())}});
}

QString ImportPickSheetState::confirmLabel() const {
    return single() ? l10n::t("importTakeOver") : l10n::t("moreImport");
}

bool ImportPickSheetState::selectionBarShown() const {
    // With fewer than two open dives, selectAll() and selectNone() would do nothing that toggle()
    // does not.
    return !single() && selectable().size() >= 2;
}

QVariantList ImportPickSheetState::selectionList() const {
    QVariantList out;
    for (const qint64 index : m_selection)
        out << index;
    return out;
}

QVariantList ImportPickSheetState::overwriteList() const {
    QVariantList out;
    for (const qint64 index : m_overwrite)
        out << index;
    return out;
}

bool ImportPickSheetState::selectAllEnabled() const {
    // The most that can be selected now: with 5 open dives and a limit of 3 the cap is 3, so the
    // action stays enabled up to a selection of 2.
    qsizetype cap = selectable().size();
    if (m_limit) cap = std::min<qsizetype>(cap, *m_limit);
    return m_selection.size() < cap;
}

QString ImportPickSheetState::countText() const {
    qsizetype known = 0;
    for (const ImportCandidate &candidate : m_candidates)
        if (isAlreadyInLog(candidate)) ++known;
    const QString count = QString::number(m_selection.size());
    // With no known dive, selectable() holds all candidates, so both texts give the same kind of
    // total: the number of dives in the file.
    if (known == 0)
        return l10n::t("importSelectedCount",
                       {{QStringLiteral("count"), count},
                        {QStringLiteral("total"), QString::number(selectable().size())}});
    return l10n::t("importSelectedCountInLog",
                   {{QStringLiteral("count"), count},
                    {QStringLiteral("total"), QString::number(m_candidates.size())},
                    {QStringLiteral("inLog"), QString::number(known)}});
}

QList<ImportCandidate> ImportPickSheetState::ordered() const {
    // Two passes rather than a sort, which keeps the given order within both halves.
    QList<ImportCandidate> out;
    for (const ImportCandidate &candidate : m_candidates)
        if (!isAlreadyInLog(candidate)) out << candidate;
    for (const ImportCandidate &candidate : m_candidates)
        if (isAlreadyInLog(candidate)) out << candidate;
    return out;
}

QList<qint64> ImportPickSheetState::selectable() const {
    QList<qint64> out;
    for (const ImportCandidate &candidate : m_candidates)
        if (!isAlreadyInLog(candidate)) out << candidate.index;
    return out;
}

QList<ImportPick> ImportPickSheetState::picks() const {
    // An overwrite mark counts just through a selected index, so a mark left on an unselected dive
    // has no effect on the picks.
    QList<ImportPick> out;
    for (const qint64 index : m_selection)
        out << ImportPick{index, m_overwrite.contains(index)};
    return out;
}

bool ImportPickSheetState::isKnown(qint64 index) const {
    for (const ImportCandidate &candidate : m_candidates)
        if (candidate.index == index && isAlreadyInLog(candidate)) return true;
    return false;
}

void ImportPickSheetState::toggle(qint64 index) {
    if (isKnown(index)) return;
    // A single choice moves to the new index instead of being refused at the limit of 1, and
    // toggling the chosen dive again leaves it chosen.
    if (single()) {
        m_selection = {index};
    } else if (m_selection.contains(index)) {
        m_selection.removeAll(index);
        m_overwrite.removeAll(index);
    } else {
        // At the limit a further dive is refused without a signal; one has to be removed first.
        if (m_limit && m_selection.size() >= *m_limit) return;
        m_selection << index;
    }
    emit changed();
}

void ImportPickSheetState::selectAll() {
    QList<qint64> all = selectable();
    // Under a limit the first dives in candidate order are taken: open indices 4, 7 and 9 with a
    // limit of 2 give 4 and 7, whatever was selected before.
    if (m_limit && all.size() > *m_limit) all = all.mid(0, *m_limit);
    m_selection = all;
    // Overwrite marks of dives that are no longer selected are dropped; the others survive.
    QList<qint64> kept;
    for (const qint64 index : m_overwrite)
        if (m_selection.contains(index)) kept << index;
    m_overwrite = kept;
    emit changed();
}

void ImportPickSheetState::selectNone() {
    m_selection.clear();
    m_overwrite.clear();
    emit changed();
}

void ImportPickSheetState::setOverwrite(qint64 index, bool on) {
    // No change, no signal; this also keeps an index from being stored twice.
    if (on == m_overwrite.contains(index)) return;
    if (on)
        m_overwrite << index;
    else
        m_overwrite.removeAll(index);
    emit changed();
}

QVariantList ImportPickSheetState::result() const {
    QVariantList out;
    for (const ImportPick &pick : picks())
        out << QVariantMap{{QStringLiteral("index"), pick.index},
                           {QStringLiteral("overwrite"), pick.overwrite}};
    return out;
}

QString ImportPickSheetState::dateText(const ImportCandidate &candidate) const {
    // The logbook's own date and time forms, so a dive reads the same in both lists.
    const QDateTime local = candidate.startedAt.toDateTime().toLocalTime();
    return formatDate(local) + QStringLiteral(" · ") + formatTime(local);
}

QString ImportPickSheetState::detailText(const ImportCandidate &candidate) const {
    QStringList parts;
    if (candidate.siteName && !candidate.siteName->trimmed().isEmpty()) parts << *candidate.siteName;
    if (candidate.maxDepthM) parts << formatDepth(candidate.maxDepthM, m_imperial, 1);
    if (candidate.durationS) {
        // Rounded to the nearest minute, halves upward: 2730 s / 60 = 45.5 gives 46.
        const qint64 minutes = qint64(std::round(double(*candidate.durationS) / 60.0));
        parts << l10n::t("importMinutes", {{QStringLiteral("n"), QString::number(minutes)}});
    }
    return parts.join(QStringLiteral(" · "));
}

// A missing key reads as index 0 or as no overwrite, the defaults of QVariant's conversions.
QList<ImportPick> importPicksOfResult(const QVariant &result) {
    QList<ImportPick> out;
    for (const QVariant &item : result.toList()) {
        const QVariantMap map = item.toMap();
        out << ImportPick{map.value(QStringLiteral("index")).toLongLong(),
                          map.value(QStringLiteral("overwrite")).toBool()};
    }
    return out;
}

QCoro::Task<std::optional<QList<ImportPick>>> showImportPickSheet(QList<ImportCandidate> candidates,
                                                                  std::optional<int> limit) {
    auto *state =
        new ImportPickSheetState(std::move(candidates), limit, LogbookPrefsScope::settingsOf().imperial());
    RouteSpec routeSpec;
    routeSpec.typeName = QStringLiteral("ImportPickSheet");
    routeSpec.properties.insert(QStringLiteral("pick"), QVariant::fromValue(state));
    routeSpec.look.kind = NavigatorRoute::Sheet;
    routeSpec.look.key = QStringLiteral("import-pick-sheet");
    routeSpec.look.barrierColor = QColor::fromRgbF(0, 0, 0, 0.45f);
    routeSpec.look.maxWidth = 720;
    // The state has no parent, so the route is told of it as owned state; nothing after the await
    // touches it.
    routeSpec.ownedState = state;
    routeSpec.inKeyboardSheet = true;
    routeSpec.maxHeightFactor = 0.92;
    const QVariant answer = plainRouteResult(co_await showRoute(std::move(routeSpec)));
    // Whatever is not a list counts as cancelled; an empty list is still an answer and yields an
    // engaged, empty result.
    if (!answer.isValid() || answer.isNull() || answer.metaType().id() != QMetaType::QVariantList)
        co_return std::nullopt;
    co_return importPicksOfResult(answer);
}
