#pragma once

#include "root/screenstate.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>

class DiveMediaSection;
class DivePlaceSection;
class HttpPelarvindeApi;
class HttpTransport;
namespace platform {
class Clock;
}

// The dive's picture in the editor's banner: the opener's photo at first (the form waits
// for it up to 700 ms so that it does not jump), then the hero image of the media section;
// several images can be stepped through.
class EditorHero : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the dive editor")
    Q_PROPERTY(QString reference READ reference NOTIFY changed)
    Q_PROPERTY(bool steps READ steps NOTIFY changed)
    Q_PROPERTY(bool formHeld READ formHeld NOTIFY changed)
    // The map pin over the photo: shown for a stored site with a known position.
    Q_PROPERTY(bool mapPinShown READ mapPinShown NOTIFY changed)
    Q_PROPERTY(QString placeLabel READ placeLabel NOTIFY changed)
    Q_PROPERTY(QString mapPinTip READ mapPinTip NOTIFY changed)
public:
    struct Setup {
        HttpPelarvindeApi *api = nullptr;
        const platform::Clock *clock = nullptr;
        std::function<QString()> token;
        // Whether the editor's load this photo belongs to still counts.
        std::function<bool()> live;
        bool holdsForm = true;
    };

    explicit EditorHero(Setup setup, QObject *parent = nullptr);
    ~EditorHero() override;

    QString reference() const { return m_reference; }
    bool steps() const { return m_steps; }
    bool formHeld() const { return m_formHeld; }
    bool mapPinShown() const;
    // The site field's text, else the site's name; empty for none.
    QString placeLabel() const;
    QString mapPinTip() const;
    const QByteArray &earlyBytes() const { return m_earlyBytes; }
    std::optional<QString> earlyMediaId() const { return m_earlyMediaId; }

    // The media section whose images the banner shows.
    void follow(DiveMediaSection *media);
    // The place section whose site the map pin shows.
    void followPlace(DivePlaceSection *place);
    // Fetches the opener's photo at `url` once; empty for none.
    void start(const QString &url);
    // Steps through the dive's images, wrapping around.
    Q_INVOKABLE void step(int delta);
    // The site on a full-screen map with the dive's pictures.
    Q_INVOKABLE void openMap();

Q_SIGNALS:
    void changed();

private:
    void update();
    void retranslate() override { Q_EMIT changed(); }
    void releaseFormHold();

    Setup m_setup;
    QPointer<DiveMediaSection> m_media;
    QPointer<DivePlaceSection> m_place;
    QByteArray m_earlyBytes;
    std::optional<QString> m_earlyMediaId;
    bool m_started = false;
    bool m_formHeld = false;
    quint64 m_holdTicket = 0;
    QString m_reference;
    bool m_steps = false;
    std::unique_ptr<HttpTransport> m_transport;
};
