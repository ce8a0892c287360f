#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqml.h>
#include <qcoro/qcorotask.h>

// The site of a record on a full-screen map: title, place line, directions and photos.
class RecordSiteMapState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by showRecordSiteMap")
    Q_PROPERTY(double latitude MEMBER m_lat CONSTANT)
    Q_PROPERTY(double longitude MEMBER m_lon CONSTANT)
    Q_PROPERTY(QString title MEMBER m_title CONSTANT)
    Q_PROPERTY(QString placeLine MEMBER m_place CONSTANT)
    // Photo references (addresses or data URIs) for the strip along the bottom.
    Q_PROPERTY(QStringList photos MEMBER m_photos CONSTANT)

public:
    RecordSiteMapState(QStringList photos, QString placeLine, QString title, double latitude, double longitude,
                       QObject *parent = nullptr);

    // Asks the maps service for directions to the site, named by its title when it has one.
    Q_INVOKABLE void openDirections();

private:
    QStringList m_photos;
    QString m_place;
    QString m_title;
    double m_lat;
    double m_lon;
};

// Completes when the screen closes.
[[nodiscard]] QCoro::Task<> showRecordSiteMap(QStringList photos, QString placeLine, QString title, double latitude,
                                              double longitude);
