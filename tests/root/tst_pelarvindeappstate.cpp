/*
 * Tests the root object that owns the API client, the outbox engine, the caches and the upload
 * board. While a `PelarvindeAppState` lives, global accessors such as `RevisionCounters::current`
 * lead to its members, and its destruction undoes that. The tests also cover the signed-in logbook
 * settings and the access from QML, where an engine may use the root but must not delete it. In
 * each test the `FakePlatform` comes first, so it outlives the state.
 */
#include "api/media/mediauploadtracker.h"
#include "fakeplatform.h"
#include "fakeservice.h"
#include "offline/logbookprefs.h"
#include "offline/offlineengine.h"
#include "root/pelarvindeappstate.h"
#include "rootview.h"
#include "testregistry.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <memory>

namespace {

// Only the path is copied, so the caller's temporary folder must outlive the state built from
// these options.
PelarvindeAppState::Options quietOptions(const QTemporaryDir &videos) {
    PelarvindeAppState::Options options;
    options.api.baseUrl = QStringLiteral("http://127.0.0.1:9"); // never asked in these tests
    options.videoCacheFolder = videos.path();
    return options;
}

} // namespace

class PelarvindeAppStateTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void ownsTheOneClientEngineAndCaches() {
        testing::FakePlatform platform;
        QTemporaryDir videos;
        {
            // The inner block ends the state while `platform` is still alive, so the checks after
            // it can see what the globals fall back to.
            PelarvindeAppState state(quietOptions(videos));
            QCOMPARE(PelarvindeAppState::current(), &state);
            // `QCOMPARE` wants the same type on both sides, hence the cast to the base class.
            QCOMPARE(state.api().engine(), static_cast<OutboxEngine *>(&state.engine()));
            QCOMPARE(state.api().clientId(), QStringLiteral("linux"));
            QCOMPARE(&RevisionCounters::current(), &state.revisions());
            QCOMPARE(&videoFileCache(), &state.videoCache());
            QCOMPARE(&mediaUploadBoard(), &state.uploads());
            QCOMPARE(MediaUploadTracker::installed(), static_cast<MediaUploadTracker *>(&state.uploads()));
            // What the outbox bumps is the root's counter.
            noteDiveListChanged();
            QCOMPARE(state.revisions().diveList.value(), 1);
            QVERIFY(!state.logbookPrefs());
        }
        QVERIFY(!PelarvindeAppState::current());
        // The counters return to those of the fake platform and not to null, unlike the root and
        // the upload tracker.
        QCOMPARE(&RevisionCounters::current(), &platform.revisions);
        QVERIFY(!MediaUploadTracker::installed());
    }

    void holdsTheLogbookSettingsWhileSomebodyIsSignedIn() {
        testing::FakePlatform platform;
        QTemporaryDir videos;
        PelarvindeAppState state(quietOptions(videos));
        QSignalSpy changed(&state, &PelarvindeAppState::logbookPrefsChanged);
        state.setLogbookPrefs(std::make_unique<LogbookPrefs>(state.api(), Session()));
        QVERIFY(state.logbookPrefs());
        QCOMPARE(changed.count(), 1);
        state.setLogbookPrefs(nullptr);
        QVERIFY(!state.logbookPrefs());
        QCOMPARE(changed.count(), 2);
        // Clearing what is already empty is no change, so the count stays at 2.
        state.setLogbookPrefs(nullptr);
        QCOMPARE(changed.count(), 2);
    }

    void qmlReachesItAsASingletonItDoesNotOwn() {
        testing::FakePlatform platform;
        QTemporaryDir videos;
        PelarvindeAppState state(quietOptions(videos));
        state.setObjectName(QStringLiteral("the-root"));
        // The second round shows that the first engine, gone by then, did not take the singleton
        // with it.
        for (int round = 0; round < 2; ++round) {
            QQmlEngine engine;
            prepareEngine(engine);
            QQmlComponent component(&engine);
            component.setData("import QtQml\nimport Pelarvinde\nQtObject { property string name: "
                              "PelarvindeAppState.objectName; property QtObject root: PelarvindeAppState }",
                              QUrl());
            std::unique_ptr<QObject> object(component.create());
            QVERIFY2(object, qPrintable(component.errorString()));
            QCOMPARE(object->property("name").toString(), QStringLiteral("the-root"));
            // QML hands back the very same object, not one it created itself.
            QCOMPARE(object->property("root").value<QObject *>(), &state);
            // Releasing the object first drops its reference to the root, so the collector would
            // be free to delete the root if QML owned it.
            object.reset();
            engine.collectGarbage();
        }
        // Both engines are gone and the state is still whole.
        QCOMPARE(state.objectName(), QStringLiteral("the-root"));
    }
};

PELARVINDE_TEST(PelarvindeAppStateTest)
#include "tst_pelarvindeappstate.moc"
