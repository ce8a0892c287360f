/*
 * Takes each new list of search hits into a list model as ranges of changed, removed and inserted
 * rows, without a model reset. setRows matches the rows both lists share at their start and end,
 * hands the overlap to replaceRows, then settles the counts and the active row. The rows hold
 * plain pointers into m_hits, so the previous hits stay alive until the last row points into the
 * new list. data() words a row on demand through textsOf, and replaceRows carries those texts over
 * when the row still shows the same.
 */
#include "features/globe/search/globesearchrowmodel.h"
#include "features/globe/search/globesearchrows.h"

#include <algorithm>
#include <utility>

namespace {

// What a row shows of its hit is the same.
bool searchRowSameShown(const GlobeSearchHit &a, const GlobeSearchHit &b) {
    // The same entry can still read differently: a siteCount going from 3 to 4 changes the
    // subtitle. A field that data() or textsOf starts to use has to be compared here too, or
    // replaceRows would keep stale texts.
    return globesearch::sameEntry(a, b) && a.placeKind == b.placeKind && a.layer == b.layer &&
           a.subtitle == b.subtitle && a.countryCode == b.countryCode && a.region == b.region &&
           a.siteCount == b.siteCount && a.photoUrl == b.photoUrl && a.buddyName == b.buddyName &&
           a.externalSource == b.externalSource && a.catalog == b.catalog && a.nearbyKm == b.nearbyKm;
}

} // namespace

GlobeSearchRowModel::GlobeSearchRowModel(QObject *parent)
    : QAbstractListModel(parent) {}

GlobeSearchRowModel::~GlobeSearchRowModel() = default;

// Decides which rows setRows counts as shared. Headers match by their text and never match a hit;
// a hit that moves from entry 4 to entry 5 no longer matches.
bool GlobeSearchRowModel::sameRow(const Shown &a, const Shown &b) {
    if (!a.hit || !b.hit) return !a.hit && !b.hit && a.header == b.header;
    return a.entry == b.entry && globesearch::sameEntry(*a.hit, *b.hit);
}

bool GlobeSearchRowModel::marked(const Shown &row, const std::optional<GlobeSearchHit> &active) {
    return active && row.hit && globesearch::sameEntry(*row.hit, *active);
}

// The mark is not stored in a row, so each side is judged by the active hit of its own time. Both
// hits are read, so the old list must still exist.
bool GlobeSearchRowModel::differs(const Shown &was, const Shown &now, const std::optional<GlobeSearchHit> &wasActive,
                                  const std::optional<GlobeSearchHit> &nowActive) {
    // At least one side is a header here: two headers compare by text, a header against a hit
    // differs.
    if (!was.hit || !now.hit) return bool(was.hit) != bool(now.hit) || was.header != now.header;
    return was.entry != now.entry || marked(was, wasActive) != marked(now, nowActive) ||
           !searchRowSameShown(*was.hit, *now.hit);
}

void GlobeSearchRowModel::replaceRows(std::vector<Shown> &next, size_t from, size_t count,
                                      const std::optional<GlobeSearchHit> &wasActive) {
    // The views are told of runs of rows that show something else; a row that shows the
    // same keeps its texts. A row no view has worded is told of unseen: comparing the
    // thousands of rows off screen would touch every hit of both lists.
    size_t changedFrom = count;
    // The pass at k == count closes a run that reaches the end. With 5 rows of which 1, 2 and 4
    // changed, rows 1 to 2 are told at k = 3 and row 4 at k = 5.
    for (size_t k = 0; k <= count; ++k) {
        bool changed = false;
        if (k < count) {
            Shown &old = m_rows[from + k];
            Shown &fresh = next[from + k];
            changed = !old.texts || differs(old, fresh, wasActive, m_active);
            // The texts move across before the assignment below, which frees whatever the old row
            // still holds.
            if (!changed) fresh.texts = std::move(old.texts);
            old = std::move(fresh);
        }
        if (changed && changedFrom == count) changedFrom = k;
        if (!changed && changedFrom < count) {
            Q_EMIT dataChanged(index(int(from + changedFrom)), index(int(from + k - 1)));
            changedFrom = count;
        }
    }
}

