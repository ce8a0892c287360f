#include "api/httppelarvindeapi.h"
#include "localwindow.h"
#include "offline/logbookprefs.h"
#include "offline/offlineengine.h"
#include "platform/buildinfo.h"
#include "testregistry.h"
#include "widgets/navigator/appnavigator.h"

#include <QPointer>
#include <QRegularExpression>

using namespace testing;

namespace {

void collect(QQuickItem *item, const QString &prefix, QList<QQuickItem *> &found) {
    if (!item) return;
    if (item->objectName().startsWith(prefix) && item->isVisible()) found << item;
    for (QQuickItem *child : item->childItems())
        collect(child, prefix, found);
}

// The texts of the dive rows' date lines that the window shows.
QStringList whenLines(const LocalWindow &w) {
    QList<QQuickItem *> found;
    collect(w.window()->contentItem(), QStringLiteral("logbook-dive-when-"), found);
    QStringList texts;
    for (QQuickItem *item : found)
        texts << item->property("text").toString();
    return texts;
}

bool anyMatches(const QStringList &texts, const QRegularExpression &pattern) {
    for (const QString &text : texts)
        if (pattern.match(text).hasMatch()) return true;
    return false;
}

// The demo account on another computer: its changes reach this one only when it asks.
struct OtherComputer {
    explicit OtherComputer(const LocalWindow &w)
        : api(platform::platformId(), &engine, optionsFor(w)) {
        session = await(api.login(w.email, w.password));
    }
    static HttpPelarvindeApi::Options optionsFor(const LocalWindow &w) {
        HttpPelarvindeApi::Options options;
        options.baseUrl = w.service.baseUrl();
        return options;
    }
    QString token() const { return session.accessToken.value_or(QString()); }

    OfflineEngine engine;
    HttpPelarvindeApi api;
    Session session;
};

} // namespace

// The root state, the shell and its screens together in the application's window.
class SessionWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theAccountsLogbookSettingsReachTheLogbookAndAreFollowed() {
        LocalWindow w;
        // A region that seeds nothing, so that only the account's own choice counts.
        w.platform.locale = platform::FixedLocale(QStringLiteral("nl_NL"), true);
        QVERIFY2(w.start(), qPrintable(w.failure));
        OtherComputer other(w);
        LogbookSettingsChanges imperial;
        imperial.units = QStringLiteral("imperial");
        (void)await(other.api.patchLogbookSettings(other.token(), imperial));

