#pragma once

#include "media/librarythumbstate.h"
#include "media/mediaview.h"
#include "media/videoplayerstate.h"
#include "root/screenstate.h"

#include <QByteArray>
#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class HttpPelarvindeApi;

// Where the media views fetch from: the signed-in session's client and token, unless a
// test hands in its own.
struct MediaViewsContext {
    std::function<HttpPelarvindeApi *()> api;
    std::function<QString()> accessToken;
};
// The context in use; the default reads the application's state.
const MediaViewsContext &mediaViewsContext();
// Replaces the context until the returned value is dropped (tests).
class MediaViewsContextScope {
public:
    explicit MediaViewsContextScope(MediaViewsContext context);
    ~MediaViewsContextScope();
    MediaViewsContextScope(const MediaViewsContextScope &) = delete;
    MediaViewsContextScope &operator=(const MediaViewsContextScope &) = delete;

private:
    std::optional<MediaViewsContext> m_previous;
};

// Opens the full-window viewer over the current navigator and returns at once; nothing
// for an empty list.
void openMediaViewer(QList<MediaViewItem> items, int initialIndex);
// One page per reference, each a video exactly when its reference names one.
void openPhotoViewer(const QStringList &references, int initialIndex);
// The enlarged avatar: the "card", then the "original" picture of the media id, else the
// bytes the avatar shows; nothing opens without bytes.
[[nodiscard]] QCoro::Task<bool> openAvatarViewer(QString accessToken, HttpPelarvindeApi *api,
                                                 QByteArray shown, QString mediaId);

// The open height of a collapsing record hero: 168 px in an unbounded space, else the
// larger of the 56 px title bar and the share of the space.
double heroOpenHeight(double available, double fraction);
// How open the hero is after a collapse of `collapsed` px: 1 open, 0 collapsed.
double heroOpenness(double collapsed, double openHeight);
// The standard ease-in curve (a cubic Bézier through (0.42, 0) and (1, 1)).
double heroFade(double openness);
// The media id in a service content address ("/media/<id>/content"), else empty.
QString photoFrameMediaId(const QString &url);

// A collapsing hero's geometry for a view's bindings: the open height for the space and
// share the view gives, and how open and how faded it is after the collapse.
class HeroCollapse : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // 0 or less: unbounded.
    Q_PROPERTY(double available READ available WRITE setAvailable NOTIFY changed)
    Q_PROPERTY(double fraction READ fraction WRITE setFraction NOTIFY changed)
    Q_PROPERTY(double collapsed READ collapsed WRITE setCollapsed NOTIFY changed)
    Q_PROPERTY(double openHeight READ openHeight NOTIFY changed)
    Q_PROPERTY(double openness READ openness NOTIFY changed)
    Q_PROPERTY(double fade READ fade NOTIFY changed)
public:
    using QObject::QObject;
    double available() const { return m_available; }
    void setAvailable(double available);
    double fraction() const { return m_fraction; }
    void setFraction(double fraction);
    double collapsed() const { return m_collapsed; }
    void setCollapsed(double collapsed);
    double openHeight() const;
    double openness() const { return ::heroOpenness(m_collapsed, openHeight()); }
    double fade() const { return ::heroFade(openness()); }

Q_SIGNALS:
    void changed();

private:
    double m_available = 0;
    double m_fraction = 0.6;
    double m_collapsed = 0;
};

// An avatar photo looked up by media id: the id the avatar shows now, so a new id looks
// again and an answer for an id no longer shown is dropped.
class MediaAvatarState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by MediaViews.newAvatar")
    Q_PROPERTY(QString mediaId READ mediaId WRITE setMediaId NOTIFY mediaIdChanged)
    Q_PROPERTY(QByteArray bytes READ bytes NOTIFY bytesChanged)
public:
    explicit MediaAvatarState(QObject *parent = nullptr)
        : ScreenState(parent) {}
    QString mediaId() const { return m_mediaId; }
    void setMediaId(const QString &mediaId);
    const QByteArray &bytes() const { return m_bytes; }

Q_SIGNALS:
    void mediaIdChanged();
    void bytesChanged();

private:
    [[nodiscard]] QCoro::Task<bool> fetch(HttpPelarvindeApi &api, QString token, QString mediaId);
    QString m_mediaId;
    QByteArray m_bytes;
    bool m_set = false;
};

// A picture of a service address through the client (the session goes with it), in the
// given size ("thumb" for a logbook card's cover), else the address loaded directly. A new
// address starts over; an answer for an old one is dropped.
class PhotoFrameState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by MediaViews.newPhotoFrame")
    Q_PROPERTY(QByteArray bytes READ bytes NOTIFY changed)
    Q_PROPERTY(bool useUrl READ useUrl NOTIFY changed)
    Q_PROPERTY(bool hasPhoto READ hasPhoto NOTIFY changed)
