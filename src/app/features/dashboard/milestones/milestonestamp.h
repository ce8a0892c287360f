#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QPainter;

// What a milestone's code tells: the drawing of its stamp, its shelf and its copy keys.
enum class MilestoneStampFamily { start, volume, globe, buddy, photo, import, share };
enum class MilestoneShelfGroup { start, dives, globe, share };

MilestoneStampFamily stampFamilyFor(const QString &code);
MilestoneShelfGroup shelfOf(MilestoneStampFamily family);
QString shelfName(MilestoneShelfGroup shelf);
QString milestoneTitleKey(const QString &code);
QString milestoneBodyKey(const QString &code);

// The disc of a stamp in a box: its centre and radius.
struct StampDisc {
    QPointF centre;
    double r = 0;
};
StampDisc stampDisc(const QRectF &box);
// The sun of the first-dive stamp, in logical pixels.
double startSunRadius(double r);

void paintStamp(QPainter &painter, const QRectF &box, MilestoneStampFamily family, bool unlocked,
                const QColor &muted);

// The round stamp of one milestone, drawn; locked ones faint in the muted colour.
class MilestoneStampItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY changed)
    Q_PROPERTY(bool unlocked READ unlocked WRITE setUnlocked NOTIFY changed)
    Q_PROPERTY(QColor mutedColor READ mutedColor WRITE setMutedColor NOTIFY changed)
public:
    explicit MilestoneStampItem(QQuickItem *parent = nullptr);
    void paint(QPainter *painter) override;
    QString code() const { return m_code; }
    void setCode(const QString &code);
    bool unlocked() const { return m_unlocked; }
    void setUnlocked(bool unlocked);
    QColor mutedColor() const { return m_muted; }
    void setMutedColor(const QColor &color);

Q_SIGNALS:
    void changed();

private:
    QString m_code;
    bool m_unlocked = true;
    QColor m_muted;
};

// The round teal glow behind a celebrated stamp, fading out over its outer part.
class StampGlow : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double stampSize READ stampSize WRITE setStampSize NOTIFY changed)
public:
    explicit StampGlow(QQuickItem *parent = nullptr);
    void paint(QPainter *painter) override;
    double stampSize() const { return m_stampSize; }
    void setStampSize(double size);

Q_SIGNALS:
    void changed();

private:
    double m_stampSize = 0;
};