        QVERIFY2(w.signIn(), qPrintable(w.failure));
        QVERIFY(w.openLogbook());
        const QRegularExpression feet(QStringLiteral("\\d ft\\b"));
        const QRegularExpression metres(QStringLiteral("\\d m\\b"));
        QVERIFY(QTest::qWaitFor([&w, &feet] { return anyMatches(whenLines(w), feet); }, 10'000));
        QVERIFY2(!anyMatches(whenLines(w), metres), qPrintable(whenLines(w).join(QLatin1Char('\n'))));

        // A dive removed elsewhere stays listed until something reloads the logbook.
        QList<QQuickItem *> rows;
        collect(w.window()->contentItem(), QStringLiteral("logbook-dive-when-"), rows);
        QVERIFY(!rows.isEmpty());
        const QString key = rows.first()->objectName();
        const QString diveId = key.mid(QStringLiteral("logbook-dive-when-").size());
        await(other.api.deleteDive(other.token(), diveId));
        QTest::qWait(300);
        QVERIFY(w.find(key));

        // A changed first dive number reloads it; changed units show at once.
        QVERIFY(w.state->logbookPrefs());
        (void)await(w.state->logbookPrefs()->save(5000, std::nullopt, QStringLiteral("metric")));
        QVERIFY(QTest::qWaitFor([&w, &metres] { return anyMatches(whenLines(w), metres); }, 10'000));
        QTRY_VERIFY_WITH_TIMEOUT(!w.find(key), 10'000);
    }

    // Once a crash: controls rebuilt for the new language while a layout still held them.
    void aDiveOpensByKeyboardAfterTheLanguageChangedInTheAccountSheet_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("with the rail") << QSize(1280, 820);
        QTest::newRow("with the bottom bar") << QSize(900, 760);
    }
    void aDiveOpensByKeyboardAfterTheLanguageChangedInTheAccountSheet() {
        QFETCH(QSize, size);
        LocalWindow w;
        QVERIFY2(w.start(), qPrintable(w.failure));
        w.window()->resize(size);
        QVERIFY2(w.signIn(), qPrintable(w.failure));
        QVERIFY(w.openLogbook());
        QVERIFY(w.click(QStringLiteral("view-profile")));
        QVERIFY(w.waitForShown(QStringLiteral("language-de")));
        // The service links no outside accounts and keeps no passkeys: neither is offered.
        QVERIFY(w.find(QStringLiteral("account-link-google")));
        QTRY_VERIFY(!w.shown(QStringLiteral("account-link-google")));
        QTest::qWait(500); // every load of the sheet has answered by now
        QVERIFY(!w.shown(QStringLiteral("account-link-google")));
        QVERIFY(!w.shown(QStringLiteral("account-link-microsoft")));
        QVERIFY(!w.shown(QStringLiteral("account-add-passkey")));
        w.shoot(QStringLiteral("account-sheet-") + QString::number(size.width()));
        // The controls stay what they are and only change their words.
        const QPointer<QQuickItem> chip = w.find(QStringLiteral("language-de"));
        const QPointer<QQuickItem> logNav = w.find(QStringLiteral("nav-log"));
        QVERIFY(chip && logNav);
        QVERIFY(w.click(QStringLiteral("language-de")));
        QTRY_COMPARE(w.find(QStringLiteral("language-de"))->property("checked").toBool(), true);
        QTest::qWait(100);
        QVERIFY(chip && chip == w.find(QStringLiteral("language-de")));
        QVERIFY(logNav && logNav == w.find(QStringLiteral("nav-log")));
        QCOMPARE(logNav->property(size.width() >= 1100 ? "railLabel" : "label").toString(), QStringLiteral("Logbuch"));
        QVERIFY(w.click(QStringLiteral("account-close")));
        QTRY_VERIFY(!w.find(QStringLiteral("account-sheet")));

        QVERIFY(w.waitForShown(QStringLiteral("logbook-list")));
        // Minutes read as German writes them, as beside hours.
        const QRegularExpression germanMinutes(QStringLiteral("\\d Min\\."));
        QTRY_VERIFY2(anyMatches(whenLines(w), germanMinutes), qPrintable(whenLines(w).join(QLatin1Char('\n'))));
        QVERIFY(!anyMatches(whenLines(w), QRegularExpression(QStringLiteral("\\d min\\b"))));
        // So do the toolbar's texts made by the logbook's state.
        QVERIFY(w.find(QStringLiteral("logbook-search"))->property("placeholderText").toString() !=
                QStringLiteral("Search dives"));
        w.shoot(QStringLiteral("logbook-german-") + QString::number(size.width()));
        w.find(QStringLiteral("logbook-list"))->forceActiveFocus(Qt::TabFocusReason);
        for (int round = 0; round < 3; ++round) {
            w.press(Qt::Key_Down, 2 + round);
            w.press(Qt::Key_Return);
            QVERIFY2(w.waitForShown(QStringLiteral("dive-title"), 15'000), qPrintable(QString::number(round)));
            QTest::qWait(300);
            // The editor speaks the chosen language.
            QVERIFY(w.shown(QStringLiteral("dive-main-group")));
            QVERIFY(AppNavigator::current() && AppNavigator::current()->depth() == 1);
            w.press(Qt::Key_Escape);
            QTRY_COMPARE(AppNavigator::current()->depth(), 0);
            QTRY_VERIFY(w.find(QStringLiteral("logbook-list"))->hasActiveFocus());
        }
    }

    void everySignOutClosesWhatTheSessionOpened() {
        LocalWindow w;
        QVERIFY2(w.start(), qPrintable(w.failure));
        // The login page offers what the service offers: the sign-in link alone.
        QTRY_COMPARE(w.find(QStringLiteral("login-section-alternatives"))->property("subtitle").toString(),
                     QStringLiteral("Sign-in link"));
        QVERIFY(w.shown(QStringLiteral("login-magic-request")));
        QVERIFY(!w.shown(QStringLiteral("login-google")));
        QVERIFY(!w.shown(QStringLiteral("login-passkey")));
        w.shoot(QStringLiteral("login-page"));
        const auto openADive = [&w] {
            QVERIFY(w.openLogbook());
            w.find(QStringLiteral("logbook-list"))->forceActiveFocus(Qt::TabFocusReason);
            w.press(Qt::Key_Down);
            w.press(Qt::Key_Return);
            QVERIFY(w.waitForShown(QStringLiteral("dive-title"), 15'000));
        };

        // Expiry: the dialog's one button leads to the login page, with nothing above it.
        QVERIFY2(w.signIn(), qPrintable(w.failure));
        openADive();
        w.state->api().onSessionExpired();
        QVERIFY(w.waitFor([&w] { return w.dialogShown(QStringLiteral("session-expired-dialog")); }));
        w.press(Qt::Key_Return);
        QVERIFY(w.waitForShown(QStringLiteral("login-page")));
        QCOMPARE(AppNavigator::current()->depth(), 0);
        QVERIFY(!w.find(QStringLiteral("dive-title")));

        // A password-reset link while signed in: signing out for it shows the reset form alone.
        QVERIFY2(w.signIn(), qPrintable(w.failure));
        openADive();
        w.platform.appLinks.deliver(QUrl(QStringLiteral("pelarvinde://auth/reset?token=123456")));
        QVERIFY(w.waitFor([&w] { return w.dialogShown(QStringLiteral("reset-link-dialog")); }));
        QVERIFY(w.click(QStringLiteral("reset-link-sign-out")));
        QVERIFY(w.waitForShown(QStringLiteral("login-reset-code")));
        QCOMPARE(AppNavigator::current()->depth(), 0);
        QVERIFY(!w.find(QStringLiteral("dive-title")));
    }
};

PELARVINDE_TEST(SessionWindowTest)
#include "tst_sessionwindow.moc"
