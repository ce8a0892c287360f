/*
 * Raises the screen brightness for the first holder and gives it back after the last, using a
 * count shared by the whole process. Parking suspends the raise without touching the count, so
 * returning to the foreground can restore it.
 */
#include "media/qrbrightness.h"

#include "platform/brightness.h"
#include "platform/platformservices.h"

#include <QGuiApplication>

namespace {

int holderCount = 0;
bool isParked = false;

void raise() {
    (void)platform::brightness().set(1.0);
}

void giveBack() {
    (void)platform::brightness().reset();
}

} // namespace

void QrScreenBrightness::acquire() {
    // With two views the count goes 0, 1, 2, 1, 0: only the first step raises and only the last
    // gives back. While parked, nothing is raised.
    if (holderCount++ == 0 && !isParked) raise();
}

void QrScreenBrightness::release() {
    if (holderCount <= 0) return;
    if (--holderCount == 0) {
        // Cleared so that the next first holder raises again.
        isParked = false;
        giveBack();
    }
}

void QrScreenBrightness::park() {
    // Every hold forwards the application state, so with several views this is called repeatedly;
    // only the first call acts.
    if (holderCount <= 0 || isParked) return;
    isParked = true;
    giveBack();
}

void QrScreenBrightness::unpark() {
    if (holderCount <= 0 || !isParked) return;
    isParked = false;
    raise();
}

int QrScreenBrightness::holders() {
    return holderCount;
}

bool QrScreenBrightness::parked() {
    return isParked;
}

QrBrightnessHold::QrBrightnessHold(QObject *parent)
    : QObject(parent) {
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this, [](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                QrScreenBrightness::unpark();
            else
                QrScreenBrightness::park();
        });
    QrScreenBrightness::acquire();
}

QrBrightnessHold::~QrBrightnessHold() {
    QrScreenBrightness::release();
}
