// A diver logs a dive from the shell's rail and finds it, once, in the logbook; one logged
// at a catalogue site found on the globe reaches the service too.
#include "journey.h"
#include "offline/offlineengine.h"
#include "root/pelarvindeappstate.h"
#include "testregistry.h"

#include <QQuickItem>
#include <QTest>

using journeys::Journey;

// Each slot is a journey of its own: it starts a service, makes an account, launches the shell and
// signs in, and shares nothing with the others, so the slots can run in any order. Steps go
// through the shell by item key, while the account's token lets a slot ask the service itself what
// was stored. A step that fails returns from the slot at once, so every step may count on the ones
// before it.
class LogDiveJourney : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void logADiveAndFindItInTheLogbook() {
        Journey j;
        QVERIFY2(j.startService(), j.why());
        const QString email = QStringLiteral("logger@example.org");
        // The token is for asking the service directly later on; the shell signs in by itself with
        // the email.
        const QString token = j.createAccount(email);
        QVERIFY2(!token.isEmpty(), j.why());
        QVERIFY2(j.launch(), j.why());
        QVERIFY2(j.signIn(email), j.why());

        QVERIFY2(j.waitShown(QStringLiteral("nav-new-dive")), j.why());
        QVERIFY2(j.click(QStringLiteral("nav-new-dive")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("new-dive-page")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("dive-site")), j.why());
        QVERIFY2(j.type(QStringLiteral("dive-site"), QStringLiteral("Blue Hole")), j.why());
        QVERIFY2(j.type(QStringLiteral("dive-depth"), QStringLiteral("18")), j.why());
        QVERIFY2(j.type(QStringLiteral("dive-duration"), QStringLiteral("40")), j.why());
        // Yesterday at the time the editor opened with, by keyboard: leaving the time keeps it.
        QVERIFY2(j.press(QStringLiteral("dive-when")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("dive-when-days")), j.why());
        // Left moves from today to the day before, and Return takes that day and leads on to the
        // time. The stored date is compared with today less one day further down.
        j.key(Qt::Key_Left);
        j.key(Qt::Key_Return);
        QVERIFY2(j.waitShown(QStringLiteral("dive-when-hour")), j.why());
        // Read while the time picker is open, as its fields go away with Escape. Only hour and
        // minute are taken, so 14:35 becomes 14:35:00.000 and the stored start must carry no stray
        // seconds to equal it.
        const QTime opened(j.text(QStringLiteral("dive-when-hour")).toInt(), j.text(QStringLiteral("dive-when-minute")).toInt());
        j.key(Qt::Key_Escape);
        // The picker has to be gone before the next check means anything: asked too early, the
        // page would still be shown whatever Escape was about to close.
        QVERIFY2(j.waitGone(QStringLiteral("dive-when-hour")), j.why());
        QVERIFY2(j.isShown(QStringLiteral("new-dive-page")), "Escape closed the editor, not the picker");
        j.shoot(QStringLiteral("logdive-editor"));
        QVERIFY2(j.saveDive(), j.why());
        // The first dive is a milestone, celebrated once.
        QCOMPARE(j.acknowledgeMilestones().size(), 1);