void GlobeSearchRowModel::setRows(QList<GlobeSearchHit> hits, const std::vector<Row> &rows,
                                  const std::optional<GlobeSearchHit> &active) {
    // The rows shown until the new ones are in point into the hits they came from.
    QList<GlobeSearchHit> before = std::exchange(m_hits, std::move(hits));
    std::vector<Shown> next(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        Shown &row = next[i];
        // The pointer is taken after the exchange, into the list that stays. An index at or beyond
        // the end of `hits` breaks the precondition of at().
        row.hit = rows[i].hit >= 0 ? &m_hits.at(rows[i].hit) : nullptr;
        row.header = rows[i].header;
        row.entry = rows[i].entry;
    }
    // The new mark is in place before the first signal, since a view may ask for ActiveRole while
    // handling it.
    const std::optional<GlobeSearchHit> wasActive = std::exchange(m_active, active);
    const size_t was = m_rows.size(), now = next.size();
    size_t head = 0, tail = 0;
    while (head < was && head < now && sameRow(m_rows[head], next[head]))
        ++head;
    // The tail may only use rows the head left over, so no row is counted twice.
    while (tail < was - head && tail < now - head && sameRow(m_rows[was - 1 - tail], next[now - 1 - tail]))
        ++tail;
    // The rows between take the new ones in place, and only the remainder is inserted or
    // removed: a reset would drop every row view and make them all again in this keystroke.
    const size_t rebound = std::min(was - head - tail, now - head - tail);
    // Shared rows are replaced too: they must point into the new hits, and their subtitle or mark
    // may have changed.
    replaceRows(next, 0, head, wasActive);
    replaceRows(next, head, rebound, wasActive);
    const size_t at = head + rebound;
    // `rebound` is the smaller of the two middles, so at most one of the removal and the insertion
    // runs.
    if (was - tail > at) {
        beginRemoveRows(QModelIndex(), int(at), int(was - tail - 1));
        m_rows.erase(m_rows.begin() + qsizetype(at), m_rows.begin() + qsizetype(was - tail));
        endRemoveRows();
    }
    if (now - tail > at) {
        beginInsertRows(QModelIndex(), int(at), int(now - tail - 1));
        m_rows.insert(m_rows.begin() + qsizetype(at), std::make_move_iterator(next.begin() + qsizetype(at)),
                      std::make_move_iterator(next.begin() + qsizetype(now - tail)));
        endInsertRows();
    }
    // The tail has to wait until now: replaceRows uses one index for both lists, and the positions
    // agree only after the removal or insertion.
    replaceRows(next, now - tail, tail, wasActive);
    const int headers = int(std::count_if(rows.begin(), rows.end(), [](const Row &row) { return row.hit < 0; }));
    const bool headersChanged = std::exchange(m_headerCount, headers) != headers;
    if (was != now) Q_EMIT countChanged();
    if (headersChanged) Q_EMIT headerCountChanged();
    // Filling an empty list or emptying one does not count as starting over.
    if (head == 0 && tail == 0 && was > 0 && now > 0) Q_EMIT startedOver();
    findActiveRow();
    // No row points into the old hits any more, so they can go.
    globesearch::releaseAside(std::move(before));
}

