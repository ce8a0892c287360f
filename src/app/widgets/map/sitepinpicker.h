#pragma once

#include "root/screenstate.h"

#include <QString>
#include <QtQml/qqml.h>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

// The place a pin picker returns.
struct PinPick {
    double latitude = 0;
    double longitude = 0;
};

// The pin picker's pin: where it stands and whether one is set; the map keeps its own view.
class SitePinPickerState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by showSitePinPicker")
    Q_PROPERTY(double latitude READ latitude NOTIFY pinChanged)
    Q_PROPERTY(double longitude READ longitude NOTIFY pinChanged)
    Q_PROPERTY(bool hasPin READ hasPin NOTIFY pinChanged)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(int zoom READ zoom CONSTANT)
    // The pin with five decimals and a dot, whatever the locale; empty without a pin.
    Q_PROPERTY(QString positionText READ positionText NOTIFY pinChanged)

public:
    SitePinPickerState(bool hasPin, QString title, int zoom, double latitude, double longitude,
                       std::shared_ptr<std::optional<PinPick>> outcome);

    double latitude() const { return m_lat; }
    double longitude() const { return m_lon; }
    bool hasPin() const { return m_hasPin; }
    QString title() const { return m_title; }
    int zoom() const { return m_zoom; }
    QString positionText() const;

    Q_INVOKABLE void setPin(double latitude, double longitude);
    // The pin becomes the result; false without a pin.
    Q_INVOKABLE bool confirm();

Q_SIGNALS:
    void pinChanged();

private:
    double m_lat;
    double m_lon;
    bool m_hasPin;
    QString m_title;
    int m_zoom;
    std::shared_ptr<std::optional<PinPick>> m_outcome;
};

// The full-screen pin picker on the root navigator: completes with the confirmed pin, or
// nothing when the user goes back. Without a pin the map starts at the given place.
[[nodiscard]] QCoro::Task<std::optional<PinPick>> showSitePinPicker(bool hasPin, QString title, int zoom,
                                                                    double latitude, double longitude);
