#pragma once

#include "root/keyedlistmodel.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <cmath>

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
};

// The points in drawing order. A new list keeps the rows (and views) of points that stay;
// a new placement tells only the rows that moved or changed side. A view that attached
// itself is moved directly instead: telling thousands of views through the model's
// change notes each frame of a spin costs more than the frame.
class QQuickItem;

class GlobePointModel : public KeyedListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the globe")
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

private:
    void placed(int first, int last);
    // Moves the attached view of `p`, if any; false when none is attached.
    bool moveCell(const GlobePoint &p);
    QList<GlobePoint> m_points;
    QHash<QString, QPointer<QQuickItem>> m_cells;
};

template <typename Place> void GlobePointModel::place(Place place) {
    int first = -1;
    for (int i = 0; i < m_points.size(); ++i) {
        GlobePoint &p = m_points[i];
        const double x = p.x, y = p.y;
        const bool shown = p.shown;
        place(p);
        bool moved = p.shown != shown || (p.shown && (std::abs(p.x - x) > 0.05 || std::abs(p.y - y) > 0.05));
        if (moved && !m_cells.isEmpty() && moveCell(p)) moved = false;
        if (moved && first < 0) first = i;
        if (!moved && first >= 0) {
            placed(first, i - 1);
            first = -1;
        }
    }
    if (first >= 0) placed(first, int(m_points.size()) - 1);
}
