#pragma once

#include "api/httppelarvindeapi.h"
#include "api/media/videofilecache.h"
#include "offline/mediauploadboard.h"
#include "offline/revisioncounters.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <memory>

class LogbookPrefs;
class OfflineEngine;
class QJSEngine;
class QQmlEngine;

struct PelarvindeAppStateOptions {
    QString clientId = QStringLiteral("macos"); // the native client id the service knows
    HttpPelarvindeApiOptions api;
    MediaUploadTimings uploadTimings;
    std::optional<QString> videoCacheFolder; // the default cache folder when absent
};

// The root of the application, made once by the entry point before the first view and
// kept for the whole run: it owns the one service client, the one outbox engine (the
// client's), the revision counters, the upload board and the video cache, and the
// account's logbook settings while somebody is signed in. While it lives, the
// process-wide accessors of those (diveListRevision, mediaUploadBoard, videoFileCache)
// give its own. QML reaches it as the singleton PelarvindeAppState, owned by C++.
class PelarvindeAppState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_MOC_INCLUDE("offline/logbookprefs.h")
    Q_PROPERTY(LogbookPrefs *logbookPrefs READ logbookPrefs NOTIFY logbookPrefsChanged)
public:
    using Options = PelarvindeAppStateOptions;

    // No default constructor: QML would make a second root of its own with one instead
    // of asking create().
    explicit PelarvindeAppState(Options options, QObject *parent = nullptr);
    ~PelarvindeAppState() override;
    PelarvindeAppState(const PelarvindeAppState &) = delete;
    PelarvindeAppState &operator=(const PelarvindeAppState &) = delete;

    // The root state of the run while it lives, else null.
    static PelarvindeAppState *current();
    // For the QML engine: the current root state, which stays C++'s to delete.
    static PelarvindeAppState *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    HttpPelarvindeApi &api() const { return *m_api; }
    OfflineEngine &engine() const { return *m_engine; }
    RevisionCounters &revisions() { return m_revisions; }
    MediaUploadBoard &uploads() { return m_uploads; }
    VideoFileCache &videoCache() { return m_videoCache; }

    // The signed-in account's logbook settings; null while nobody is signed in.
    LogbookPrefs *logbookPrefs() const { return m_logbookPrefs.get(); }
    // Takes over the settings of a new session; null drops them (sign-out, expiry).
    void setLogbookPrefs(std::unique_ptr<LogbookPrefs> prefs);

Q_SIGNALS:
    void logbookPrefsChanged();

private:
    PelarvindeAppState *m_previous;
    RevisionCounters m_revisions;
    RevisionCounters::Scope m_revisionScope{m_revisions};
    VideoFileCache m_videoCache;
    MediaUploadBoard m_uploads;
    std::unique_ptr<OfflineEngine> m_engine;
    std::unique_ptr<HttpPelarvindeApi> m_api;
    std::unique_ptr<LogbookPrefs> m_logbookPrefs;
};
