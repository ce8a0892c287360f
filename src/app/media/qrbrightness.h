#pragma once

#include <QObject>

// Full screen brightness while at least one QR code is shown, the system's brightness
// otherwise and while the application is in the background. Platform failures, and a
// platform without the service, change nothing here.
class QrScreenBrightness {
public:
    static void acquire();
    static void release();
    static void park();
    static void unpark();
    static int holders();
    static bool parked();
};

// One shown QR view: it holds the brightness from construction to destruction and parks
// it while the application is not active.
class QrBrightnessHold : public QObject {
    Q_OBJECT
public:
    explicit QrBrightnessHold(QObject *parent = nullptr);
    ~QrBrightnessHold() override;
};
