/*
 * Supplies a QML story card with its content and draws its two painted parts. A single input
 * struct goes into the face object, which exposes texts, layout flags, pictures and measures as
 * read-only properties refreshed together by one signal. The chart item holds a reference to a
 * face and reads its reduced samples when painting; the picture item takes an image through a
 * property of its own. Both painted items accept a render scale for drawing off screen at a larger
 * size.
 */
#pragma once

#include "features/story/storycardview.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <optional>

// What one story card shows, as its view (StoryCardPanel) binds it: every text already
// written, the decoded pictures, the layout it takes and its measures. The same face feeds
// the page's preview and the PNG drawn off screen, so both show the same card.
struct StoryCardInputs {
    // Empty until there is a dive to show; ready() reports this, and the texts that come from the
    // view are blank meanwhile.
    std::optional<StoryCardView> view;
    StoryCardAspect aspect = StoryCardAspect::feed45;
    // A request, not the outcome: the profile kind takes effect when the view has a depth profile,
    // as profileLayout() decides.
    StoryCardKind kind = StoryCardKind::story;
    QImage backdrop; // the chosen picture, else the brand backdrop; null for neither
    QImage wordmark;
    bool showPin = false;
    bool showName = true;
    bool showBuddies = false;
    // Asks for the small depth strip. It has no effect in the profile layout or when the view has
    // no depth profile.
    bool showProfile = false;
    bool showNumber = true;
};

// Holds the inputs and two sample lists derived from them, and answers QML from those. Apart from
// colors, the properties share one notify signal, so any new input makes the bindings read them
// again. Nothing can be written from QML; C++ replaces the inputs as a whole.
class StoryCardFace : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the story card page and its PNG")
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    Q_PROPERTY(int cardWidth READ cardWidth NOTIFY changed)
    Q_PROPERTY(int cardHeight READ cardHeight NOTIFY changed)
    Q_PROPERTY(bool wide READ wide NOTIFY changed)
    Q_PROPERTY(bool profileLayout READ profileLayout NOTIFY changed)
    Q_PROPERTY(bool showPin READ showPin NOTIFY changed)
    Q_PROPERTY(bool profileStrip READ profileStrip NOTIFY changed)
    Q_PROPERTY(QString numberText READ numberText NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString dateText READ dateText NOTIFY changed)
    Q_PROPERTY(QString depthText READ depthText NOTIFY changed)
    Q_PROPERTY(QString durationText READ durationText NOTIFY changed)
    Q_PROPERTY(QString taxonText READ taxonText NOTIFY changed)
    Q_PROPERTY(QString sealText READ sealText NOTIFY changed)
    Q_PROPERTY(QString diverText READ diverText NOTIFY changed)
    Q_PROPERTY(QString buddiesText READ buddiesText NOTIFY changed)
    Q_PROPERTY(QString surfaceText READ surfaceText NOTIFY changed)
    Q_PROPERTY(QString maxLabel READ maxLabel NOTIFY changed)
    Q_PROPERTY(double placeSmall READ placeSmall NOTIFY changed)
    Q_PROPERTY(double placeLarge READ placeLarge NOTIFY changed)
    Q_PROPERTY(bool hasSparkSmall READ hasSparkSmall NOTIFY changed)
    Q_PROPERTY(bool hasSparkLarge READ hasSparkLarge NOTIFY changed)
    Q_PROPERTY(QVariant backdrop READ backdropValue NOTIFY changed)
    Q_PROPERTY(bool hasBackdrop READ hasBackdrop NOTIFY changed)
    Q_PROPERTY(QVariant wordmark READ wordmarkValue NOTIFY changed)
    Q_PROPERTY(bool hasWordmark READ hasWordmark NOTIFY changed)
    Q_PROPERTY(double wordmarkAspect READ wordmarkAspect NOTIFY changed)
    Q_PROPERTY(QVariant metrics READ metricsValue NOTIFY changed)
    Q_PROPERTY(QVariant colors READ colorsValue CONSTANT)
