/*
 * Declares the QML singleton through which views read the logbook settings. Its properties are
 * worked out on each read from the root state's settings object, so no copy can go stale here, and
 * one `changed` signal covers both a swapped object and an edited one.
 */
#pragma once

#include "api/records/session.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class LogbookPrefs;
class PelarvindeAppState;
class QJSEngine;
class QQmlEngine;

// The signed-in account's logbook settings for every view, or the defaults (first dive
// number 1, metric, Celsius) while there are none.
class LogbookPrefsScope : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_MOC_INCLUDE("offline/logbookprefs.h")
    Q_PROPERTY(LogbookPrefs *prefs READ prefs NOTIFY changed)
    Q_PROPERTY(bool imperial READ imperial NOTIFY changed)
    Q_PROPERTY(bool fahrenheit READ fahrenheit NOTIFY changed)
    Q_PROPERTY(qint64 firstDiveNumber READ firstDiveNumber NOTIFY changed)
public:
    explicit LogbookPrefsScope(PelarvindeAppState *state, QObject *parent = nullptr);
    static LogbookPrefsScope *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    static LogbookPrefs *maybeOf();
    static LogbookSettings settingsOf();

    LogbookPrefs *prefs() const;
    bool imperial() const { return settingsIn().imperial(); }
    // Only an exact "f" counts; another value reads as Celsius.
    bool fahrenheit() const { return settingsIn().tempScale == QLatin1String("f"); }
    qint64 firstDiveNumber() const { return settingsIn().firstDiveNumber; }

Q_SIGNALS:
    void changed();

private:
    LogbookSettings settingsIn() const;
    void follow();

    // Turns null when the root state is destroyed; the settings then read as defaults.
    QPointer<PelarvindeAppState> m_state;
    QMetaObject::Connection m_prefsConnection;
};
