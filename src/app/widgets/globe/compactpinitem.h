#pragma once

#include "widgets/globe/compactpinimages.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqml.h>

class QNetworkReply;
class QQmlComponent;

// The rules of a compact pin (CompactGlobePin.qml) worked out in C++: whether it has a photo,
// which remote address it shows, and the picture of its ring, glow and fallback, which it
// draws itself from one texture per window shared by every pin of its kind. A map shows
// hundreds of pins, and every property, binding and image view a pin declared in QML, and every
// loader waiting for a photo, cost more than its picture. The photo is drawn here too, as a
// disc cut from the decoded picture: a clip on the scene graph would be square on the software
// renderer and a layer each on the others. `thumbPhoto` is made only while the pin has a
// service media, to fetch its thumbnail's bytes into `photoBytes`.
class CompactPinItem : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString photoUrl READ photoUrl WRITE setPhotoUrl NOTIFY photoChanged)
    Q_PROPERTY(QString mediaId READ mediaId WRITE setMediaId NOTIFY photoChanged)
    // The thumbnail's bytes, once they are in.
    Q_PROPERTY(QByteArray photoBytes READ photoBytes WRITE setPhotoBytes NOTIFY photoChanged)
    Q_PROPERTY(bool bytesLoaded READ bytesLoaded NOTIFY photoChanged)
    Q_PROPERTY(QString remoteUrl READ remoteUrl NOTIFY photoChanged)
    Q_PROPERTY(bool hasPhoto READ hasPhoto NOTIFY photoChanged)
    Q_PROPERTY(bool selected READ selected WRITE setSelected NOTIFY lookChanged)
    // The diameter of the picture; the item is `glowRoom` wider for the glow and the shadow.
    Q_PROPERTY(double size READ size WRITE setSize NOTIFY lookChanged REQUIRED)
    Q_PROPERTY(QColor iconColour READ iconColour WRITE setIconColour NOTIFY lookChanged)
    // "diver" or "sun".
    Q_PROPERTY(QString fallbackIcon READ fallbackIcon WRITE setFallbackIcon NOTIFY lookChanged)
    Q_PROPERTY(double glowRoom READ glowRoom CONSTANT)
    Q_PROPERTY(QQmlComponent *thumbPhoto READ thumbPhoto WRITE setThumbPhoto NOTIFY photoViewsChanged)
    // A photo's picture is decoded and shows.
    Q_PROPERTY(bool photoShown READ photoShown NOTIFY photoShownChanged)

public:
    explicit CompactPinItem(QQuickItem *parent = nullptr);
    ~CompactPinItem() override;

    static constexpr double glowRoomPx = CompactPinLook::glowRoom;

    QString photoUrl() const { return m_photoUrl; }
    void setPhotoUrl(const QString &url);
    QString mediaId() const { return m_mediaId; }
    void setMediaId(const QString &id);
    QByteArray photoBytes() const { return m_photoBytes; }
    void setPhotoBytes(const QByteArray &bytes);
    bool bytesLoaded() const { return !m_photoBytes.isEmpty(); }
    bool photoShown() const { return !m_photo.isNull(); }
    QString remoteUrl() const { return m_remoteUrl; }
    bool hasPhoto() const { return bytesLoaded() || !m_remoteUrl.isEmpty(); }
    bool selected() const { return m_selected; }
    void setSelected(bool on);
    double size() const { return m_size; }
    void setSize(double size);
    QColor iconColour() const { return m_iconColour; }
    void setIconColour(const QColor &colour);
    QString fallbackIcon() const { return m_fallbackIcon; }
    void setFallbackIcon(const QString &icon);
    double glowRoom() const { return glowRoomPx; }
    QQmlComponent *thumbPhoto() const { return m_thumbPhoto; }
    void setThumbPhoto(QQmlComponent *component);

Q_SIGNALS:
    void photoChanged();
    void lookChanged();
    void photoViewsChanged();
    void photoShownChanged();

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;

private:
    void photoInputsChanged();
    void updatePicture();
    void updatePhotoView();
    void fetchRemote();
    // Decodes the bytes in hand (the thumbnail's, else the remote photo's) into the disc.
    void decodePhoto();
    int photoSide() const;

    QString m_photoUrl;
    QString m_mediaId;
    QString m_remoteUrl;
    QByteArray m_photoBytes;
    QByteArray m_remoteBytes;
    QPointer<QNetworkReply> m_reply;
    // The photo cut to a disc, `photoSide()` pixels wide; null without one.
    QImage m_photo;
    bool m_photoDirty = false;
    bool m_selected = false;
    double m_size = 28;
    QColor m_iconColour;
    QString m_fallbackIcon = QStringLiteral("diver");
    CompactPinLook m_look;
    int m_side = 0;
    QPointer<QQmlComponent> m_thumbPhoto;
    QPointer<QQuickItem> m_photoItem;
};
