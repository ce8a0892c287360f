#pragma once

#include "root/screenstate.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class HttpPelarvindeApi;
class QTimer;

// A library thumbnail's picture: fetched only once the thumbnail comes within 300 px of
// the visible part of its list, through the media bytes cache, 45 s per attempt and one
// more attempt 2 s after a failure. An answer for a media id or variant the thumbnail no
// longer shows is dropped.
class LibraryThumbState : public ScreenState {
    Q_OBJECT
    Q_PROPERTY(QByteArray bytes READ bytes NOTIFY bytesChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool isVideo READ isVideo NOTIFY itemChanged)
public:
    using Fetch = std::function<QCoro::Task<std::optional<QByteArray>>(QString mediaId, QString variant)>;
    static constexpr double nearDistance = 300;

    struct Item {
        QString mediaId;
        QString contentType;
        QByteArray bytes; // what the record already carries
    };

    explicit LibraryThumbState(Fetch fetch, QObject *parent = nullptr);
    // Fetches through the client's media bytes cache. `api` is the run's client, which
    // outlives the state.
    static Fetch clientFetch(HttpPelarvindeApi &api, std::function<QString()> accessToken);

    std::chrono::milliseconds attemptTimeout{45'000};
    std::chrono::milliseconds retryDelay{2'000};

    const QByteArray &bytes() const { return m_bytes; }
    bool loading() const { return m_loading; }
    bool isVideo() const { return m_item.contentType.startsWith(QLatin1String("video/")); }
    bool needsBytes() const;

    // Nothing happens when the media id, the very same bytes buffer and the variant are
    // unchanged; otherwise the thumbnail starts over.
    void setItem(Item item, QString variant);
    Q_INVOKABLE void setFields(const QString &mediaId, const QString &contentType, const QByteArray &bytes,
                               const QString &variant) {
        setItem(Item{mediaId, contentType, bytes}, variant);
    }
    // Whether the view still has to report where it is (no fetch ran for these fields).
    Q_INVOKABLE bool wantsPosition() const { return needsBytes() && m_hasToken && !m_loading && !m_ended; }
    void setHasAccessToken(bool has);

    // Where the thumbnail is, along its list's axis, relative to the list's box: `lead` is
    // its top (or left) edge, `extent` its size, `viewport` the list's size. Without a
    // laid-out box, or outside any list, it counts as near.
    Q_INVOKABLE void updatePosition(bool laidOut, bool inList, double lead, double extent, double viewport);
    static bool isNearViewport(bool laidOut, bool inList, double lead, double extent, double viewport);

Q_SIGNALS:
    void bytesChanged();
    void loadingChanged();
    void itemChanged();

private:
    [[nodiscard]] QCoro::Task<> fetchBytes(bool retry);
    void setLoading(bool loading);
    void fetchEnded();

    Fetch m_fetch;
    Item m_item;
    QString m_variant = QStringLiteral("thumb");
    QByteArray m_bytes;
    bool m_hasToken = false;
    bool m_loading = false;
    bool m_ended = false; // a fetch ended for these fields; none again until they change
    QTimer *m_retry; // a child
};
