/*
 * Puts the outbox engine's state into properties for the offline banner, working out each value
 * when it is read and keeping no copy. One changed signal, raised by the engine or by a language
 * switch, makes the bindings read them again.
 */
#include "shell/offlinebanner.h"

#include "l10n/applocalizations.h"
#include "l10n/uicopy.h"
#include "offline/offlineengine.h"
#include "platform/detached.h"
#include "shell/outboxissues.h"

OfflineBannerModel::OfflineBannerModel(OfflineEngine &engine, QObject *parent)
    : QObject(parent)
    , m_engine(engine)
    , m_languageListener(UiCopy::boundLanguageChanged().add([this] { Q_EMIT changed(); })) {
    connect(&engine, &OfflineEngine::changed, this, &OfflineBannerModel::changed);
}

OfflineBannerModel::~OfflineBannerModel() {
    // The callback captures this and is not a Qt connection, so it must be removed by hand before
    // the object dies.
    UiCopy::boundLanguageChanged().remove(m_languageListener);
}

QString OfflineBannerModel::text() const {
    return m_engine.bannerText(AppLocalizations::load(UiCopy::boundLanguage()));
}

bool OfflineBannerModel::offline() const {
    return m_engine.link() != OfflineLink::online;
}

bool OfflineBannerModel::hasFailures() const {
    return !m_engine.failedOps().isEmpty();
}

void OfflineBannerModel::open() {
    if (!hasFailures()) return;
    runDetached(showOutboxIssuesSheet(&m_engine), "outbox issues sheet");
}
