#pragma once

#include "root/keyedlistmodel.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QPointF>
#include <cmath>
#include <optional>

// One point the globe or the street map places: where it is, and what its view shows.
struct GlobePoint {
    QString id; // the reuse key: an item that stays keeps its view
    double latitude = 0;
    double longitude = 0;
    int z = 0;
    QString kind = QStringLiteral("site"); // "site" or "temp"
    QString label;                         // what a person hears
    QString tooltip;
    QColor colour;
    QString photoUrl;
    qint64 badge = 0; // sites a cluster stands for; 0 or 1 shows none
    bool selected = false;
    bool horizon = false;
    QString valueText; // a temperature dot's figure
    int dotSize = 32;
    QColor border;
    int borderWidth = 2;
    // Placed by the view each frame.
    double x = 0;
    double y = 0;
    bool shown = false;

    // Same look (the placement aside).
    bool sameLook(const GlobePoint &other) const;
    // A site cell at rest with nothing of its own over its ring (no photo, count or glow) and
    // read pixel for pixel (a horizon ring is scaled a little): one picture, which the globe's
    // cell layer draws with all the others.
    bool plainCell() const {
        return kind == QLatin1String("site") && !selected && !horizon && photoUrl.isEmpty() && badge <= 1;
    }
};

// Moved as bytes when the list opens or closes a gap.
Q_DECLARE_TYPEINFO(GlobePoint, Q_RELOCATABLE_TYPE);

// The points in drawing order. A new list keeps the rows (and views) of points that stay;
// a new placement tells only the rows that moved or changed side. A view that attached
// itself is moved directly instead: telling thousands of views through the model's
// change notes each frame of a spin costs more than the frame.
class QQuickItem;

class GlobePointModel : public KeyedListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the globe")
    // Whether a cell layer draws the plain cells (not with the software renderer, which
    // draws no custom geometry: the views draw themselves there).
    Q_PROPERTY(bool layered READ layered WRITE setLayered NOTIFY layeredChanged)
public:
    enum Role {
        KeyRole = Qt::UserRole + 1,
        XRole,
        YRole,
        ShownRole,
        ZRole,
        KindRole,
        LabelRole,
        TooltipRole,
        ColourRole,
        PhotoRole,
        BadgeRole,
        SelectedRole,
        HorizonRole,
        ValueRole,
        DotSizeRole,
        BorderRole,
        BorderWidthRole,
        PlainRole,
    };

    explicit GlobePointModel(QObject *parent = nullptr);

    const QList<GlobePoint> &points() const { return m_points; }
    void setPoints(QList<GlobePoint> points);
    // Placement: `place` sets x, y and shown of each point; rows whose placement changed
    // are told.
    template <typename Place> void place(Place place);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    // The row of the point with the key, or -1.
    Q_INVOKABLE int indexOfKey(const QString &key) const;
    // The view that shows the point with the key; placements then move it directly.
    Q_INVOKABLE void attachCell(const QString &key, QQuickItem *cell);
    Q_INVOKABLE void detachCell(const QString &key, QQuickItem *cell);
    // The view of a plain cell draws the cell itself while it grows or shrinks (a hover);
    // the layer leaves it out meanwhile.
    Q_INVOKABLE void holdCell(const QString &key, bool held);
    bool isHeld(const QString &key) const { return m_held.contains(key); }
    bool layered() const { return m_layered; }
    void setLayered(bool layered);
    // While the view turns on its own (a spin, a fling, an animated turn), the views of plain
    // cells that the layer draws stay where they are and take no input: moving a thousand
    // views a frame cost more than drawing them. The cell under the pointer is moved and
    // takes its hover; when the view comes to rest every view is placed again.
    void setInMotion(bool moving);
    Q_INVOKABLE void setPointer(double x, double y, bool inside);
    // The key of the topmost shown site cell whose view holds the point, or "".
    Q_INVOKABLE QString cellAt(double x, double y) const;

Q_SIGNALS:
    // The points were placed again (the attached views moved without change notes).
    void placementChanged();
    void heldChanged();
    void layeredChanged();

private:
    void placed(int first, int last);
    // Moves the attached view of `p`, if any; false when none is attached.
    bool moveCell(const GlobePoint &p);
    // Whether the view of `p` stays put while the view turns.
    bool staysPut(const GlobePoint &p) const {
        return m_inMotion && m_layered && p.plainCell() && !m_held.contains(p.id) && p.id != m_pointed && m_cells.contains(p.id);
    }
    void stopCell(const QString &key);
    void followPointer();
    QList<GlobePoint> m_points;
    QHash<QString, QPointer<QQuickItem>> m_cells;
    QSet<QString> m_held;
    bool m_inMotion = false;
    bool m_layered = false;
    std::optional<QPointF> m_pointer;
    QString m_pointed;
};

template <typename Place> void GlobePointModel::place(Place place) {
    int first = -1;
    for (int i = 0; i < m_points.size(); ++i) {
        GlobePoint &p = m_points[i];
        const double x = p.x, y = p.y;
        const bool shown = p.shown;
        place(p);
        bool moved = p.shown != shown || (p.shown && (std::abs(p.x - x) > 0.05 || std::abs(p.y - y) > 0.05));
        if (moved && !m_cells.isEmpty() && (staysPut(p) || moveCell(p))) moved = false;
        if (moved && first < 0) first = i;
        if (!moved && first >= 0) {
            placed(first, i - 1);
            first = -1;
        }
    }
    if (first >= 0) placed(first, int(m_points.size()) - 1);
    if (m_inMotion) followPointer();
    Q_EMIT placementChanged();
}