public:
    explicit StoryCardFace(QObject *parent = nullptr);

    // Replaces everything at once. To alter one switch, copy inputs(), change the copy and pass it
    // back, so that the samples are rebuilt and changed() is emitted.
    void setInputs(StoryCardInputs inputs);
    const StoryCardInputs &inputs() const { return m_in; }

    // Getters that look into the view test this first, as the optional must not be dereferenced
    // while empty.
    bool ready() const { return m_in.view.has_value(); }
    // Width and height both follow from the aspect alone, so they are valid before a view is set.
    int cardWidth() const { return storyAspectInfo(m_in.aspect).width; }
    int cardHeight() const { return storyAspectInfo(m_in.aspect).height; }
    // True for one aspect, feed169; the other aspects share the second set of values in metrics().
    bool wide() const { return m_in.aspect == StoryCardAspect::feed169; }
    bool profileLayout() const;
    // The profile layout has no pin, whatever the switch says.
    bool showPin() const { return m_in.showPin && !profileLayout(); }
    bool profileStrip() const;
    QString numberText() const;
    QString title() const { return ready() ? m_in.view->title : QString(); }
    QString dateText() const { return ready() ? storyCardDateLabel(*m_in.view) : QString(); }
    QString depthText() const { return ready() ? storyDepthLabel(*m_in.view) : QString(); }
    QString durationText() const;
    QString taxonText() const;
    QString sealText() const;
    QString diverText() const;
    QString buddiesText() const;
    QString surfaceText() const;
    QString maxLabel() const;
    double placeSmall() const { return deepestPlace(false); }
    double placeLarge() const { return deepestPlace(true); }
    // Two samples are the least that make a line, the same limit the chart's paint() applies, so
    // QML can hide a chart that would stay blank.
    bool hasSparkSmall() const { return sparkSamples(false).size() >= 2; }
    bool hasSparkLarge() const { return sparkSamples(true).size() >= 2; }
    QImage backdrop() const { return m_in.backdrop; }
    // Wrapped in a QVariant to pass through QML to the picture item, whose setImageValue() unwraps
    // it.
    QVariant backdropValue() const { return QVariant::fromValue(m_in.backdrop); }
    bool hasBackdrop() const { return !m_in.backdrop.isNull(); }
    QImage wordmark() const { return m_in.wordmark; }
    QVariant wordmarkValue() const { return QVariant::fromValue(m_in.wordmark); }
    bool hasWordmark() const { return !m_in.wordmark.isNull(); }
    double wordmarkAspect() const;
    QVariantMap metrics() const;
    QVariantMap colors() const;
    // As QML reads them: plain values, looked up by name.
    QVariant metricsValue() const { return metrics(); }
    // The property is CONSTANT, so bindings are not told of changes; colors() must stay
    // independent of the inputs.
    QVariant colorsValue() const { return colors(); }

    // The reduced samples drawn small (120) or large (240), and the depth the chart's
    // bottom stands for.
    QList<StoryDepthPoint> sparkSamples(bool large) const;
    // Above zero even without samples, so it can serve as a divisor.
    double sparkMaxDepth(bool large) const;

Q_SIGNALS:
    // Emitted at the end of setInputs(), once the samples match the new inputs. The chart item
    // repaints on it.
    void changed();

private:
    // Time position of the deepest sample from 0 (first sample) to 1 (last), for placing the depth
    // label; 0 when there are fewer than two samples.
    double deepestPlace(bool large) const;
    StoryCardInputs m_in;
    // Both lists are derived from the view's depth samples in setInputs() and nowhere else, so
    // they stay in step with m_in.
    QList<StoryDepthPoint> m_small;
    QList<StoryDepthPoint> m_large;
};

// The depth chart of a card: the water column between the surface and the profile,
// filled, and the profile stroked; five grid lines when large.
class StoryDepthSparkItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(StoryDepthPainter)
    Q_PROPERTY(StoryCardFace *face READ face WRITE setFace NOTIFY inputChanged)
    Q_PROPERTY(bool large READ large WRITE setLarge NOTIFY inputChanged)
    Q_PROPERTY(double labelBand READ labelBand WRITE setLabelBand NOTIFY inputChanged)
    Q_PROPERTY(double renderScale READ renderScale WRITE setRenderScale NOTIFY inputChanged)
public:
    explicit StoryDepthSparkItem(QQuickItem *parent = nullptr);

    StoryCardFace *face() const { return m_face; }
    void setFace(StoryCardFace *face);
    bool large() const { return m_large; }
    void setLarge(bool large);
    double labelBand() const { return m_labelBand; }
    void setLabelBand(double band);
    double renderScale() const { return m_renderScale; }
    void setRenderScale(double scale);

    void paint(QPainter *painter) override;

Q_SIGNALS:
    // Reports a change of this item's own properties. New content in the same face arrives through
    // the face's changed() and repaints without this signal.
    void inputChanged();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void refit();
    // The face is not owned. The QPointer turns null when the face is destroyed, and paint() then
    // draws nothing.
    QPointer<StoryCardFace> m_face;
    bool m_large = false;
    // Height in item units kept free below the chart; paint() subtracts it from the item's height.
    double m_labelBand = 16;
    // Values above 1 enlarge the texture the item is painted into; its size in the layout stays
    // the same.
    double m_renderScale = 1;
};

// A decoded picture scaled to cover its box, cut at the edges.
class StoryStillItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(StoryStill)
    Q_PROPERTY(QVariant image READ imageValue WRITE setImageValue NOTIFY inputChanged)
    Q_PROPERTY(double renderScale READ renderScale WRITE setRenderScale NOTIFY inputChanged)
public:
    explicit StoryStillItem(QQuickItem *parent = nullptr);

    QImage image() const { return m_image; }
    void setImage(const QImage &image);
    QVariant imageValue() const { return QVariant::fromValue(m_image); }
    // A variant that holds no image and cannot be converted to one yields a null QImage, which
    // clears the picture.
    void setImageValue(const QVariant &image) { setImage(image.value<QImage>()); }
    double renderScale() const { return m_renderScale; }
    void setRenderScale(double scale);

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void inputChanged();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    // Recomputes the texture size and asks for a repaint; needed after a change of either the
    // scale or the item's size.
    void refit();
    QImage m_image;
    double m_renderScale = 1;
};
