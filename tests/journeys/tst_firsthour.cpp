// A new diver's first hour in English: signing up, the welcome deck, a first dive, the
// dashboard, the statistics, a notice from a buddy and the print wizard. No screen on the
// way shows a word that only the Dutch texts of the copy table hold, and a notice put
// away stays away when the session's token is refreshed.
#include "api/httppelarvindeapi.h"
#include "journey.h"
#include "l10n/uicopy.h"
#include "qmlharness.h"
#include "root/pelarvindeappstate.h"
#include "taskwait.h"
#include "testregistry.h"
#include "widgets/map/tileservices.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

using journeys::Journey;
using l10n::t;

namespace {

QStringList wordsOf(const QString &text) {
    static const QRegularExpression word(QStringLiteral(R"([^\W\d_]+)"));
    static const QRegularExpression placeholder(QStringLiteral(R"(\{[A-Za-z0-9_]+\})"));
    QStringList out;
    for (auto it = word.globalMatch(QString(text).remove(placeholder)); it.hasNext();)
        out << it.next().captured().toLower();
    return out;
}

// The words only the Dutch texts of the copy table hold: none of the other four languages
// writes them anywhere.
const QSet<QString> &dutchOnlyWords() {
    static const QSet<QString> words = [] {
        QSet<QString> dutch;
        QSet<QString> other;
        for (const QString &key : UiCopy::keys()) {
            for (const QString &w : wordsOf(UiCopy::raw(QStringLiteral("nl"), key).value_or(QString())))
                dutch.insert(w);
            for (const char *language : {"en", "de", "fr", "es"})
                for (const QString &w : wordsOf(UiCopy::raw(QString::fromLatin1(language), key).value_or(QString())))
                    other.insert(w);
        }
        return dutch - other;
    }();
    return words;
}

// The Dutch words among the texts the window shows now, each with the line it stands in.
QStringList dutchShown(Journey &j) {
    QStringList found;
    const QString shown = testing::shownTextUnder(j.window()->contentItem());
    for (const QString &line : shown.split(QLatin1Char('\n'))) {
        QStringList hits;
        for (const QString &w : wordsOf(line))
            if (dutchOnlyWords().contains(w)) hits << w;
        if (!hits.isEmpty()) found << hits.join(QLatin1Char(',')) + QStringLiteral(" in \"") + line + QLatin1Char('"');
    }
    return found;
}

} // namespace

#define QVERIFY_ENGLISH(j, where)                                                                                  \
    do {                                                                                                           \
        const QStringList dutch = dutchShown(j);                                                                   \
        QVERIFY2(dutch.isEmpty(), qPrintable(QStringLiteral(where ": ") + dutch.join(QStringLiteral("; "))));      \
    } while (false)

class FirstHourJourney : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aNewDiverMeetsOnlyEnglish() {
        QVERIFY2(dutchOnlyWords().size() > 500, qPrintable(QString::number(dutchOnlyWords().size())));
        QVERIFY(dutchOnlyWords().contains(QStringLiteral("duik")) && !dutchOnlyWords().contains(QStringLiteral("dive")));

        Journey j;
        // Short-lived access tokens: the hour sees several refreshes.
        QVERIFY2(j.startService({QStringLiteral("--access-ttl"), QStringLiteral("20")}), j.why());
        tileservices::setServiceBases(j.service.baseUrl(), j.service.baseUrl());
        QSize size(1600, 1000);
        if (const QStringList wh = qEnvironmentVariable("PELARVINDE_SHOT_SIZE").split(QLatin1Char('x')); wh.size() == 2)
            size = QSize(wh[0].toInt(), wh[1].toInt());
        QVERIFY2(j.launch(size), j.why());

        // The login page: the window's one backdrop, the address field ready for typing.
        QVERIFY2(j.waitShown(QStringLiteral("login-page")), j.why());
        QVERIFY2(j.waitFor([&] { return j.focusedKey() == QLatin1String("email-field"); }), qPrintable(j.focusedKey()));
        QCOMPARE(j.shownKeys(QStringLiteral("atmosphere-backdrop")).size(), 1);
        QVERIFY_ENGLISH(j, "login");
        j.shoot(QStringLiteral("first-hour-login"));

