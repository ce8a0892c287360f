/*
 * Keeps the globe's points as list rows and moves the views attached to them. A new list is merged
 * by id, so points that stay keep their row and last placement. Placements move attached views
 * directly, and change notes go out for rows without one. During motion, plain cells drawn by the
 * layer are left where they are with input off, except for held cells and the one under the
 * pointer; coming to rest places every attached view again.
 */
#include "widgets/globe/globepointmodel.h"

#include <QQuickItem>

// setPoints tells a row as changed by this comparison, so a field left out here would not refresh
// its view when only that field changes.
bool GlobePoint::sameLook(const GlobePoint &o) const {
    return id == o.id && latitude == o.latitude && longitude == o.longitude && z == o.z && kind == o.kind &&
           label == o.label && tooltip == o.tooltip && colour == o.colour && photoUrl == o.photoUrl &&
           badge == o.badge && selected == o.selected && horizon == o.horizon && valueText == o.valueText &&
           dotSize == o.dotSize && border == o.border && borderWidth == o.borderWidth;
}

GlobePointModel::GlobePointModel(QObject *parent)
    : KeyedListModel(parent) {}

void GlobePointModel::setPoints(QList<GlobePoint> points) {
    // A point that stays keeps where the view put it until the next placement.
    QHash<QString, int> at;
    // Keys are expected to be unique; with a duplicate the last row wins.
    for (int i = 0; i < m_points.size(); ++i) at.insert(m_points[i].id, i);
    for (GlobePoint &p : points) {
        if (const auto it = at.constFind(p.id); it != at.constEnd()) {
            const GlobePoint &old = m_points[*it];
            // A point whose coordinates changed does not inherit its old place, which would be
            // wrong for it; it waits for the next placement.
            if (old.latitude == p.latitude && old.longitude == p.longitude) {
                p.x = old.x;
                p.y = old.y;
                p.shown = old.shown;
            }
        }
    }
    // shown is compared beside the look because a point that moved may arrive hidden, and its view
    // has to learn that.
    applyKeyed(
        m_points, std::move(points), [](const GlobePoint &p) { return p.id; },
        [](const GlobePoint &a, const GlobePoint &b) { return !a.sameLook(b) || a.shown != b.shown; });
}

void GlobePointModel::placed(int first, int last) {
    // Naming just the placement roles spares the views from reading the others again. Both ends of
    // the range are included.
    static const QList<int> roles{XRole, YRole, ShownRole};
    Q_EMIT dataChanged(index(first), index(last), roles);
}

int GlobePointModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_points.size());
}

QVariant GlobePointModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_points.size()) return {};
    const GlobePoint &p = m_points[index.row()];
    switch (role) {
    case KeyRole: return p.id;
    case XRole: return p.x;
    case YRole: return p.y;
    case ShownRole: return p.shown;
    case ZRole: return p.z;
    case KindRole: return p.kind;
    case LabelRole: return p.label;
    case TooltipRole: return p.tooltip;
    case ColourRole: return p.colour;
    case PhotoRole: return p.photoUrl;
    case BadgeRole: return p.badge;
    case SelectedRole: return p.selected;
    case HorizonRole: return p.horizon;
    case ValueRole: return p.valueText;
    case DotSizeRole: return p.dotSize;
    case BorderRole: return p.border;
    case BorderWidthRole: return p.borderWidth;
    // Derived from kind, selected, horizon, photoUrl and badge, all compared in sameLook, so a
    // change here is told together with theirs.
    case PlainRole: return p.plainCell();
    default: return {};
    }
}

QHash<int, QByteArray> GlobePointModel::roleNames() const {
    return {{KeyRole, "pointKey"},     {XRole, "pointX"},           {YRole, "pointY"},
            {ShownRole, "pointShown"}, {ZRole, "pointZ"},           {KindRole, "pointKind"},
            {LabelRole, "pointLabel"}, {TooltipRole, "pointTooltip"}, {ColourRole, "pointColour"},
            {PhotoRole, "pointPhoto"}, {BadgeRole, "pointBadge"},   {SelectedRole, "pointSelected"},
            {HorizonRole, "pointHorizon"}, {ValueRole, "pointValue"}, {DotSizeRole, "pointDotSize"},
            {BorderRole, "pointBorder"}, {BorderWidthRole, "pointBorderWidth"}, {PlainRole, "pointPlain"}};
}

int GlobePointModel::indexOfKey(const QString &key) const {
    for (int i = 0; i < m_points.size(); ++i)
        if (m_points[i].id == key) return i;
    return -1;
}