        const QList<DiveListItem> stored = j.dives(token);
        // The count comes before first(), which must not be called on an empty list. It also
        // catches a dive that was sent twice.
        QCOMPARE(stored.size(), 1);
        const QString id = stored.first().id;
        // The picker works in the diver's local time, so the stored moment is turned to local
        // before its date and time are compared.
        const QDateTime started = stored.first().startedAt.toLocal().toDateTime();
        QCOMPARE(started.date(), QDate::currentDate().addDays(-1));
        QCOMPARE(started.time(), opened);
        QVERIFY2(j.openLogbook(), j.why());
        // The row is looked up by the id the service gave, which ties what the logbook shows to
        // the stored dive and not just to one that looks like it.
        QVERIFY2(j.waitRow(id), j.why());
        QVERIFY(j.shownText(QStringLiteral("logbook-dive-") + id).contains(QStringLiteral("Blue Hole")));
        // The typed 18 and 40 come back formatted: the depth with one decimal, the duration in
        // minutes.
        QVERIFY2(
            j.text(QStringLiteral("logbook-dive-when-") + id).contains(QStringLiteral("18.0 m · 40 min")),
            qPrintable(j.text(QStringLiteral("logbook-dive-when-") + id)));
        // Counts the rows by key prefix, whatever their id, so a second copy of the dive under
        // another id would make it two.
        QCOMPARE(j.shownKeys(QStringLiteral("logbook-dive-when-")).size(), 1);
        j.shoot(QStringLiteral("logdive-logbook"));
    }

    // The globe's search finds a site of the catalogue; "Log a dive here" opens the editor
    // at it, and the saved dive reaches the service once, filed under the diver's own copy
    // of the site, with nothing left waiting or refused in the outbox.
    void logADiveAtACatalogueSiteFoundOnTheGlobe() {
        Journey j;
        QVERIFY2(j.startService(), j.why());
        const QString email = QStringLiteral("catalogue.logger@example.org");
        const QString token = j.createAccount(email);
        QVERIFY2(!token.isEmpty(), j.why());
        QVERIFY2(j.launch(), j.why());
        QVERIFY2(j.signIn(email), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("globe-home")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("search-open")), j.why());

        j.key(Qt::Key_K, Qt::ControlModifier);
        // Typed text goes to whatever holds the focus, so the palette must be up before the search
        // word is typed.
        QVERIFY2(j.waitShown(QStringLiteral("search-palette")), j.why());
        j.typeText(QStringLiteral("Richelieu"));
        QString hit;
        QVERIFY2(j.waitFor([&] {
                     // The test does not know the whole key of the hit, only that it ends in the
                     // site's name. The key found is kept in hit for the steps below.
                     for (const QString &key : j.shownKeys(QStringLiteral("search-hit-")))
                         if (key.endsWith(QLatin1String("Richelieu Rock"))) hit = key;
                     return !hit.isEmpty();
                 }),
                 qPrintable(j.shownKeys(QStringLiteral("search-hit-")).join(QLatin1Char(' '))));
        // Walks down until the wanted hit is the active one. If the first is active and the wanted
        // one is third, Down is pressed twice; if it is active already, not at all. The limit of
        // 20 ends the walk when the hit never becomes active, and the title check below then
        // fails.
        for (int i = 0; i < 20 && !j.find(hit)->property("active").toBool(); ++i)
            j.key(Qt::Key_Down);
        j.key(Qt::Key_Return);
        QVERIFY2(j.waitGone(QStringLiteral("search-palette")), j.why());
        QVERIFY2(j.waitFor([&] { return j.text(QStringLiteral("selection-title")) == QStringLiteral("Richelieu Rock"); }),
                 qPrintable(j.text(QStringLiteral("selection-title"))));
        QVERIFY2(j.press(QStringLiteral("log-dive-here")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("new-dive-page")), j.why());
        // The site field is not typed into here, so the site name on the stored dive can only have
        // come from the globe's selection.
        QVERIFY2(j.waitEditorLoaded(), j.why());
        QVERIFY2(j.type(QStringLiteral("dive-depth"), QStringLiteral("22")), j.why());
        QVERIFY2(j.type(QStringLiteral("dive-duration"), QStringLiteral("48")), j.why());
        j.shoot(QStringLiteral("logdive-catalogue-site"));
        QVERIFY2(j.saveDive(), j.why());
        // The first dive, country and pin on the globe are milestones, each celebrated once.
        QStringList celebrated = j.acknowledgeMilestones(4'000);
        // Milestones can turn up after the first round, so rounds go on until one brings none. Two
        // in the first round, one in the next and then an empty one make three.
        for (QStringList more = j.acknowledgeMilestones(3'000); !more.isEmpty(); more = j.acknowledgeMilestones(3'000))
            celebrated += more;
        QCOMPARE(celebrated.size(), 3);
        // removeDuplicates returns how many entries it took out, so zero means the three are all
        // different. It changes the list, which is why the size is compared first.
        QCOMPARE(celebrated.removeDuplicates(), 0);

        const QList<DiveListItem> stored = j.dives(token);
        QCOMPARE(stored.size(), 1);
        const DiveListItem dive = stored.first();
        QCOMPARE(dive.siteName.value_or(QString()), QStringLiteral("Richelieu Rock"));
        // The id must be there and not empty before it is compared. The catalogue's own id,
        // cat-004, would mean that the dive was not filed under the diver's copy.
        QVERIFY(dive.siteId && !dive.siteId->isEmpty() && *dive.siteId != QLatin1String("cat-004"));
        // The outbox empties in its own time, hence the wait. Whether anything was refused is
        // asked only afterwards, when no answer is still to come.
        QVERIFY2(j.waitFor([&] { return j.state().engine().pendingCount() == 0; }),
                 qPrintable(j.text(QStringLiteral("offline-banner-text"))));
        QVERIFY(!j.state().engine().hasFailed());
        QVERIFY(!j.isShown(QStringLiteral("offline-banner-text")));
        QVERIFY2(j.openLogbook(), j.why());
        QVERIFY2(j.waitRow(dive.id), j.why());
        QVERIFY(j.shownText(QStringLiteral("logbook-dive-") + dive.id).contains(QStringLiteral("Richelieu Rock")));
        // Asked after the row is known to be shown, since a missing row would have no waiting mark
        // either.
        QVERIFY(!j.isShown(QStringLiteral("logbook-pending-") + dive.id));
        QCOMPARE(j.shownKeys(QStringLiteral("logbook-dive-when-")).size(), 1);
    }

    // A new dive from the rail offers the sites the globe shows in its site field, beside
    // the service's hits: a catalogue site of the globe is found by name and chosen.
    void theRailsNewDiveOffersTheGlobesSites() {
        Journey j;
        QVERIFY2(j.startService(), j.why());
        const QString email = QStringLiteral("globe.sites@example.org");
        // The token is not kept: this journey saves nothing and looks only at the shell.
        QVERIFY2(!j.createAccount(email).isEmpty(), j.why());
        QVERIFY2(j.launch(), j.why());
        QVERIFY2(j.signIn(email), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("globe-home")), j.why());
        // The catalogue's layer on: the globe draws its sites.
        if (!j.isShown(QStringLiteral("layer-external")) && j.isShown(QStringLiteral("globe-layer-more")))
            QVERIFY2(j.press(QStringLiteral("globe-layer-more")), j.why());
        // The layer's button may stand behind the more button, which the step above presses only
        // when needed.
        QVERIFY2(j.press(QStringLiteral("layer-external")), j.why());
        // Sites must be drawn before the globe is left, as the editor's site field is to offer
        // those the globe shows.
        QVERIFY2(j.waitFor([&] { return !j.shownKeys(QStringLiteral("site-cell-")).isEmpty(); }), j.why());
        QVERIFY2(j.click(QStringLiteral("nav-new-dive")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("new-dive-page")), j.why());
        QVERIFY2(j.waitEditorLoaded(), j.why());
        QVERIFY2(j.type(QStringLiteral("dive-site"), QStringLiteral("Richelieu")), j.why());
        // The key ends in the catalogue's id, so this is the globe's site and not a hit of the
        // same name from the service.
        QVERIFY2(j.waitShown(QStringLiteral("dive-site-hit-cat-004")),
                 qPrintable(j.shownKeys(QStringLiteral("dive-site-hit-")).join(QLatin1Char(' '))));
        QVERIFY2(j.press(QStringLiteral("dive-site-hit-cat-004")), j.why());
        // The field held only the typed "Richelieu"; the full name shows that the choice was taken
        // over.
        QVERIFY2(j.waitFor([&] { return j.text(QStringLiteral("dive-site")) == QStringLiteral("Richelieu Rock"); }),
                 qPrintable(j.text(QStringLiteral("dive-site"))));
    }

    // From the editor a species found by the search opens its card, and sharing with
    // buddies before any is linked opens the buddies sheet; both come back to the editor.
    void theEditorOpensTheSpeciesCardAndTheBuddiesSheet() {
        Journey j;
        QVERIFY2(j.startService(), j.why());
        const QString email = QStringLiteral("seen@example.org");
        QVERIFY2(!j.createAccount(email).isEmpty(), j.why());
        QVERIFY2(j.launch(), j.why());
        QVERIFY2(j.signIn(email), j.why());
        QVERIFY2(j.click(QStringLiteral("nav-new-dive")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("new-dive-page")), j.why());
        QVERIFY2(j.press(QStringLiteral("dive-level-advanced")), j.why());

        QVERIFY2(j.type(QStringLiteral("dive-taxon-search"), QStringLiteral("turtle")), j.why());
        j.key(Qt::Key_Return);
        const QString info = QStringLiteral("dive-taxon-info-t-chelonia-mydas");
        QVERIFY2(j.press(info), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("taxon-card-page")), j.why());
        // The search word was English and the card gives the Dutch name. The name may arrive after
        // the page does, so it is waited for.
        QVERIFY2(j.waitFor([&] { return j.text(QStringLiteral("taxon-card-name")) == QLatin1String("Soepschildpad"); }),
                 qPrintable(j.text(QStringLiteral("taxon-card-name"))));
        QVERIFY2(j.press(QStringLiteral("taxon-card-back")), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("taxon-card-page")), j.why());
        // Checked once the card is gone: the editor must have kept its search beneath it, not
        // started afresh.
        QVERIFY2(j.isShown(QStringLiteral("dive-taxon-hit-t-chelonia-mydas")), "the search results went");

        QVERIFY2(j.press(QStringLiteral("privacy-buddies")), j.why());
        QVERIFY2(j.press(QStringLiteral("privacy-buddies-open")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("buddies-sheet")), j.why());
        QVERIFY2(j.press(QStringLiteral("buddies-close")), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("buddies-sheet")), j.why());
        // Closing the sheet without linking anyone must leave the choice for buddies selected.
        QVERIFY2(j.waitFor([&] { return j.find(QStringLiteral("privacy-buddies"))->property("selected").toBool(); }),
                 "the dive is not shared with buddies");
        QVERIFY2(j.isShown(QStringLiteral("new-dive-page")), "the editor closed");
    }
};

// The class has Q_OBJECT and is declared in a .cpp, so its moc output has to be included here,
// after the class.
PELARVINDE_TEST(LogDiveJourney)
#include "tst_logdive.moc"