public:
    explicit PhotoFrameState(QObject *parent = nullptr);
    const QByteArray &bytes() const { return m_bytes; }
    // A failed fetch falls back to the address itself.
    bool useUrl() const { return m_useUrl || !errorText().isEmpty(); }
    bool hasPhoto() const { return !m_bytes.isEmpty() || useUrl(); }
    Q_INVOKABLE void setPhotoUrl(const QString &url, const QString &variant = QStringLiteral("thumb"));

Q_SIGNALS:
    void changed();

private:
    [[nodiscard]] QCoro::Task<bool> fetch(HttpPelarvindeApi &api, QString token, QString mediaId);
    QString m_url;
    QString m_variant;
    bool m_set = false;
    QByteArray m_bytes;
    bool m_useUrl = false;
};

// The media views' rules and colours for QML.
class MediaViews : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor heroFill READ heroFill CONSTANT)
    Q_PROPERTY(QColor tileFill READ tileFill CONSTANT)
    Q_PROPERTY(QColor videoFill READ videoFill CONSTANT)
    Q_PROPERTY(QColor posterFill READ posterFill CONSTANT)
    Q_PROPERTY(QColor accent READ accent CONSTANT)
    Q_PROPERTY(QColor controlBar READ controlBar CONSTANT)
    Q_PROPERTY(QColor playBadge READ playBadge CONSTANT)
    Q_PROPERTY(QColor photoShadeStart READ photoShadeStart CONSTANT)
    Q_PROPERTY(QColor photoShadeEnd READ photoShadeEnd CONSTANT)
    Q_PROPERTY(QColor uploadPanel READ uploadPanel CONSTANT)
    Q_PROPERTY(QColor warning READ warning CONSTANT)
public:
    using QObject::QObject;

    static QColor heroFill() { return QColor::fromRgba(0xFF071018); }
    static QColor tileFill() { return QColor::fromRgba(0xFF163044); }
    static QColor videoFill() { return QColor::fromRgba(0xFF0E1E2B); }
    static QColor posterFill() { return QColor::fromRgba(0xFF0B1C2C); }
    static QColor accent() { return QColor::fromRgba(0xFF14B8A6); }
    static QColor controlBar() { return QColor::fromRgba(0x99000000); }
    static QColor playBadge() { return QColor::fromRgba(0x66000000); }
    static QColor photoShadeStart() { return QColor::fromRgba(0xE6071018); }
    static QColor photoShadeEnd() { return QColor::fromRgba(0xB308141F); }
    static QColor uploadPanel() { return QColor::fromRgba(0xE60B1C2C); }
    static QColor warning() { return QColor::fromRgba(0xFFF59E0B); }

    // What a reference shows: {kind: "placeholder" | "broken" | "image" | "video",
    // source: the address an Image loads}.
    Q_INVOKABLE QVariantMap photo(const QString &reference) const;
    // A loadable address for picture bytes held in memory; empty for no bytes.
    Q_INVOKABLE QString bytesSource(const QByteArray &bytes) const;
    Q_INVOKABLE QStringList remoteCandidates(const QString &url) const;
    Q_INVOKABLE QString resolvedUrl(const QString &url) const;
    // The address to load, or empty when there is none.
    Q_INVOKABLE QString remoteAddress(const QString &url) const;
    Q_INVOKABLE bool isVideo(const QString &reference) const { return isMediaVideo(reference); }
    Q_INVOKABLE QString initial(const QString &name) const;
    // Changes with the photo (its length, first and last byte) or, without one, the initial.
    Q_INVOKABLE QString avatarKey(const QByteArray &bytes, const QString &name) const;
    Q_INVOKABLE QString clock(double milliseconds) const { return formatVideoClock(qint64(milliseconds)); }
    Q_INVOKABLE double heroOpenHeight(double available, double fraction) const {
        return ::heroOpenHeight(available, fraction);
    }
    Q_INVOKABLE double heroOpenness(double collapsed, double openHeight) const {
        return ::heroOpenness(collapsed, openHeight);
    }
    Q_INVOKABLE double heroFade(double openness) const { return ::heroFade(openness); }

    // States of the views, owned by `owner` (the view that shows them).
    Q_INVOKABLE LibraryThumbState *newLibraryThumb(QObject *owner) const;
    Q_INVOKABLE MediaAvatarState *newAvatar(QObject *owner) const;
    Q_INVOKABLE PhotoFrameState *newPhotoFrame(QObject *owner) const;
    Q_INVOKABLE bool hasAccessToken() const;
    Q_INVOKABLE void openAvatar(const QByteArray &shown, const QString &mediaId) const;
    Q_INVOKABLE void openPhotos(const QStringList &references, int initialIndex) const {
        openPhotoViewer(references, initialIndex);
    }
};
