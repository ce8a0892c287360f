#include "root/pelarvindeappstate.h"

#include "offline/logbookprefs.h"
#include "offline/offlineengine.h"

#include <QJSEngine>
#include <utility>

namespace {
PelarvindeAppState *currentState = nullptr;
}

PelarvindeAppState::PelarvindeAppState(Options options, QObject *parent)
    : QObject(parent)
    , m_previous(std::exchange(currentState, this))
    , m_videoCache(options.videoCacheFolder)
    , m_uploads(options.uploadTimings) {
    // Installed before the engine and the client exist, so both only ever see these.
    installVideoFileCache(&m_videoCache);
    installUploadBoard(&m_uploads);
    m_uploads.setConnectivity(platformUploadConnectivity());
    m_engine = std::make_unique<OfflineEngine>();
    m_api = std::make_unique<HttpPelarvindeApi>(options.clientId, m_engine.get(), std::move(options.api));
}

PelarvindeAppState::~PelarvindeAppState() {
    // The settings use the client, the client uses the engine.
    m_logbookPrefs.reset();
    m_api.reset();
    m_engine.reset();
    installUploadBoard(nullptr);
    installVideoFileCache(nullptr);
    currentState = m_previous;
}

PelarvindeAppState *PelarvindeAppState::current() {
    return currentState;
}

PelarvindeAppState *PelarvindeAppState::create(QQmlEngine *, QJSEngine *) {
    if (currentState) QJSEngine::setObjectOwnership(currentState, QJSEngine::CppOwnership);
    return currentState;
}

void PelarvindeAppState::setLogbookPrefs(std::unique_ptr<LogbookPrefs> prefs) {
    if (prefs == m_logbookPrefs) return;
    m_logbookPrefs = std::move(prefs);
    Q_EMIT logbookPrefsChanged();
}
