#pragma once

#include "root/pelarvindeappstate.h"

#include <QQmlApplicationEngine>

class QQuickWindow;

// One run of the application as the entry point makes it once the platform services are
// installed: the root state, started, and the root view loaded. Journeys make the same;
// it is defined beside the entry point.
class AppRun {
public:
    explicit AppRun(PelarvindeAppState::Options options = {});
    ~AppRun();
    AppRun(const AppRun &) = delete;
    AppRun &operator=(const AppRun &) = delete;

    // False when the root view could not be loaded.
    bool loaded() const { return m_loaded; }
    PelarvindeAppState &state() { return m_state; }
    QQmlApplicationEngine &engine() { return m_engine; }
    // The root view's window; null when it did not load.
    QQuickWindow *window() const;

private:
    // Made before the views and gone after them: QML reaches it, never owns it.
    PelarvindeAppState m_state;
    QQmlApplicationEngine m_engine;
    bool m_loaded = false;
};