void GlobeSearchRowModel::setActive(const std::optional<GlobeSearchHit> &active) {
    // The same entry marks the same rows.
    if (bool(active) == bool(m_active) && (!active || globesearch::sameEntry(*active, *m_active))) return;
    const std::optional<GlobeSearchHit> was = std::exchange(m_active, active);
    size_t first = m_rows.size();
    // As in replaceRows, one extra pass closes an open run. Moving the mark from row 3 to row 4
    // changes both and gives one signal for 3 to 4.
    for (size_t i = 0; i <= m_rows.size(); ++i) {
        const bool changed = i < m_rows.size() && marked(m_rows[i], was) != marked(m_rows[i], m_active);
        if (changed && first == m_rows.size()) first = i;
        if (!changed && first < m_rows.size()) {
            Q_EMIT dataChanged(index(int(first)), index(int(i - 1)), {ActiveRole});
            first = m_rows.size();
        }
    }
    findActiveRow();
}

// Several rows may be marked, and the first one wins. It runs after each change of rows or mark,
// and signals only when the position moved.
void GlobeSearchRowModel::findActiveRow() {
    int found = -1;
    for (size_t i = 0; i < m_rows.size() && found < 0; ++i)
        if (marked(m_rows[i], m_active)) found = int(i);
    if (found == m_activeRow) return;
    m_activeRow = found;
    Q_EMIT activeRowChanged();
}

// Dropping the texts is enough, as textsOf makes them again on the next request. Header wording
// comes in with setRows and stays as it is here.
void GlobeSearchRowModel::retranslate() {
    for (const Shown &row : m_rows)
        row.texts.reset();
    if (!m_rows.empty()) Q_EMIT dataChanged(index(0), index(int(m_rows.size() - 1)));
}

const GlobeSearchRowModel::Texts &GlobeSearchRowModel::textsOf(const Shown &row) const {
    if (!row.texts) {
        auto texts = std::make_unique<Texts>();
        if (!row.hit) {
            texts->rowKey = QStringLiteral("h-") + row.header;
        } else {
            const GlobeSearchHit &hit = *row.hit;
            texts->key = QStringLiteral("search-hit-") + hit.kind + QLatin1Char('-') + hit.label;
            // Entry 2 for a site labelled Elba gives "r2-search-hit-site-Elba". The leading r
            // keeps it apart from header keys, which start with h.
            texts->rowKey = QLatin1Char('r') + QString::number(row.entry) + QLatin1Char('-') + texts->key;
            texts->title = globesearch::titleOf(hit);
            texts->subtitle = globesearch::hitSubtitle(hit);
            texts->icon = globesearch::leadingIcon(hit);
            if (globesearch::isOwnCatalog(hit))
                texts->catalogKey = QStringLiteral("search-hit-catalog-") + hit.siteId.value_or(QString());
        }
        row.texts = std::move(texts);
    }
    return *row.texts;
}

int GlobeSearchRowModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant GlobeSearchRowModel::data(const QModelIndex &index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const Shown &row = m_rows[size_t(index.row())];
    switch (role) {
    case RowKeyRole: return textsOf(row).rowKey;
    case HeaderRole: return row.header;
    case EntryRole: return row.entry;
    case ActiveRole: return marked(row, m_active);
    default: break;
    }
    // The remaining roles read the hit. A header has none and answers with an empty string.
    if (!row.hit) return QString();
    switch (role) {
    case KeyRole: return textsOf(row).key;
    case TitleRole: return textsOf(row).title;
    case SubtitleRole: return textsOf(row).subtitle;
    case PhotoRole: return row.hit->photoUrl.value_or(QString());
    case IconRole: return textsOf(row).icon;
    case CountryCodeRole: return row.hit->countryCode.value_or(QString());
    case CatalogKeyRole: return textsOf(row).catalogKey;
    default: return {};
    }
}

QHash<int, QByteArray> GlobeSearchRowModel::roleNames() const {
    return {{RowKeyRole, "rowKey"}, {HeaderRole, "header"},           {KeyRole, "key"},
            {TitleRole, "title"},   {SubtitleRole, "subtitle"},       {PhotoRole, "photo"},
            {IconRole, "icon"},     {CountryCodeRole, "countryCode"}, {EntryRole, "entry"},
            {ActiveRole, "active"}, {CatalogKeyRole, "catalogKey"}};
}