        // Signing up: the heading says so, the address field takes the keyboard again.
        const QString email = QStringLiteral("first.hour@example.org");
        QVERIFY2(j.press(QStringLiteral("auth-mode-toggle")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("password-confirm-field")), j.why());
        QVERIFY2(j.shownText(QStringLiteral("login-section-email")).contains(t("signUpEmailPassword")),
                 qPrintable(j.shownText(QStringLiteral("login-section-email"))));
        QCOMPARE(j.focusedKey(), QStringLiteral("email-field"));
        j.typeText(email);
        j.key(Qt::Key_Return);
        QCOMPARE(j.focusedKey(), QStringLiteral("password-field"));
        j.typeText(journeys::kPassword);
        QVERIFY2(j.type(QStringLiteral("password-confirm-field"), journeys::kPassword), j.why());
        QVERIFY2(j.press(QStringLiteral("register-terms-check")), j.why());
        QVERIFY_ENGLISH(j, "sign-up");
        j.shoot(QStringLiteral("first-hour-signup"));
        QVERIFY2(j.press(QStringLiteral("register-button")), j.why());
        // The mailed code: its field takes the keyboard, and Enter there confirms it.
        QVERIFY2(j.waitShown(QStringLiteral("login-verify-field")), qPrintable(j.text(QStringLiteral("login-error"))));
        QVERIFY2(j.waitFor([&] { return j.focusedKey() == QLatin1String("login-verify-field"); }),
                 qPrintable(j.focusedKey()));
        QVERIFY2(j.shownText(QStringLiteral("login-section-email")).contains(t("signUpConfirmCode")),
                 qPrintable(j.shownText(QStringLiteral("login-section-email"))));
        QVERIFY_ENGLISH(j, "the mailed code");
        j.shoot(QStringLiteral("first-hour-code"));
        const QString code = j.service.mailCode(email, QStringLiteral("verify"));
        QVERIFY(!code.isEmpty());
        j.typeText(code);
        j.key(Qt::Key_Return);
        QVERIFY2(j.waitShown(QStringLiteral("app-shell"), 20'000), qPrintable(j.text(QStringLiteral("login-error"))));

        // The welcome deck, card by card.
        QVERIFY2(j.waitShown(QStringLiteral("spotlight-card-globe")), j.why());
        j.wait(400);
        QVERIFY_ENGLISH(j, "the first card");
        j.shoot(QStringLiteral("first-hour-deck"));
        j.key(Qt::Key_Right);
        QVERIFY2(j.waitShown(QStringLiteral("spotlight-card-logPrivacy")), j.why());
        j.wait(400);
        QVERIFY_ENGLISH(j, "the second card");
        j.key(Qt::Key_Right);
        QVERIFY2(j.waitShown(QStringLiteral("spotlight-later")), j.why());
        j.wait(400);
        QVERIFY_ENGLISH(j, "the last card");
        QVERIFY2(j.press(QStringLiteral("spotlight-later")), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("spotlight-page")), j.why());
        QVERIFY_ENGLISH(j, "the globe");
        const QString token = j.state().session().accessToken.value_or(QString());
        QVERIFY(!token.isEmpty());

        // The first dive.
        QVERIFY2(j.click(QStringLiteral("nav-new-dive")), j.why());
        QVERIFY2(j.waitEditorLoaded(), j.why());
        QVERIFY2(j.type(QStringLiteral("dive-site"), QStringLiteral("Blue Hole")), j.why());
        QVERIFY2(j.type(QStringLiteral("dive-depth"), QStringLiteral("18")), j.why());
        QVERIFY2(j.type(QStringLiteral("dive-duration"), QStringLiteral("64")), j.why());
        QVERIFY_ENGLISH(j, "the dive editor");
        j.shoot(QStringLiteral("first-hour-editor"));
        QVERIFY2(j.saveDive(), j.why());
        QCOMPARE(j.acknowledgeMilestones().size(), 1);
        QVERIFY2(j.openLogbook(), j.why());
        // Access tokens live 20 s, less than a loaded machine may take from the globe to here:
        // ask with the one the window holds now, and again once it has renewed a refused one.
        const auto ownDives = [&] {
            try {
                return j.dives(j.state().session().accessToken.value_or(QString()));
            } catch (const std::exception &) {
                return QList<DiveListItem>{};
            }
        };
        QList<DiveListItem> logged;
        QVERIFY2(j.waitFor([&] { return (logged = ownDives()).size() == 1; }, 90'000), j.why());
        QVERIFY2(j.waitRow(logged.first().id), j.why());
        // The destination's own header, not the globe's.
        QCOMPARE(j.text(QStringLiteral("bezel-title")), QStringLiteral("Logbook"));
        QCOMPARE(j.text(QStringLiteral("bezel-tagline")), t("logbookTagline"));
        QVERIFY_ENGLISH(j, "the logbook");
        j.shoot(QStringLiteral("first-hour-logbook"));

        // The dashboard and the statistics.
        QVERIFY2(j.openMore(Journey::By::Mouse), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("more-dashboard")), j.why());
        QVERIFY_ENGLISH(j, "the more sheet");
        j.shoot(QStringLiteral("first-hour-more"));
        QVERIFY2(j.press(QStringLiteral("more-dashboard")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("dashboard-stat-dives")), j.why());
        QCOMPARE(j.text(QStringLiteral("dashboard-stat-time-value")), QStringLiteral("1 h 4 min"));
        QVERIFY_ENGLISH(j, "the dashboard");
        j.shoot(QStringLiteral("first-hour-dashboard"));
        QVERIFY2(j.press(QStringLiteral("dashboard-open-stats")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("stats-summary")), j.why());
        j.wait(400);
        QVERIFY_ENGLISH(j, "the statistics");
        j.shoot(QStringLiteral("first-hour-stats"));
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("stats-page")), j.why());
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("dashboard-page")), j.why());

        // A buddy asks to link: the notice reads in English.
        const QString lotte = j.createAccount(QStringLiteral("lotte@example.org"));
        QVERIFY2(!lotte.isEmpty(), j.why());
        ProfileChanges names;
        names.firstName = QStringLiteral("Lotte");
        names.lastName = QStringLiteral("Bakker");
        testing::await(j.api().patchProfile(lotte, names));
        BuddyFields card;
        card.name = QStringLiteral("First Hour");
        const QString cardId = testing::await(j.api().createBuddy(lotte, card)).id;
        testing::await(j.api().inviteBuddy(lotte, email, cardId));
        QVERIFY2(j.waitShown(QStringLiteral("notice-banner"), 40'000), j.why());
        QVERIFY2(j.shownText(QStringLiteral("notice-banner")).contains(QStringLiteral("Lotte Bakker wants to be your buddy")),
                 qPrintable(j.shownText(QStringLiteral("notice-banner"))));
        QVERIFY_ENGLISH(j, "the notice");
        j.shoot(QStringLiteral("first-hour-notice"));
        // Put away, it stays away, also once the session's token has been refreshed.
        QVERIFY2(j.click(QStringLiteral("notice-dismiss")), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("notice-banner")), j.why());
        const QString before = j.state().session().accessToken.value_or(QString());
        // The notices' own polls ask the service after the token ran out, which refreshes it.
        QVERIFY2(j.waitFor([&] { return j.state().session().accessToken.value_or(before) != before; }, 90'000),
                 "the access token was not refreshed");
        QVERIFY2(!j.waitShown(QStringLiteral("notice-banner"), 5'000), "the notice put away came back");

        // The print wizard: its choices, and the file the viewer opens.
        QVERIFY2(j.openMore(Journey::By::Mouse), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("more-print")), j.why());
        QVERIFY2(j.press(QStringLiteral("more-print")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("print-wizard-page")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("print-preview")), j.why());
        QVERIFY2(j.waitFor([&] { return j.shownText(QStringLiteral("print-scope-all")).contains(QStringLiteral("1 dive")); }),
                 qPrintable(j.shownText(QStringLiteral("print-scope-all"))));
        j.wait(400);
        QVERIFY2(j.shownText(QStringLiteral("print-photos-3")).contains(QStringLiteral("Up to 3")),
                 qPrintable(j.shownText(QStringLiteral("print-photos-3"))));
        QVERIFY_ENGLISH(j, "the print wizard");
        j.shoot(QStringLiteral("first-hour-print"));
        QVERIFY2(j.press(QStringLiteral("print-preview")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("print-preview-page"), 60'000), j.why());
        QVERIFY_ENGLISH(j, "the print preview");
        QVERIFY2(j.press(QStringLiteral("print-preview-print")), j.why());
        QVERIFY2(j.waitFor([&] { return !j.platform.urlOpener.opened.isEmpty(); }), "the viewer was not asked");
        QVERIFY2(j.platform.urlOpener.opened.last().toLocalFile().endsWith(QStringLiteral("/pelarvinde-logbook.pdf")),
                 qPrintable(j.platform.urlOpener.opened.last().toLocalFile()));
    }
};

PELARVINDE_TEST(FirstHourJourney)
#include "tst_firsthour.moc"
