#pragma once

#include "root/screenstate.h"

#include <QList>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QQuickItem;

struct CoachTourStep {
    QString id;
    QStringList targetKeys; // tried in order; the first on screen wins
    const char *titleKey = "";
    const char *bodyKey = "";
};

QList<CoachTourStep> coachTourSteps();

// The window rectangle of the first item under `root`, depth first in child order, whose
// key is one of `keys` (tried in order) and that is on screen with a height.
std::optional<QRectF> coachTargetRect(QQuickItem *root, const QStringList &keys);

// Where the step card stands in an overlay of this size, around the hole (already grown
// by the margin) or centred without one.
struct CoachCardPlace {
    double left = 0;
    double top = 0;
    double width = 0;
};
CoachCardPlace coachCardPlace(double overlayWidth, double overlayHeight, std::optional<QRectF> hole);

// The coach tour over the signed-in shell: four steps, each cutting a hole around one
// control of the shell with a card that explains it.
class CoachTourState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by showCoachTour")
    Q_PROPERTY(int index READ index NOTIFY stepChanged)
    Q_PROPERTY(int total READ total CONSTANT)
    Q_PROPERTY(QString stepId READ stepId NOTIFY stepChanged)
    Q_PROPERTY(QString titleKey READ titleKey NOTIFY stepChanged)
    Q_PROPERTY(QString bodyKey READ bodyKey NOTIFY stepChanged)
    Q_PROPERTY(bool last READ last NOTIFY stepChanged)
    Q_PROPERTY(bool hasHole READ hasHole NOTIFY holeChanged)
    // The hole grown by the margin, in the overlay's coordinates.
    Q_PROPERTY(QRectF hole READ hole NOTIFY holeChanged)
    Q_PROPERTY(double cardLeft READ cardLeft NOTIFY holeChanged)
    Q_PROPERTY(double cardTop READ cardTop NOTIFY holeChanged)
    Q_PROPERTY(double cardWidth READ cardWidth NOTIFY holeChanged)
public:
    using Locate = std::function<std::optional<QRectF>(const QStringList &keys)>;
    static constexpr double holeMargin = 6;

    CoachTourState(QList<CoachTourStep> steps, Locate locate, QObject *parent = nullptr);

    int index() const { return m_index; }
    int total() const { return int(m_steps.size()); }
    QString stepId() const { return m_steps.value(m_index).id; }
    QString titleKey() const { return QString::fromLatin1(m_steps.value(m_index).titleKey); }
    QString bodyKey() const { return QString::fromLatin1(m_steps.value(m_index).bodyKey); }
    bool last() const { return m_index >= total() - 1; }
    bool hasHole() const { return m_hole.has_value(); }
    QRectF hole() const { return m_hole.value_or(QRectF()); }
    double cardLeft() const { return m_place.left; }
    double cardTop() const { return m_place.top; }
    double cardWidth() const { return m_place.width; }

    // The overlay's size and its top-left corner in the window: measures the current target.
    Q_INVOKABLE void measure(double originX, double originY, double width, double height);
    Q_INVOKABLE void next();
    Q_INVOKABLE void back();
    Q_INVOKABLE void skip();

Q_SIGNALS:
    void stepChanged();
    void holeChanged();
    // Asks the overlay to measure after the next frame.
    void measureRequested();
    void closeRequested(bool finished);

private:
    void setHole(std::optional<QRectF> hole);

    QList<CoachTourStep> m_steps;
    Locate m_locate;
    int m_index = 0;
    std::optional<QRectF> m_hole;
    double m_width = 0;
    double m_height = 0;
    CoachCardPlace m_place;
};

// Runs the tour over the window that holds `shellRoot`: true only when the last step was
// finished.
[[nodiscard]] QCoro::Task<bool> showCoachTour(QPointer<QQuickItem> shellRoot);
