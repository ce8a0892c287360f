#pragma once

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QPointF>
#include <QString>
#include <QTimer>
#include <QVariantList>
#include <optional>

class VideoPlayerState;

// One page of the media viewer.
struct MediaViewItem {
    QString url; // a media reference
    std::optional<QByteArray> bytes = std::nullopt;
    std::optional<QMap<QString, QString>> headers = std::nullopt;
    std::optional<bool> isVideo = std::nullopt;
    std::optional<QString> mediaId = std::nullopt;
    std::optional<QString> contentType = std::nullopt;
    // A video's still, shown while it prepares and when it cannot play.
    std::optional<QString> posterUrl = std::nullopt;

    bool playsAsVideo() const;
};

// The reference a media record is shown under: a video's address (or "clip.mp4" /
// "clip.mov"), a data address of a picture's bytes, or "placeholder:" and its id.
QString mediaViewerUrl(const QString &contentType, const std::optional<QByteArray> &bytes,
                       const std::optional<QString> &id, const std::optional<QString> &url);
bool isMediaVideo(const QString &reference);
// The bearer header for the service's own media content, and nothing for any other address.
std::optional<QMap<QString, QString>> mediaAuthHeaders(const std::optional<QString> &url,
                                                       const std::optional<QString> &accessToken);

// The viewer's page and its stepping: it wraps from the last page to the first and back.
// Left and Right step, Escape closes.
class MediaViewerState : public QObject {
    Q_OBJECT
    Q_MOC_INCLUDE("media/videoplayerstate.h")
    Q_PROPERTY(int index READ index NOTIFY indexChanged)
    Q_PROPERTY(int count READ count CONSTANT)
    Q_PROPERTY(bool many READ many CONSTANT)
    Q_PROPERTY(bool zoomed READ zoomed NOTIFY zoomedChanged)
    Q_PROPERTY(bool swipeEnabled READ swipeEnabled NOTIFY zoomedChanged)
    Q_PROPERTY(QString counterText READ counterText NOTIFY indexChanged)
    // Per page: {url, video, player (null for a photo)}.
    Q_PROPERTY(QVariantList pages READ pages CONSTANT)
public:
    MediaViewerState(QList<MediaViewItem> items, int initialIndex, QObject *parent = nullptr);

    int index() const { return m_index; }
    int count() const { return int(m_items.size()); }
    bool many() const { return m_items.size() > 1; }
    bool zoomed() const { return m_zoomed; }
    bool swipeEnabled() const { return many() && !m_zoomed; }
    QString counterText() const;
    const QList<MediaViewItem> &items() const { return m_items; }
    QVariantList pages() const;
    // The player of a video page, made on first use and kept while the viewer lives; null
    // for a photo page.
    Q_INVOKABLE VideoPlayerState *videoPlayer(int page);

    // Steps by −1 or +1, also while zoomed; the view animates to `index`.
    Q_INVOKABLE void go(int step);
    // The pager settled on a page (a swipe or the end of a step).
    Q_INVOKABLE void pageChanged(int page);
    // The zoom of the page shown; reports of other pages are ignored.
    Q_INVOKABLE void zoomReported(int page, bool zoomed);
    // True when the key was used: Left and Right without modifiers, Escape.
    Q_INVOKABLE bool handleKey(int key, int modifiers);

Q_SIGNALS:
    void indexChanged();
    void zoomedChanged();
    void closeRequested();

private:
    void setZoomed(bool zoomed);

    QList<MediaViewItem> m_items;
    QHash<int, VideoPlayerState *> m_players;
    int m_index;
    bool m_zoomed = false;
};

// A photo page's pinch, double-tap, wheel and pan zoom, between 1.0 and 4.0; a zoom that
// ends below 1.02 snaps back to 1.0 and recentres.
class PhotoZoomState : public QObject {
    Q_OBJECT
    Q_PROPERTY(double scale READ scale NOTIFY changed)
    Q_PROPERTY(QPointF offset READ offset NOTIFY changed)
    Q_PROPERTY(bool zoomed READ zoomed NOTIFY zoomedChanged)
public:
    static constexpr double minScale = 1.0;
    static constexpr double maxScale = 4.0;
    static constexpr double zoomedAbove = 1.02;
    static constexpr double doubleTapScale = 2.5;

    explicit PhotoZoomState(QObject *parent = nullptr);

    double scale() const { return m_scale; }
    QPointF offset() const { return m_offset; }
    // Above 1.02, or more than one contact down.
    bool zoomed() const;
    // How long after the last wheel step the wheel zoom counts as ended.
    int wheelSettleMs = 180;

    Q_INVOKABLE void contactDown(int id, QPointF position);
    Q_INVOKABLE void contactMoved(int id, QPointF position);
    Q_INVOKABLE void contactUp(int id);
    Q_INVOKABLE void doubleTap();
    // Only while zoomed: adds the drag to the offset.
    Q_INVOKABLE void pan(QPointF delta);
    // Multiplies the scale by the factor (limited to the range).
    Q_INVOKABLE void wheelZoom(double factor);

Q_SIGNALS:
    void changed();
    void zoomedChanged(bool zoomed);

private:
    double pinchDistance() const;
    void snapIfNearOne();
    void report();

    double m_scale = 1.0;
    QPointF m_offset;
    QList<QPair<int, QPointF>> m_contacts; // in the order they came down
    std::optional<double> m_pinchStartDistance;
    double m_pinchStartScale = 1.0;
    bool m_lastZoomed = false;
    QTimer m_wheelEnd;
};
