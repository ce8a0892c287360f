#pragma once

#include "features/dive_edit/profile/chart/profilechart.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QQuickItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <optional>

class QPainter;

// The dive profile chart on screen, sharp at any scale factor: the curves are laid out and
// drawn into a texture of device pixels once per input, size or scale change, and the
// selection into a small texture of its own over them, so that a hover redraws only the
// selection. With `selectable` it reports the pointed moment (hover, press, drag) and steps
// through the first shown profile's samples with Left/Right, Home and End.
class ProfileChartItem : public QQuickItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(DiveProfileChart)
    // A QList<DiveProfile>, passed through from a state; QML does not look inside.
    Q_PROPERTY(QVariant profiles READ profilesValue WRITE setProfilesValue NOTIFY profilesChanged)
    Q_PROPERTY(bool compare READ compare WRITE setCompare NOTIFY inputChanged)
    Q_PROPERTY(int selectedIndex READ selectedIndex WRITE setSelectedIndex NOTIFY inputChanged)
    Q_PROPERTY(bool detailed READ detailed WRITE setDetailed NOTIFY inputChanged)
    Q_PROPERTY(bool fahrenheit READ fahrenheit WRITE setFahrenheit NOTIFY inputChanged)
    // Seconds, or undefined for no selection.
    Q_PROPERTY(
        QVariant selectedTime READ selectedTimeValue WRITE setSelectedTimeValue NOTIFY selectedTimeChanged)
    Q_PROPERTY(bool selectable READ selectable WRITE setSelectable NOTIFY selectableChanged)
    // A TissueLoadSeries, or undefined.
    Q_PROPERTY(QVariant tissue READ tissueValue WRITE setTissueValue NOTIFY inputChanged)
    Q_PROPERTY(QColor textColor READ textColor WRITE setTextColor NOTIFY inputChanged)
    Q_PROPERTY(QColor mutedTextColor READ mutedTextColor WRITE setMutedTextColor NOTIFY inputChanged)
    Q_PROPERTY(QString fontFamily READ fontFamily WRITE setFontFamily NOTIFY inputChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY profilesChanged)
    // The selected moment of the first shown profile in words, for screen readers.
    Q_PROPERTY(QString readout READ readout NOTIFY readoutChanged)

public:
    explicit ProfileChartItem(QQuickItem *parent = nullptr);

    QList<DiveProfile> profiles() const { return m_input.profiles; }
    void setProfiles(const QList<DiveProfile> &profiles);
    QVariant profilesValue() const { return QVariant::fromValue(m_input.profiles); }
    void setProfilesValue(const QVariant &value);
    bool compare() const { return m_input.compare; }
    void setCompare(bool on);
    int selectedIndex() const { return int(m_input.selectedIndex); }
    void setSelectedIndex(int index);
    bool detailed() const { return m_input.detailed; }
    void setDetailed(bool on);
    bool fahrenheit() const { return m_input.fahrenheit; }
    void setFahrenheit(bool on);
    std::optional<qint64> selectedTime() const { return m_input.selectedTime; }
    void setSelectedTime(std::optional<qint64> seconds);
    QVariant selectedTimeValue() const;
    void setSelectedTimeValue(const QVariant &value);
    bool selectable() const { return m_selectable; }
    void setSelectable(bool on);
    QVariant tissueValue() const;
    void setTissueValue(const QVariant &value);
    void setTissue(std::optional<TissueLoadSeries> series);
    QColor textColor() const { return m_text; }
    void setTextColor(const QColor &color);
    QColor mutedTextColor() const { return m_muted; }
    void setMutedTextColor(const QColor &color);
    QString fontFamily() const { return m_fontFamily; }
    void setFontFamily(const QString &family);
    bool empty() const { return m_input.profiles.isEmpty(); }
    QString readout() const;

    // The scene as drawn at the item's current size: the curves, then the selection.
    ProfileChartScene scene() const;
    // Draws the chart into any painter, at the item's logical size.
    void paint(QPainter *painter);
    // The curves in device pixels at `ratio`, drawn again only after a change other than
    // the selection.
    QImage curvesImage(double ratio) const;
    // The selection alone, in device pixels at `ratio`; `where` gets the logical rectangle
    // it covers. A null image without a selection.
    QImage selectionImage(double ratio, QRectF *where) const;
    // How often the curves were laid out and drawn into a texture, for tests.
    int curveLayouts() const { return m_curveLayouts; }
    int curveDrawings() const { return m_curveDrawings; }

Q_SIGNALS:
    void profilesChanged();
    void inputChanged();
    void selectedTimeChanged();
    void selectableChanged();
    void readoutChanged();
    // The user pointed at (or stepped to) the sample at this time, in seconds.
    void picked(double seconds);

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *data) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void hoverMoveEvent(QHoverEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void changed();
    void curvesChanged();
    void pickAt(QPointF position);
    void step(int key);
    const ProfileChartScene &curves() const;
    void setRatio(double ratio) const;
    void drawCurves(QPainter &painter) const;
    void drawSelection(QPainter &painter) const;

    ProfileChartInput m_input;
    std::optional<TissueLoadSeries> m_tissue;
    bool m_selectable = false;
    QColor m_text = Qt::black;
    QColor m_muted = Qt::gray;
    QString m_fontFamily;
    // Laid out lazily; the scene graph reads them while the item's thread waits.
    mutable std::optional<ProfileChartScene> m_curves;
    mutable QList<ProfileSampleIndex> m_indexes; // one per shown profile
    mutable double m_ratio = 1; // device pixels per logical pixel the curves were laid out for
    mutable QImage m_curvesImage;
    mutable int m_curveLayouts = 0;
    mutable int m_curveDrawings = 0;
    bool m_curvesTextureStale = true;
    bool m_selectionTextureStale = true;
};
