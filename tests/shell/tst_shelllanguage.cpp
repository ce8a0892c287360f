/*
 * Checks that texts already on screen change when the bound language changes from English to
 * Dutch. Each data row names a scene, the key of an item and a function giving the expected text
 * in a language. The test brings the scene up in a Shown, through showFrame for the bare shell or
 * showWindow for the whole application, and waits for the English text. It then binds Dutch with
 * the same screen still standing and waits for the Dutch text. The bound language is shared by all
 * rows, so it is set back to English around each one.
 */
#include "../root/rootfixture.h"
#include "l10n/applocalizations.h"
#include "l10n/uicopy.h"
#include "qmlharness.h"
#include "rootview.h"
#include "shellfixture.h"
#include "shellview.h"
#include "theme/apptheme.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <memory>

using namespace testing;

namespace {

// The first three scenes need just the frame and go through showFrame; the three dialogs belong to
// the window and go through showWindow.
enum class Scene { Rail, BottomNav, OfflineBanner, JoinDialog, SoftUpdateDialog, ExpiryDialog };

// Where a scene's text is found and what it says in a language.
using TextIn = std::function<QString(const QString &language)>;

QString copy(const char *key, const QString &language, const CopyArgs &args = {}) {
    return UiCopy::translate(language, QString::fromLatin1(key), args);
}

// One of the screens of the frame and the window, brought to its scene while English is bound.
struct Shown {
    // One of two groups is filled: showFrame sets shell, shellState, navigator and harness,
    // showWindow sets rootFixture and engine. Members are destroyed in reverse order, so the
    // harness goes before the navigator and state its screen was given, and the engine before the
    // fixture that made its state. Keep that order when adding a member.
    std::unique_ptr<ShellFixture> shell;
    std::unique_ptr<AppShellState> shellState;
    std::unique_ptr<AppNavigator> navigator;
    std::unique_ptr<QmlHarness> harness;
    std::unique_ptr<RootFixture> rootFixture;
    std::unique_ptr<QQmlApplicationEngine> engine;

    // The screen itself, without the harness's probe beside it.
    QQuickItem *root() const {
        // The harness pointer tells which of the two ways was taken, so root() must not be called
        // before showFrame or showWindow has run.
        if (harness) return findKeyedItem(harness->root(), QStringLiteral("app-shell"));
        // With no root object loaded, value(0) is null and the cast passes the null on, so the
        // caller gets null and not a crash.
        auto *window = qobject_cast<QQuickWindow *>(engine->rootObjects().value(0));
        return window ? window->contentItem() : nullptr;
    }
    QQuickItem *find(const QString &key) const { return findKeyedItem(root(), key); }
};

bool showFrame(Shown &s, QSize size) {
    s.shell = std::make_unique<ShellFixture>();
    s.shellState = s.shell->make();
    s.navigator = std::make_unique<AppNavigator>();
    s.harness = std::make_unique<QmlHarness>(size);
    return showShell(*s.harness, *s.navigator, *s.shellState) != nullptr;
}

// The theme controller is handed to the engine before the QML loads, and the state starts once the
// root view exists. The wait for the login page gives callers a settled starting point for signing
// in; false means that the view did not load or the page did not come in time.
bool showWindow(Shown &s) {
    s.rootFixture = std::make_unique<RootFixture>();
    PelarvindeAppState &state = s.rootFixture->make();
    s.engine = std::make_unique<QQmlApplicationEngine>();
    AppTheme::useThemeController(*s.engine, state.theme());
    if (!loadRootView(*s.engine)) return false;
    state.start();
    return QTest::qWaitFor([&s] { return s.find(QStringLiteral("login-page")) != nullptr; });
}

} // namespace

// The macro specialises a Qt template, so it has to stand at global scope, after the unnamed
// namespace has closed.
Q_DECLARE_METATYPE(Scene)

class ShellLanguageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { UiCopy::bind(QStringLiteral("en")); }
    // A row ends with Dutch bound, and a failed check leaves the test function early; cleanup runs
    // in both cases.
    void cleanup() { UiCopy::bind(QStringLiteral("en")); }

    // What the frame and the window's dialogs show turns Dutch with the bound language.
    void theFrameAndTheDialogsFollowTheLanguage_data() {
        QTest::addColumn<Scene>("scene");
        QTest::addColumn<QString>("key");
        QTest::addColumn<TextIn>("text");
        const auto heard = [](const char *key) { return QString::fromLatin1(key); };
        QTest::newRow("rail: the logbook's tile")
            << Scene::Rail << heard("nav-log")
            << TextIn([](const QString &l) { return AppLocalizations::load(l).navLogbook(); });
        QTest::newRow("rail: the new dive's tile")
            << Scene::Rail << heard("nav-new-dive") << TextIn([](const QString &l) { return copy("newDive", l); });
        QTest::newRow("bottom bar: the logbook's item")
            << Scene::BottomNav << heard("nav-log")
            << TextIn([](const QString &l) { return AppLocalizations::load(l).navLogbook(); });
        // The 1 is the number of changes waiting, and matches the single draft the scene queues.
        QTest::newRow("offline banner: waiting for the service")
            << Scene::OfflineBanner << heard("offline-banner-text")
            << TextIn([](const QString &l) { return AppLocalizations::load(l).offlinePendingSync(1); });
        QTest::newRow("join link dialog")
            << Scene::JoinDialog << heard("join-link-dialog-body")
            << TextIn([](const QString &l) { return copy("joinLinkBody", l); });
        // The version has to equal the latestVersion that the scene's advice carries, or the
        // English comparison fails.
        QTest::newRow("update offer dialog")
            << Scene::SoftUpdateDialog << heard("update-soft-dialog-body")
            << TextIn([](const QString &l) { return copy("updateSoftBody", l, {{QStringLiteral("version"), "9.1"}}); });
        QTest::newRow("expired session dialog")
            << Scene::ExpiryDialog << heard("session-expired-dialog-body")
            << TextIn([](const QString &l) { return copy("sessionExpiredBody", l); });
    }
    void theFrameAndTheDialogsFollowTheLanguage() {
        QFETCH(Scene, scene);
        QFETCH(QString, key);
        QFETCH(TextIn, text);
        // If both languages had the same text, the last comparison would pass without the screen
        // having changed at all.
        QVERIFY2(text(QStringLiteral("en")) != text(QStringLiteral("nl")), "the row needs a text that differs");

        Shown s;
        switch (scene) {
        case Scene::Rail:
            // 1400 lies in the expanded breakpoint, which starts at 1100 and has the rail; the 600
            // of the next scene is below 720, so compact, with the bottom bar.
            QVERIFY(showFrame(s, QSize(1400, 900)));
            break;
        case Scene::BottomNav:
            QVERIFY(showFrame(s, QSize(600, 900)));
            break;
        case Scene::OfflineBanner:
            QVERIFY(showFrame(s, QSize(1400, 900)));
            {
                DiveDraft draft;
                draft.startedAt = Instant::fromMsecs(1'700'000'000'000);
                (void)await(s.shell->engine.queueCreate(draft));
            }
            break;
        case Scene::JoinDialog:
            QVERIFY(showWindow(s));
            // The link is delivered after the sign-in, so the dialog is asked for in a signed-in
            // window.
            s.rootFixture->signIn();
            s.rootFixture->platform.appLinks.deliver(QUrl(QStringLiteral("https://pelarvinde.app/j/tokJ")));
            break;
        case Scene::SoftUpdateDialog:
            QVERIFY(showWindow(s));
            {
                // This scene does not sign in: the advice goes straight to the state while the
                // login page shows.
                ClientUpdateInfo advice;
                advice.update = QStringLiteral("soft");
                advice.latestVersion = QStringLiteral("9.1");
                s.rootFixture->state->takeUpdateAdvice(advice);
            }
            break;
        case Scene::ExpiryDialog:
            QVERIFY(showWindow(s));
            s.rootFixture->signIn();
            // Calls the API's expiry hook directly, so no request has to be refused first.
            s.rootFixture->state->api().onSessionExpired();
            break;
        }
        // Looks the item up afresh on each call, so an item rebuilt on the language change is
        // still found. A missing or hidden item gives an empty string, which lets QTRY_COMPARE go
        // on polling. An item without a text of its own is read by its accessible name.
        const auto shownText = [&s, &key] {
            QQuickItem *item = s.find(key);
            if (!item || !item->isVisible()) return QString();
            const QString own = item->property("text").toString();
            return own.isEmpty() ? nameAScreenReaderHears(item) : own;
        };
        // Seeing English first proves that the scene is up, so the Dutch text below is a change on
        // a live screen and not its first state.
        QTRY_COMPARE(shownText(), text(QStringLiteral("en")));
        QVERIFY_ACCESSIBLE_NAMES(s.root());
        UiCopy::bind(QStringLiteral("nl"));
        QTRY_COMPARE(shownText(), text(QStringLiteral("nl")));
    }
};

PELARVINDE_TEST(ShellLanguageTest)
#include "tst_shelllanguage.moc"
