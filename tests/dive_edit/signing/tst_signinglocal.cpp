// Signing a dive between two accounts through the real window against the local service:
// the diver asks a companion from the dive editor, the companion enters the code from
// the more sheet and confirms, and the diver's editor shows the dive signed.
#include "../localservice/servicerunner.h"
#include "api/httppelarvindeapi.h"
#include "fakeplatform.h"
#include "l10n/uicopy.h"
#include "qmlharness.h"
#include "root/pelarvindeappstate.h"
#include "rootview.h"
#include "taskwait.h"
#include "settlerequests.h"
#include "testregistry.h"
#include "theme/apptheme.h"
#include "theme/themecontroller.h"

#include <QElapsedTimer>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

using namespace testing;

namespace {

const QString kPassword = QStringLiteral("coral-reef-2024!");
const qint64 kJuly9 = 1'720'512'000'000; // 2024-07-09T08:00:00Z

// The root view's window, driven by key as a user would. While it waits, the
// application's clock moves on with the time that passes.
class RootWindow {
public:
    RootWindow(QQmlApplicationEngine &engine, FakePlatform &platform)
        : m_engine(engine)
        , m_platform(platform) {}

    QQuickWindow *window() const { return qobject_cast<QQuickWindow *>(m_engine.rootObjects().value(0)); }
    QQuickItem *shown(const QString &key) const {
        QQuickWindow *w = window();
        QQuickItem *item = w ? findKeyedItem(w->contentItem(), key) : nullptr;
        return item && item->isVisible() && item->width() > 0 ? item : nullptr;
    }
    bool waitFor(const std::function<bool()> &condition, int limitMs = 15'000) const {
        QElapsedTimer timer;
        timer.start();
        while (!condition()) {
            if (timer.elapsed() > limitMs) return false;
            QTest::qWait(20);
            m_platform.clock.advanceMs(20);
        }
        return true;
    }
    bool waitShown(const QString &key) const {
        return waitFor([&] { return shown(key) != nullptr; });
    }
    bool waitGone(const QString &key) const {
        return waitFor([&] { return shown(key) == nullptr; });
    }
    QString text(const QString &key) const {
        QQuickItem *item = shown(key);
        return item ? item->property("text").toString() : QString();
    }
    bool click(const QString &key) const {
        QQuickItem *item = shown(key);
        if (!item || !item->isEnabled()) return false;
        QTest::mouseClick(window(), Qt::LeftButton, {},
                          item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
        return true;
    }
    // Focuses a control and presses it with the space bar, wherever it is scrolled to.
    bool press(const QString &key) const {
        QQuickItem *item = shown(key);
        if (!item || !item->isEnabled()) return false;
        item->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(window(), Qt::Key_Space);
        return true;
    }
    bool type(const QString &key, const QString &text) const {
        QQuickItem *item = shown(key);
        if (!item) return false;
        item->forceActiveFocus(Qt::TabFocusReason);
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, window(), Qt::Key_unknown, c, Qt::NoModifier);
        return true;
    }

private:
    QQmlApplicationEngine &m_engine;
    FakePlatform &m_platform;
};

// With PELARVINDE_SHOTS=DIR: the window as it is now, light and dark.
void shoot(QQuickWindow *window, PelarvindeAppState &state, const QString &name) {
    const QString dir = qEnvironmentVariable("PELARVINDE_SHOTS");
    if (dir.isEmpty()) return;
    for (const auto mode : {ThemeController::Mode::Light, ThemeController::Mode::Dark}) {
        state.theme()->setMode(mode);
        QTest::qWait(300);
        window->grabWindow().save(
            QStringLiteral("%1/signing-%2-%3.png")
                .arg(dir, name, mode == ThemeController::Mode::Light ? "light" : "dark"));
    }
    state.theme()->setMode(ThemeController::Mode::Light);
}

} // namespace

class SigningLocalTest : public QObject {
    Q_OBJECT

