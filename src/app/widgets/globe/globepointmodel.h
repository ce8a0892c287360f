#pragma once

#include "root/keyedlistmodel.h"

#include <QColor>
#include <QList>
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
// a new placement tells only the rows that moved or changed side.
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

private:
    void placed(int first, int last);
    QList<GlobePoint> m_points;
};

template <typename Place> void GlobePointModel::place(Place place) {
    int first = -1;
    for (int i = 0; i < m_points.size(); ++i) {
        GlobePoint &p = m_points[i];
        const double x = p.x, y = p.y;
        const bool shown = p.shown;
        place(p);
        const bool moved = p.shown != shown || (p.shown && (std::abs(p.x - x) > 0.05 || std::abs(p.y - y) > 0.05));
        if (moved && first < 0) first = i;
        if (!moved && first >= 0) {
            placed(first, i - 1);
            first = -1;
        }
    }
    if (first >= 0) placed(first, int(m_points.size()) - 1);
}
