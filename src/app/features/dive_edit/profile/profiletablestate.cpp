/*
 * Turns a dive profile into rows of editable text and back into a profile. The constructor formats
 * each sample in the chosen units, and the view then reads and changes those texts through the
 * model roles, cell and setCell. Nothing is parsed into the profile while the diver types: apply
 * asks edited, which asks pointOf for each row, and the result leaves through the applied signal.
 * The profile held here is not changed by any of this, so applying again starts from the same base
 * and the current rows.
 */
#include "features/dive_edit/profile/profiletablestate.h"

#include "data/inputlimits.h"
#include "data/numberformat.h"
#include "data/units.h"
#include "l10n/uicopy.h"

#include <algorithm>

using l10n::t;

namespace {

constexpr double kTableFeetPerMetre = 3.280839895;
// The reciprocal of the factor above, so both directions use the same ratio. Changing one without
// the other would shift edited depths.
constexpr double kTableMetresPerFoot = 0.3048000000012192;
constexpr double kTablePsiPerBar = 14.5037738;
constexpr qint64 kTableRowStep = 30;

std::optional<double> tableNumber(const QString &text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return parseLocaleNumber(trimmed);
}

// A time beyond any real dive is taken like a text that is no time.
std::optional<qint64> tableWholeSeconds(const QString &text) {
    bool ok = false;
    // The conversion clears ok for empty text, fractions such as 1.5 and numbers too large for 64
    // bits, so these all end as none.
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? withinLimit(value, kLongestDiveS) : std::nullopt;
}

} // namespace

DiveProfileTableState::DiveProfileTableState(DiveProfile profile, bool imperial, bool fahrenheit,
                                             bool readOnly, QObject *parent)
    : QAbstractListModel(parent)
    , m_profile(std::move(profile))
    , m_imperial(imperial)
    , m_fahrenheit(fahrenheit)
    , m_readOnly(readOnly) {
    for (const auto &point : m_profile.points)
        m_rows << rowFromPoint(point);
    // A profile without samples still shows one line to type in. Left alone it has no depth and
    // therefore adds no point.
    if (m_rows.isEmpty()) m_rows << emptyRow(0);
}

QString DiveProfileTableState::formatTime(qint64 seconds) {
    const qint64 minutes = seconds / 60;
    const qint64 rest = seconds % 60;
    return QString::number(minutes) + QLatin1Char(':') +
           QStringLiteral("%1").arg(rest, 2, 10, QLatin1Char('0'));
}

std::optional<qint64> DiveProfileTableState::parseTime(const QString &text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    if (!trimmed.contains(QLatin1Char(':'))) return tableWholeSeconds(trimmed);
    const QStringList parts = trimmed.split(QLatin1Char(':'));
    if (parts.size() != 2) return std::nullopt;
    const auto minutes = tableWholeSeconds(parts[0]);
    const auto seconds = tableWholeSeconds(parts[1]);
    // Seconds may exceed 59, so the sum needs its own check after the one on minutes: 1:75 gives 1
    // * 60 + 75 = 135.
    if (!minutes || !seconds || !withinLimit(*minutes, kLongestDiveS / 60)) return std::nullopt;
    return withinLimit(*minutes * 60 + *seconds, kLongestDiveS);
}

DiveProfileTableState::Row DiveProfileTableState::rowFromPoint(const DiveProfilePoint &point) const {
    Row row;
    row.texts[TimeField] = formatTime(point.t);
    // The text is rounded and cannot restore the sample: 10 m shows as 32.8 ft, which reads back
    // as about 9.997 m. That is why the stored point is kept beside it.
    row.texts[DepthField] =
        formatInputDecimal(m_imperial ? point.depthM * kTableFeetPerMetre : point.depthM, 1);
    row.texts[TempField] = point.tempC ? formatTempValue(m_fahrenheit, *point.tempC) : QString();
    row.texts[PressureField] =
        point.pressureBar
            ? formatInputDecimal(m_imperial ? *point.pressureBar * kTablePsiPerBar : *point.pressureBar, 0)
            : QString();
    // Must follow the last text set above, since a later change would make the row count as edited
    // from the start.
    row.shownTexts = row.texts;
    row.stored = point;
    return row;
}

// Leaves stored unset, so the row always counts as edited and its point can only come from its
// texts.
DiveProfileTableState::Row DiveProfileTableState::emptyRow(qint64 seconds) {
    Row row;
    row.texts[TimeField] = formatTime(seconds);
    row.shownTexts = row.texts;
    return row;
}