void GlobePointModel::attachCell(const QString &key, QQuickItem *cell) {
    if (!cell) return;
    // A later view with the same key replaces the earlier one. The item is not owned: the guarded
    // pointer turns null when it is destroyed.
    m_cells.insert(key, cell);
}

void GlobePointModel::detachCell(const QString &key, QQuickItem *cell) {
    // Only the registered view, or an entry whose view is gone, is removed. A view detaching late
    // must not take out the one that replaced it.
    if (const auto it = m_cells.find(key); it != m_cells.end() && (it->isNull() || it->data() == cell)) {
        m_cells.erase(it);
        // A hold must not outlive its view. The entry is erased first, so releasing the hold finds
        // no cell to stop.
        holdCell(key, false);
    }
}

void GlobePointModel::holdCell(const QString &key, bool held) {
    if (held ? m_held.contains(key) : !m_held.contains(key)) return;
    if (held)
        m_held.insert(key);
    else
        m_held.remove(key);
    // A cell released during motion goes back to the layer, so its view gives up input again.
    if (!held) stopCell(key);
    Q_EMIT heldChanged();
}

void GlobePointModel::stopCell(const QString &key) {
    if (!m_inMotion) return;
    const int row = indexOfKey(key);
    // m_pointed and m_held must be up to date before this call, since staysPut exempts the cells
    // they name.
    if (row < 0 || !staysPut(m_points[row])) return;
    if (QQuickItem *cell = m_cells.value(key)) cell->setEnabled(false);
}

void GlobePointModel::setLayered(bool layered) {
    if (m_layered == layered) return;
    m_layered = layered;
    Q_EMIT layeredChanged();
}

void GlobePointModel::setInMotion(bool moving) {
    if (m_inMotion == moving) return;
    // Set before the loop, because staysPut answers false for every cell while this is off.
    m_inMotion = moving;
    for (const GlobePoint &p : std::as_const(m_points)) {
        if (!m_cells.contains(p.id)) continue;
        if (!moving)
            moveCell(p);
        else if (staysPut(p))
            m_cells.value(p.id)->setEnabled(false);
    }
    if (moving) followPointer();
}

void GlobePointModel::setPointer(double x, double y, bool inside) {
    // At rest the position is only remembered; it is used once motion starts.
    m_pointer = inside ? std::optional<QPointF>(QPointF(x, y)) : std::nullopt;
    if (m_inMotion) followPointer();
}

QString GlobePointModel::cellAt(double x, double y) const {
    int best = -1;
    for (int i = 0; i < m_points.size(); ++i) {
        const GlobePoint &p = m_points[i];
        if (!p.shown || p.kind != QLatin1String("site")) continue;
        // The view's tap area: the ring's square.
        const double half = ((p.selected ? 64 : 56) + 2 * (p.horizon ? 3.4 : 2.5)) / 2;
        // Half the side is 30.5 for an ordinary cell, (56 + 5) / 2, and 35.4 for a selected one
        // with a horizon, (64 + 6.8) / 2.
        if (std::abs(x - p.x) > half || std::abs(y - p.y) > half) continue;
        // On equal z the later row wins, as it is drawn on top.
        if (best < 0 || p.z >= m_points[best].z) best = i;
    }
    return best < 0 ? QString() : m_points[best].id;
}

void GlobePointModel::followPointer() {
    const QString pointed = m_pointer ? cellAt(m_pointer->x(), m_pointer->y()) : QString();
    if (pointed == m_pointed) return;
    const QString before = m_pointed;
    // Changed before the calls below: the cell just left may then be stopped, and the new one is
    // exempt from staying put.
    m_pointed = pointed;
    if (!before.isEmpty()) stopCell(before);
    if (const int row = pointed.isEmpty() ? -1 : indexOfKey(pointed); row >= 0) moveCell(m_points[row]);
}

bool GlobePointModel::moveCell(const GlobePoint &p) {
    const auto it = m_cells.constFind(p.id);
    if (it == m_cells.constEnd() || it->isNull()) return false;
    QQuickItem *cell = it->data();
    // x and y are the cell's centre while an item is positioned by its corner: a cell 60 wide at x
    // 200 starts at 170. A hidden cell keeps its old position.
    if (p.shown) cell->setPosition(QPointF(p.x - cell->width() / 2, p.y - cell->height() / 2));
    cell->setVisible(p.shown);
    cell->setEnabled(p.shown);
    return true;
}
