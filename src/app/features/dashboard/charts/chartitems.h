#pragma once

#include "features/dashboard/charts/chartgeometry.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QFont>
#include <QQuickPaintedItem>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The measures of a bar chart for its view: bar heights, the value texts and the axis.
class CountBarLayout : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Whatever numbers QML hands over (a list from a state or a JS array), as whole counts.
    Q_PROPERTY(QVariantList values READ valueList WRITE setValueList NOTIFY changed)
    Q_PROPERTY(double maxBarHeight READ maxBarHeight WRITE setMaxBarHeight NOTIFY changed)
    Q_PROPERTY(bool scrollable READ scrollable WRITE setScrollable NOTIFY changed)
    Q_PROPERTY(double availableWidth READ availableWidth WRITE setAvailableWidth NOTIFY changed)
    Q_PROPERTY(QVariantList heights READ heights NOTIFY changed)
    Q_PROPERTY(QStringList valueTexts READ valueTexts NOTIFY changed)
    Q_PROPERTY(QStringList axis READ axis NOTIFY changed)
    Q_PROPERTY(bool scrolls READ scrolls NOTIFY changed)
    Q_PROPERTY(double contentWidth READ contentWidth NOTIFY changed)
    Q_PROPERTY(double spacing READ spacing WRITE setSpacing NOTIFY changed)
    // The width of one bar's column, with `spacing` between columns.
    Q_PROPERTY(double barWidth READ barWidth NOTIFY changed)
public:
    using QObject::QObject;
    QList<int> values() const { return m_values; }
    void setValues(const QList<int> &values);
    QVariantList valueList() const;
    void setValueList(const QVariantList &values);
    double maxBarHeight() const { return m_maxBarHeight; }
    void setMaxBarHeight(double height);
    bool scrollable() const { return m_scrollable; }
    void setScrollable(bool scrollable);
    double availableWidth() const { return m_available; }
    void setAvailableWidth(double width);
    QVariantList heights() const;
    QStringList valueTexts() const;
    QStringList axis() const { return chartgeometry::barAxis(chartgeometry::largestOf(m_values)); }
    bool scrolls() const { return chartgeometry::barsScroll(m_scrollable, m_values.size()); }
    double contentWidth() const { return chartgeometry::barContentWidth(scrolls(), m_values.size(), m_available); }
    double spacing() const { return m_spacing; }
    void setSpacing(double spacing);
    double barWidth() const;

Q_SIGNALS:
    void changed();

private:
    QList<int> m_values;
    double m_maxBarHeight = 72;
    bool m_scrollable = false;
    double m_available = 0;
    double m_spacing = 0;
};

// The bars of a bar chart with their labels, and the numbers over them while shown, all
// drawn by one item: a chart of a dozen bars would otherwise make three items and a text
// layout for each. A bar with a key gets an empty item of its own at its place, so that
// it can be found by that key.
class CountBarPlot : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(CountBarLayout *layout READ layout WRITE setLayout NOTIFY changed)
    Q_PROPERTY(QStringList labels READ labels WRITE setLabels NOTIFY changed)
    Q_PROPERTY(QStringList barKeys READ barKeys WRITE setBarKeys NOTIFY changed)
    // The height the bars stand in; the labels start `labelGap` below it.
    Q_PROPERTY(double barArea READ barArea WRITE setBarArea NOTIFY changed)
    Q_PROPERTY(double labelGap MEMBER m_labelGap NOTIFY changed)
    Q_PROPERTY(double radius MEMBER m_radius NOTIFY changed)
    // The bars' fill; with three `gradeColors` (top, middle, foot) they rise through those.
    Q_PROPERTY(QColor color MEMBER m_color NOTIFY changed)
    Q_PROPERTY(QList<QColor> gradeColors MEMBER m_grades NOTIFY changed)
    // Empty bars and the labels; empty bars at `emptyOpacity`.
    Q_PROPERTY(QColor mutedColor MEMBER m_muted NOTIFY changed)
    Q_PROPERTY(double emptyOpacity MEMBER m_emptyOpacity NOTIFY changed)
    Q_PROPERTY(QFont labelFont MEMBER m_labelFont NOTIFY changed)
    Q_PROPERTY(bool numbersShown MEMBER m_numbersShown NOTIFY changed)
    Q_PROPERTY(QColor numberColor MEMBER m_numberColor NOTIFY changed)
    Q_PROPERTY(QFont numberFont MEMBER m_numberFont NOTIFY changed)
    Q_PROPERTY(double numberGap MEMBER m_numberGap NOTIFY changed)
    // Each bar's label and number ("2019: 12, 2020: 30"), for a screen reader, which
    // reaches nothing of what is painted.
    Q_PROPERTY(QString description READ description NOTIFY changed)
public:
    explicit CountBarPlot(QQuickItem *parent = nullptr);
    void paint(QPainter *painter) override;
    CountBarLayout *layout() const { return m_layout; }
    void setLayout(CountBarLayout *layout);
    QStringList labels() const { return m_labels; }
    void setLabels(const QStringList &labels);
    QStringList barKeys() const { return m_barKeys; }
    void setBarKeys(const QStringList &keys);
    double barArea() const { return m_barArea; }
    void setBarArea(double area);
    QString description() const;
    // Bar i's box in the item.
    QRectF barRect(qsizetype i) const;

Q_SIGNALS:
    void changed();