    // Signs in from the login page and opens the logbook.
    static bool signInToLogbook(PelarvindeAppState &state, const RootWindow &w, const QString &email) {
        if (!w.waitShown(QStringLiteral("login-page"))) return false;
        state.signInWithPassword(email, kPassword);
        if (!w.waitShown(QStringLiteral("nav-log"))) return false;
        // A new account's first-run deck: put aside.
        if (w.waitFor([&] { return w.shown(QStringLiteral("spotlight-page")) != nullptr; }, 2'000)) {
            if (!w.click(QStringLiteral("spotlight-skip")) || !w.waitGone(QStringLiteral("spotlight-page"))) return false;
        }
        w.click(QStringLiteral("nav-log"));
        return w.waitFor([&] {
            QQuickItem *slot = w.shown(QStringLiteral("logbook-slot"));
            return slot && slot->opacity() == 1.0;
        });
    }

    // Opens the dive from its logbook row once the row has come to rest on screen.
    static bool openDive(const RootWindow &w, const QString &diveId) {
        const QString row = QStringLiteral("logbook-dive-") + diveId;
        QPointF last(-1, -1);
        int steady = 0;
        const bool still = w.waitFor([&] {
            QQuickItem *item = w.shown(row);
            if (!item) return false;
            const QPointF at = item->mapToScene(QPointF(0, 0));
            steady = at == last && at.y() + item->height() <= w.window()->height() ? steady + 1 : 0;
            last = at;
            return steady >= 10;
        });
        return still && w.click(row) && w.waitShown(QStringLiteral("edit-dive-page"));
    }

    static void signOut(PelarvindeAppState &state, const RootWindow &w) {
        state.signOut();
        QVERIFY(w.waitShown(QStringLiteral("login-page")));
    }

private Q_SLOTS:
    void aCompanionSignsWithTheCodeFromTheMoreSheet() {
        FakePlatform platform;
        LocalService service;
        QVERIFY2(service.start(), qPrintable(service.output()));
        const QString diver = QStringLiteral("diver-a@example.org");
        const QString companion = QStringLiteral("diver-b@example.org");
        const QString diverToken = signUp(service, diver);
        QVERIFY(!diverToken.isEmpty());
        QVERIFY(!signUp(service, companion).isEmpty());

        // The diver's logged dive, with the companion on it as a buddy card of their own.
        HttpPelarvindeApi::Options apiOptions;
        apiOptions.baseUrl = service.baseUrl();
        HttpPelarvindeApi setup(QStringLiteral("linux"), nullptr, apiOptions);
        BuddyFields card;
        card.name = QStringLiteral("Kim");
        const QString buddyId = await(setup.createBuddy(diverToken, card)).id;
        DiveDraft draft;
        draft.startedAt = Instant::fromMsecs(kJuly9);
        draft.durationS = 2700;
        draft.maxDepthM = 24.5;
        draft.buddyIds = {buddyId};
        const QString diveId = await(setup.createDive(diverToken, draft)).id;

        QTemporaryDir videos;
        PelarvindeAppState::Options options;
        options.api.baseUrl = service.baseUrl();
        options.videoCacheFolder = videos.path();
        PelarvindeAppState state(std::move(options));
        QQmlApplicationEngine engine;
        AppTheme::useThemeController(engine, state.theme());
        QVERIFY(loadRootView(engine));
        RootWindow w(engine, platform);
        // Tall enough that the logbook's first rows are on screen below the globe band.
        w.window()->resize(1600, 1600);
        state.start();

        // The diver asks the companion from the dive editor.
        QVERIFY(signInToLogbook(state, w, diver));
        // The service's switches reach the session, and with them the editor's signing rows.
        QVERIFY(state.session().diveValidation);
        QVERIFY(openDive(w, diveId));
        const QString ask = QStringLiteral("party-validate-buddy-") + buddyId;
        QVERIFY(w.waitShown(ask));
        QVERIFY(w.shown(QStringLiteral("dive-signing-row-0")));
        QVERIFY(w.press(ask));
        QVERIFY(w.waitShown(QStringLiteral("validation-live-token")));
        const QString code = w.text(QStringLiteral("validation-live-token"));
        QVERIFY(!code.isEmpty());
        QVERIFY(w.press(QStringLiteral("validation-show-pin")));
        QVERIFY(w.waitShown(QStringLiteral("validation-pin")));
        const QString pin = w.text(QStringLiteral("validation-pin"));
        QCOMPARE(pin.size(), 6);
        shoot(w.window(), state, QStringLiteral("request"));
        QTest::keyClick(w.window(), Qt::Key_Escape);
        QVERIFY(w.waitGone(QStringLiteral("validate-dive-sheet")));
        QTest::keyClick(w.window(), Qt::Key_Escape);
        QVERIFY(w.waitGone(QStringLiteral("edit-dive-page")));
        signOut(state, w);

        // The companion enters the code from the more sheet, sees the dive and confirms.
        QVERIFY(signInToLogbook(state, w, companion));
        QVERIFY(w.click(QStringLiteral("nav-more")));
        QVERIFY(w.waitShown(QStringLiteral("more-enter-code")));
        shoot(w.window(), state, QStringLiteral("more"));
        QVERIFY(w.press(QStringLiteral("more-enter-code")));
        QVERIFY(w.waitShown(QStringLiteral("paste-validation-token")));
        QVERIFY(w.type(QStringLiteral("paste-validation-token"), code));
        QVERIFY(w.type(QStringLiteral("paste-validation-pin"), pin));
        shoot(w.window(), state, QStringLiteral("code-entry"));
        QVERIFY(w.press(QStringLiteral("paste-validation-submit")));
        QVERIFY2(w.waitShown(QStringLiteral("confirm-validation-sheet")),
                 qPrintable(w.text(QStringLiteral("paste-validation-error"))));
        QVERIFY(w.waitGone(QStringLiteral("paste-validation-sheet")));
        // The dive's own day, as the request was made for it.
        QCOMPARE(w.text(QStringLiteral("confirm-validation-fact-date")), QStringLiteral("2024-07-09"));
        QCOMPARE(w.text(QStringLiteral("confirm-validation-fact-duration")), QStringLiteral("45 min"));
        QVERIFY(w.type(QStringLiteral("validation-remark"), QStringLiteral("Great dive")));
        shoot(w.window(), state, QStringLiteral("confirm"));
        QVERIFY(w.press(QStringLiteral("validation-confirm")));
        QVERIFY2(w.waitGone(QStringLiteral("confirm-validation-sheet")),
                 qPrintable(w.text(QStringLiteral("confirm-validation-error"))));
        signOut(state, w);

        // The diver's editor shows the companion's signature, once the copy it loaded
        // before is no longer fresh.
        platform.clock.advanceSecs(61);
        QVERIFY(signInToLogbook(state, w, diver));
        QVERIFY(openDive(w, diveId));
        const QString chip = QStringLiteral("party-validation-chip-buddy-") + buddyId;
        QVERIFY(w.waitShown(chip));
        QCOMPARE(w.text(chip), UiCopy::t(QStringLiteral("validationConfirmedByBuddy"),
                                         {{QStringLiteral("who"), QStringLiteral("Kim")}}));
        shoot(w.window(), state, QStringLiteral("signed"));
        state.signOut();
        await(state.sessionWritesDone());
        // A load still on its way would resume into a root that is gone.
        settleRequests();
    }
};

PELARVINDE_TEST(SigningLocalTest)
#include "tst_signinglocal.moc"