QString DiveProfileTableState::timeHead() const {
    return t("profileColTime");
}
QString DiveProfileTableState::depthHead() const {
    return t("profileColDepth") + (m_imperial ? QStringLiteral(" (ft)") : QStringLiteral(" (m)"));
}
QString DiveProfileTableState::tempHead() const {
    return t("profileColTemp") + (m_fahrenheit ? QStringLiteral(" (°F)") : QStringLiteral(" (°C)"));
}
QString DiveProfileTableState::pressureHead() const {
    return t("profileColPressure") + (m_imperial ? QStringLiteral(" (psi)") : QStringLiteral(" (bar)"));
}

int DiveProfileTableState::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant DiveProfileTableState::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size()) return {};
    const Row &row = m_rows[index.row()];
    switch (role) {
    case TimeRole:
        return row.texts[TimeField];
    case DepthRole:
        return row.texts[DepthField];
    case TempRole:
        return row.texts[TempField];
    case PressureRole:
        return row.texts[PressureField];
    case EditedRole:
        return row.edited();
    default:
        return {};
    }
}

QHash<int, QByteArray> DiveProfileTableState::roleNames() const {
    return {{TimeRole, "time"},
            {DepthRole, "depth"},
            {TempRole, "temp"},
            {PressureRole, "pressure"},
            {EditedRole, "edited"}};
}

QString DiveProfileTableState::cell(int row, int field) const {
    if (row < 0 || row >= m_rows.size() || field < 0 || field > PressureField) return QString();
    return m_rows[row].texts[size_t(field)];
}

void DiveProfileTableState::setCell(int row, int field, const QString &text) {
    if (m_readOnly || row < 0 || row >= m_rows.size() || field < 0 || field > PressureField) return;
    QString &slot = m_rows[row].texts[size_t(field)];
    if (slot == text) return;
    slot = text;
    // The field already shows the text; announcing it again would rebuild the row's
    // fields and drop the focus after every keystroke.
    const QModelIndex at = index(row);
    // Typing the first text back clears the edited state again, so the role can change in either
    // direction.
    Q_EMIT dataChanged(at, at, {EditedRole});
}

void DiveProfileTableState::addRow() {
    if (m_readOnly) return;
    // Continues from the last row on screen, not from the latest time: after 1:30 comes 2:00. A
    // last time that cannot be read counts as 0, which gives 0:30.
    const qint64 last = m_rows.isEmpty() ? 0 : parseTime(m_rows.last().texts[TimeField]).value_or(0);
    const int at = int(m_rows.size());
    beginInsertRows(QModelIndex(), at, at);
    m_rows << emptyRow(last + kTableRowStep);
    endInsertRows();
    Q_EMIT rowCountChanged();
}

void DiveProfileTableState::removeRow(int row) {
    // canRemove also refuses the last remaining row, so the table never becomes empty.
    if (!canRemove() || row < 0 || row >= m_rows.size()) return;
    beginRemoveRows(QModelIndex(), row, row);
    m_rows.removeAt(row);
    endRemoveRows();
    Q_EMIT rowCountChanged();
}

std::optional<DiveProfilePoint> DiveProfileTableState::pointOf(const Row &row) const {
    if (!row.edited()) return row.stored;
    const auto time = parseTime(row.texts[TimeField]);
    const auto depth = tableNumber(row.texts[DepthField]);
    // Time and depth are required, while a blank temperature or pressure just leaves that value
    // unset.
    if (!time || !depth) return std::nullopt;
    DiveProfilePoint point;
    point.t = *time;
    point.depthM = m_imperial ? *depth * kTableMetresPerFoot : *depth;
    // Checked after the conversion because the point holds metres, whichever unit was typed.
    if (!depthWithinLimit(point.depthM)) return std::nullopt;
    if (const auto temp = tableNumber(row.texts[TempField]))
        point.tempC = m_fahrenheit ? (*temp - 32) * 5 / 9 : *temp;
    if (const auto pressure = tableNumber(row.texts[PressureField]))
        point.pressureBar = m_imperial ? *pressure / kTablePsiPerBar : *pressure;
    return point;
}

std::optional<DiveProfile> DiveProfileTableState::edited() const {
    QList<DiveProfilePoint> points;
    for (const Row &row : m_rows)
        if (const auto point = pointOf(row)) points << *point;
    if (points.isEmpty()) return std::nullopt;
    // Rows can be out of time order, as new ones go to the end and times can be retyped. The
    // stable sort keeps samples with equal times in row order.
    std::stable_sort(points.begin(), points.end(),
                     [](const DiveProfilePoint &a, const DiveProfilePoint &b) { return a.t < b.t; });
    return m_profile.copyWith(points);
}

bool DiveProfileTableState::apply() {
    if (m_readOnly) return false;
    const auto result = edited();
    if (!result) return false;
    Q_EMIT applied(*result);
    return true;
}
