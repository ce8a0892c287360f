#pragma once

#include "api/records/directoryrecords.h"
#include "api/records/session.h"
#include "api/records/geoposition.h"
#include "platform/clock.h"
#include "root/screenstate.h"

#include <QPointer>
#include <QSet>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

class HttpPelarvindeApi;

// Where the schools are looked for: a place, and the site there when it is one.
struct NearbyOperatorsOrigin {
    GeoPosition position;
    QString siteId;
};

// The dive schools of the directory within 40 km of a place, with the one-button
// adoption into the logbook. The adopted ids outlive a change of place.
class NearbyOperatorsState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the panel that shows it")
    Q_PROPERTY(QString keyPrefix READ keyPrefix CONSTANT)
    // "loading", "disabled", "blocked", "error", "empty" or "list".
    Q_PROPERTY(QString shown READ shown NOTIFY changed)
    Q_PROPERTY(QString note READ note NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString attribution READ attribution NOTIFY changed)
    // Maps of id, label, subtitle, adopt ("done", "busy" or "offer").
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
public:
    struct Services {
        HttpPelarvindeApi *api = nullptr;
        std::function<Session()> session;
        // Turns the globe to a school; may be empty: taps then do nothing.
        std::function<void(GeoPosition)> focus;
    };

    static constexpr qint64 radiusM = 40000;
    static constexpr qint64 retryDelayMs = 3000;

    NearbyOperatorsState(Services services, QString keyPrefix, QObject *parent = nullptr);

    // A new selection: asked again even at the same place.
    void setOrigin(std::optional<NearbyOperatorsOrigin> origin);
    // Dependencies changed: asked only when the origin moved.
    void refresh();

    const QString &keyPrefix() const { return m_prefix; }
    QString shown() const;
    QString note() const;
    QString title() const;
    const QString &attribution() const { return m_attribution; }
    QVariantList rows() const;
    const QList<DirectoryHit> &items() const { return m_items; }
    int retries() const { return m_retries; }

    Q_INVOKABLE void tapRow(const QString &id);
    Q_INVOKABLE void adopt(const QString &id);

Q_SIGNALS:
    void changed();

private:
    [[nodiscard]] QCoro::Task<> load();
    [[nodiscard]] QCoro::Task<> runAdopt(QString id, QString name);
    std::optional<QString> loadKeyOf() const;

    Services m_services;
    QString m_prefix;
    std::optional<NearbyOperatorsOrigin> m_origin;
    QList<DirectoryHit> m_items;
    QString m_attribution;
    bool m_loading = false;
    bool m_disabled = false;
    std::optional<QString> m_blocked;
    std::optional<QString> m_error;
    std::optional<QString> m_loadKey;
    std::optional<QString> m_adopting;
    int m_retries = 0;
    QSet<QString> m_adopted;
    platform::ClockTimer m_retryTimer;
};
