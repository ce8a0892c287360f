#include "widgets/globe/globepointmodel.h"

#include <QQuickItem>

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
    for (int i = 0; i < m_points.size(); ++i) at.insert(m_points[i].id, i);
    for (GlobePoint &p : points) {
        if (const auto it = at.constFind(p.id); it != at.constEnd()) {
            const GlobePoint &old = m_points[*it];
            if (old.latitude == p.latitude && old.longitude == p.longitude) {
                p.x = old.x;
                p.y = old.y;
                p.shown = old.shown;
            }
        }
    }
    applyKeyed(
        m_points, std::move(points), [](const GlobePoint &p) { return p.id; },
        [](const GlobePoint &a, const GlobePoint &b) { return !a.sameLook(b) || a.shown != b.shown; });
}

void GlobePointModel::placed(int first, int last) {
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
    default: return {};
    }
}

QHash<int, QByteArray> GlobePointModel::roleNames() const {
    return {{KeyRole, "pointKey"},     {XRole, "pointX"},           {YRole, "pointY"},
            {ShownRole, "pointShown"}, {ZRole, "pointZ"},           {KindRole, "pointKind"},
            {LabelRole, "pointLabel"}, {TooltipRole, "pointTooltip"}, {ColourRole, "pointColour"},
            {PhotoRole, "pointPhoto"}, {BadgeRole, "pointBadge"},   {SelectedRole, "pointSelected"},
            {HorizonRole, "pointHorizon"}, {ValueRole, "pointValue"}, {DotSizeRole, "pointDotSize"},
            {BorderRole, "pointBorder"}, {BorderWidthRole, "pointBorderWidth"}};
}

int GlobePointModel::indexOfKey(const QString &key) const {
    for (int i = 0; i < m_points.size(); ++i)
        if (m_points[i].id == key) return i;
    return -1;
}

void GlobePointModel::attachCell(const QString &key, QQuickItem *cell) {
    if (!cell) return;
    m_cells.insert(key, cell);
}

void GlobePointModel::detachCell(const QString &key, QQuickItem *cell) {
    if (const auto it = m_cells.find(key); it != m_cells.end() && (it->isNull() || it->data() == cell)) m_cells.erase(it);
}

bool GlobePointModel::moveCell(const GlobePoint &p) {
    const auto it = m_cells.constFind(p.id);
    if (it == m_cells.constEnd() || it->isNull()) return false;
    QQuickItem *cell = it->data();
    if (p.shown) cell->setPosition(QPointF(p.x - cell->width() / 2, p.y - cell->height() / 2));
    cell->setVisible(p.shown);
    cell->setEnabled(p.shown);
    return true;
}
