#pragma once

#include "api/records/divemedia.h"
#include "features/trips/tripservices.h"
#include "media/mediapick.h"
#include "offline/mediauploadboard.h"
#include "root/screenstate.h"

#include <QDateTime>
#include <QPointer>
#include <QSet>
#include <QtQml/qqml.h>
#include <algorithm>

class KeyedListModel;
class NavigatorRoute;

// What the editor can do beyond itself; tests give their own.
struct TripSurfaceHooks {
    std::function<QCoro::Task<QList<PickedImageFile>>(int)> pickPhotos; // at most this many wanted
    std::function<QCoro::Task<std::optional<std::pair<double, double>>>(bool, int, double, double)> pickOnMap;
    std::function<QCoro::Task<std::optional<std::pair<double, double>>>()> currentPosition;
    // Calls back once uploads can reach the service again; gives a cancel.
    std::function<std::optional<std::function<void()>>(std::function<void()>)> whenBackOnline;
};

// The page that adds a moment at the surface to a trip, or edits one: time, position,
// title, text and up to six photos, uploaded one after another.
class TripSurfaceEditorState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by showTripSurfaceEditor")
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY changed)
    Q_PROPERTY(QString body READ body WRITE setBody NOTIFY changed)
    Q_PROPERTY(QString whenText READ whenText NOTIFY changed)
    Q_PROPERTY(QDateTime when READ when NOTIFY changed)
    Q_PROPERTY(bool hasPosition READ hasPosition NOTIFY changed)
    Q_PROPERTY(QString positionText READ positionText NOTIFY changed)
    Q_PROPERTY(QString coordsFieldText READ coordsFieldText NOTIFY changed)
    Q_PROPERTY(bool locating READ locating NOTIFY changed)
    Q_PROPERTY(QString gpsError READ gpsError NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(QString photoCountLabel READ photoCountLabel NOTIFY changed)
    Q_PROPERTY(bool canAddPhoto READ canAddPhoto NOTIFY changed)
    // Existing: mediaId, contentType, bytes. New: index, bytes, uploading, failed, percent, errorLine.
    Q_PROPERTY(KeyedListModel *existing READ existing CONSTANT)
    Q_PROPERTY(KeyedListModel *fresh READ fresh CONSTANT)

public:
    TripSurfaceEditorState(TripServices services, TripSurfaceOpening opening, TripSurfaceHooks hooks,
                           QObject *parent = nullptr);
    ~TripSurfaceEditorState() override;

    static constexpr int photoLimit = 6;

    void start();
    void setRoute(NavigatorRoute *route) { m_route = route; }
    void setHooks(TripSurfaceHooks hooks) { m_hooks = std::move(hooks); }

    QString title() const { return m_title; }
    void setTitle(const QString &text);
    QString body() const { return m_body; }
    void setBody(const QString &text);
    QDateTime when() const { return m_when; }
    QString whenText() const;
    bool hasPosition() const { return m_latitude.has_value() && m_longitude.has_value(); }
    QString positionText() const;
    QString coordsFieldText() const;
    bool locating() const { return m_locating; }
    QString gpsError() const { return m_gpsError; }
    bool saving() const { return m_saving; }
    int photoCount() const { return int(m_existing.size() + m_fresh.size()); }
    QString photoCountLabel() const { return QString::number(photoCount()) + QStringLiteral("/6"); }
    bool canAddPhoto() const { return photoCount() < photoLimit; }
    KeyedListModel *existing() const { return m_existingModel; }
    KeyedListModel *fresh() const { return m_freshModel; }
    std::optional<QString> createdId() const { return m_createdId; }
    const QList<PickedImageFile> &freshPhotos() const { return m_fresh; }
    int offlineCount() const { return int(std::count(m_freshOffline.begin(), m_freshOffline.end(), true)); }
    std::optional<TripMoment> savedMoment() const { return m_savedMoment; }


    Q_INVOKABLE void closePage() { close(); }
    Q_INVOKABLE void setWhen(const QDateTime &when);
    // The day from 1990 to two weeks ahead, then the hour and minute.
    Q_INVOKABLE void pickWhen();
    Q_INVOKABLE void useGps();
    Q_INVOKABLE void pickOnMap();
    // The coordinates dialog's text: an error text, or empty when it set the position.
    Q_INVOKABLE QString submitCoordinates(const QString &text);
    Q_INVOKABLE void clearPosition();
    Q_INVOKABLE void pickPhotos();
    Q_INVOKABLE void removeFresh(int index);
    Q_INVOKABLE void removeExisting(const QString &mediaId);
    Q_INVOKABLE void save();
    // For tests and the picker: photos as if picked.
    void addPicked(QList<PickedImageFile> files);

Q_SIGNALS:
    void changed();
    // A save ended, however it went; a page closed meanwhile still reports its moment.
    void saveEnded();

private:
    std::optional<QString> token() const;
    void rebuild();
    void setPosition(double latitude, double longitude);
    void takeExisting(const QList<DiveMediaItem> &items);

    [[nodiscard]] QCoro::Task<> loadExisting();
    [[nodiscard]] QCoro::Task<> runPickWhen();
    [[nodiscard]] QCoro::Task<> runGps();
    [[nodiscard]] QCoro::Task<> runMapPick();
    [[nodiscard]] QCoro::Task<> runPick();
    [[nodiscard]] QCoro::Task<> runRemoveExisting(QString mediaId);
    [[nodiscard]] QCoro::Task<> runSave();
    [[nodiscard]] QCoro::Task<TripMoment> writeMoment(QString token);
    [[nodiscard]] QCoro::Task<> uploadAll(QString token, QString momentId, QList<PickedImageFile> snapshot);
    [[nodiscard]] QCoro::Task<bool> reconcile(QString token, QString momentId);
    void resumeWhenOnline();

    TripServices m_services;
    TripSurfaceOpening m_opening;
    TripSurfaceHooks m_hooks;
    QPointer<NavigatorRoute> m_route;
    QString m_title;
    QString m_body;
    QDateTime m_when;
    std::optional<double> m_latitude;
    std::optional<double> m_longitude;
    bool m_positionCleared = false;
    bool m_pickingWhen = false;
    bool m_locating = false;
    bool m_mapPicking = false;
    bool m_picking = false;
    QString m_gpsError;
    QList<DiveMediaItem> m_existing;
    QSet<QString> m_knownIds;
    QList<PickedImageFile> m_fresh;
    // Keyed by a photo's place in `m_fresh` at the time: kept in step on every removal.
    QList<QString> m_freshErrors;
    QList<bool> m_freshOffline;
    int m_uploading = -1;
    bool m_offlineUpload = false;
    bool m_saving = false;
    std::optional<QString> m_createdId;
    std::optional<TripMoment> m_savedMoment;
    std::optional<std::function<void()>> m_resumeCancel;
    KeyedListModel *m_existingModel;
    KeyedListModel *m_freshModel;
};

// Pushes the editor; the saved moment, or nothing when the user went back first.
[[nodiscard]] QCoro::Task<std::optional<TripMoment>> showTripSurfaceEditor(TripServices services,
                                                                           TripSurfaceOpening opening);