private:
    void placeKeyedBars();

    QPointer<CountBarLayout> m_layout;
    QStringList m_labels, m_barKeys;
    QList<QQuickItem *> m_keyed;
    double m_barArea = 0, m_labelGap = 0, m_radius = 0, m_emptyOpacity = 1, m_numberGap = 0;
    QColor m_color, m_muted, m_numberColor;
    QList<QColor> m_grades;
    QFont m_labelFont, m_numberFont;
    bool m_numbersShown = false;
};

// The measures of a trend chart: bounds, the shown labels, the axis texts and the plot's width.
class TrendLayout : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList values READ valueList WRITE setValueList NOTIFY changed)
    Q_PROPERTY(QStringList labels READ labels WRITE setLabels NOTIFY changed)
    Q_PROPERTY(double availableWidth READ availableWidth WRITE setAvailableWidth NOTIFY changed)
    Q_PROPERTY(double lower READ lower NOTIFY changed)
    Q_PROPERTY(double span READ span NOTIFY changed)
    Q_PROPERTY(bool dots READ dots NOTIFY changed)
    // Of its own signal, so that a new width leaves the label items as they are.
    Q_PROPERTY(QStringList shownLabels READ shownLabels NOTIFY shownLabelsChanged)
    Q_PROPERTY(QStringList axis READ axis NOTIFY changed)
    Q_PROPERTY(bool scrolls READ scrolls NOTIFY changed)
    Q_PROPERTY(double plotWidth READ plotWidth NOTIFY changed)
    // One cell of the label row.
    Q_PROPERTY(double labelWidth READ labelWidth NOTIFY changed)
public:
    using QObject::QObject;
    QList<double> values() const { return m_values; }
    void setValues(const QList<double> &values);
    QVariantList valueList() const;
    void setValueList(const QVariantList &values);
    QStringList labels() const { return m_labels; }
    void setLabels(const QStringList &labels);
    double availableWidth() const { return m_available; }
    void setAvailableWidth(double width);
    double lower() const { return chartgeometry::trendBounds(m_values).lower; }
    double span() const { return chartgeometry::trendBounds(m_values).span; }
    bool dots() const { return chartgeometry::trendDots(m_values.size()); }
    QStringList shownLabels() const;
    QStringList axis() const;
    bool scrolls() const { return chartgeometry::trendScrolls(m_values.size()); }
    double plotWidth() const { return chartgeometry::trendPlotWidth(m_values.size(), m_available); }
    double labelWidth() const { return m_values.isEmpty() ? 0 : m_available / double(m_values.size()); }

Q_SIGNALS:
    void changed();
    void shownLabelsChanged();

private:
    QList<double> m_values;
    QStringList m_labels;
    double m_available = 0;
};

// The drawn trend: grid, area, line and dots.
class TrendPlot : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList values READ valueList WRITE setValueList NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(QColor gridColor READ gridColor WRITE setGridColor NOTIFY changed)
    Q_PROPERTY(double lower READ lower WRITE setLower NOTIFY changed)
    Q_PROPERTY(double span READ span WRITE setSpan NOTIFY changed)
    Q_PROPERTY(bool dots READ dots WRITE setDots NOTIFY changed)
    // The whole plot's width and how far it is scrolled: the item itself covers only the
    // visible part and paints that slice (0: the plot is the item's own width).
    Q_PROPERTY(double plotWidth MEMBER m_plotWidth NOTIFY changed)
    Q_PROPERTY(double offset MEMBER m_offset NOTIFY changed)
public:
    explicit TrendPlot(QQuickItem *parent = nullptr);
    void paint(QPainter *painter) override;
    QList<double> values() const { return m_values; }
    void setValues(const QList<double> &v);
    QVariantList valueList() const;
    void setValueList(const QVariantList &values);
    QColor color() const { return m_color; }
    void setColor(const QColor &c);
    QColor gridColor() const { return m_grid; }
    void setGridColor(const QColor &c);
    double lower() const { return m_lower; }
    void setLower(double v);
    double span() const { return m_span; }
    void setSpan(double v);
    bool dots() const { return m_dots; }
    void setDots(bool d);

Q_SIGNALS:
    void changed();

private:
    QList<double> m_values;
    QColor m_color;
    QColor m_grid;
    double m_lower = 0;
    double m_span = 1;
    bool m_dots = true;
    double m_plotWidth = 0;
    double m_offset = 0;
};

// The gas-mix ring: one arc per slice from the top, clockwise.
class DonutRing : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QList<int> counts READ counts WRITE setCounts NOTIFY changed)
    Q_PROPERTY(QList<QColor> colors READ colors WRITE setColors NOTIFY changed)
    // For slices without a colour of their own.
    Q_PROPERTY(QColor fallbackColor READ fallbackColor WRITE setFallbackColor NOTIFY changed)
public:
    explicit DonutRing(QQuickItem *parent = nullptr);
    void paint(QPainter *painter) override;
    QList<int> counts() const { return m_counts; }
    void setCounts(const QList<int> &c);
    QList<QColor> colors() const { return m_colors; }
    void setColors(const QList<QColor> &c);
    QColor fallbackColor() const { return m_fallback; }
    void setFallbackColor(const QColor &c);

Q_SIGNALS:
    void changed();

private:
    QList<int> m_counts;
    QList<QColor> m_colors;
    QColor m_fallback;
};
