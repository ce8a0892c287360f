#pragma once

class QQmlEngine;
class QQmlApplicationEngine;

// Prepares an engine for the application's views: import paths, image providers and the guard
// on what it loads (urlguard.h).
void prepareEngine(QQmlEngine &engine);
// Loads the root view into the engine; false when it failed to load.
bool loadRootView(QQmlApplicationEngine &engine);
