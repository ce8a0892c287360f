// The demo diver makes a story card of a dive from the logbook: the card of the
// dive in each format, switched by keyboard; the profile kind; a hashtag added and removed;
// the card saved as a PNG where the diver picks; and the same page from the dive editor.
#include "journey.h"
#include "testregistry.h"

#include "widgets/map/tileservices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>

using journeys::Journey;

namespace {

// Tab through the page until the keyed control holds the focus.
bool tabToStoryControl(Journey &j, const QString &key) {
    // Looks before it presses, so a control that already has the focus is kept. The limit of 80
    // ends the search on a page where Tab never reaches the key, and the check after the loop
    // covers the last press.
    for (int i = 0; i < 80; ++i) {
        if (j.focusedKey() == key) return true;
        j.key(Qt::Key_Tab);
    }
    return j.focusedKey() == key;
}

} // namespace

// One long walk in which later steps lean on earlier ones: the file saved near the end takes its
// suggested name and size from the kind and format chosen before it.
class StoryCardJourney : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aStoryCardOfADemoDive() {
        Journey j;
        // The first two lines are handed to signIn below. Reading them with value gives an empty
        // string for a missing line instead of an assertion.
        const QStringList lines = j.startDemoService();
        QVERIFY2(!lines.isEmpty(), j.why());
        QSize size(1600, 1000);
        // A value of 900x700 replaces the default size; an unset variable splits into one part and
        // leaves it alone.
        if (const QStringList wh = qEnvironmentVariable("PELARVINDE_SHOT_SIZE").split(QLatin1Char('x')); wh.size() == 2)
            size = QSize(wh[0].toInt(), wh[1].toInt());
        QVERIFY2(j.launch(size), j.why());
        QVERIFY2(j.signIn(lines.value(0), lines.value(1)), j.why());
        QVERIFY2(j.openLogbook(), j.why());
        // A dive of the demo logbook: each has a site with coordinates and a profile.
        QString diveId;
        // The rows arrive after the page does, so the lookup is repeated. The dive's id is what
        // follows the prefix of the first heart: logbook-heart-abc gives abc.
        QVERIFY2(j.waitFor([&] {
            const QStringList hearts = j.shownKeys(QStringLiteral("logbook-heart-"));
            if (hearts.isEmpty()) return false;
            diveId = hearts.first().mid(QStringLiteral("logbook-heart-").size());
            return true;
        }),
                 "no dive rows");
        // A narrow logbook keeps the row's actions in its menu.
        const bool compact = !j.shownKeys(QStringLiteral("logbook-more-") + diveId).isEmpty();
        // Decided once, after the rows are there, and used again for the editor at the end, as the
        // window keeps its size.
        if (compact) {
            QVERIFY2(j.click(QStringLiteral("logbook-more-") + diveId), j.why());
            QVERIFY2(j.waitShown(QStringLiteral("logbook-story-dive-") + diveId), j.why());
            j.shoot(QStringLiteral("logbook-dive-menu"));
        }
        QVERIFY2(j.click(QStringLiteral("logbook-story-dive-") + diveId), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("story-card-page")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("story-card-panel"), 30'000), j.why());
        const QString caption = j.text(QStringLiteral("story-card-caption"));
        QVERIFY2(caption.startsWith(QLatin1Char('#')) && caption.contains(QStringLiteral(" · ")), qPrintable(caption));
        const QString site = j.text(QStringLiteral("story-card-site"));
        // The caption is compared with the item's own text property, while site keeps what the
        // journey reads from the page, for comparison with the card opened from the editor.
        QVERIFY2(caption.contains(j.find(QStringLiteral("story-card-site"))->property("text").toString()), qPrintable(site));
        QVERIFY(j.isShown(QStringLiteral("story-card-kind-profile")));
        QVERIFY(j.isShown(QStringLiteral("story-card-wordmark")));
        j.shoot(QStringLiteral("story-card-4x5"));

        QVERIFY2(j.press(QStringLiteral("story-card-bg-satellite")), j.why());
        QVERIFY2(j.waitFor([&] { return j.find(QStringLiteral("story-card-bg-satellite"))->property("selected").toBool(); }), j.why());
        // Gives the loading sign time to appear. Without this pause, waiting for it to go could
        // succeed before it was ever there.
        j.wait(300);
        QVERIFY2(j.waitGone(QStringLiteral("story-card-satellite-loading"), 30'000), j.why());
        j.wait(500);
        j.shoot(QStringLiteral("story-card-satellite"));

        // Formats by keyboard.
        QVERIFY2(tabToStoryControl(j, QStringLiteral("story-card-aspect-9-16")), qPrintable(j.focusedKey()));
        j.key(Qt::Key_Space);
        QVERIFY2(j.waitFor([&] { return j.find(QStringLiteral("story-card-aspect-9-16"))->property("selected").toBool(); }), j.why());
        j.shoot(QStringLiteral("story-card-9x16"));
        // The search goes on from the format that has the focus now, and Tab must lead from there
        // to this one.
        QVERIFY2(tabToStoryControl(j, QStringLiteral("story-card-aspect-16-9")), qPrintable(j.focusedKey()));
        j.key(Qt::Key_Space);
        QVERIFY2(j.waitFor([&] { return j.find(QStringLiteral("story-card-aspect-16-9"))->property("selected").toBool(); }), j.why());
        j.shoot(QStringLiteral("story-card-16x9"));
        QVERIFY2(tabToStoryControl(j, QStringLiteral("story-card-kind-profile")), qPrintable(j.focusedKey()));
        j.key(Qt::Key_Space);
        QVERIFY2(j.waitShown(QStringLiteral("story-card-profile-chart")), j.why());
        j.shoot(QStringLiteral("story-card-profile-16x9"));
        // Returns to the upright format with the profile still chosen, which is the state the
        // saved file is checked against.
        QVERIFY2(j.press(QStringLiteral("story-card-aspect-9-16")), j.why());
        QVERIFY2(j.waitFor([&] { return j.find(QStringLiteral("story-card-aspect-9-16"))->property("selected").toBool(); }), j.why());
        j.shoot(QStringLiteral("story-card-profile-9x16"));

        // A hashtag in and out of the caption.
        QVERIFY2(j.press(QStringLiteral("story-card-hashtag-pelarvinde")), j.why());
        // The tag goes at the end, set off by a space; taking it out again must restore the
        // caption exactly, with no space left behind.
        QVERIFY2(j.waitFor([&] { return j.text(QStringLiteral("story-card-caption")).endsWith(QStringLiteral(" #pelarvinde")); }),
                 qPrintable(j.text(QStringLiteral("story-card-caption"))));
        QVERIFY2(j.press(QStringLiteral("story-card-hashtag-pelarvinde")), j.why());
        QVERIFY2(j.waitFor([&] { return j.text(QStringLiteral("story-card-caption")) == caption; }),
                 qPrintable(j.text(QStringLiteral("story-card-caption"))));

        // Saved where the diver picks, under the card's own name.
        QTemporaryDir folder;
        const QString chosen = folder.filePath(QStringLiteral("card.png"));
        // The answer to the save dialog is laid ready before the press that asks for it.
        j.platform.fileDialogs.nextSave << chosen;
        QVERIFY2(j.press(QStringLiteral("story-card-save")), j.why());
        QVERIFY2(j.waitFor([&] { return QFileInfo::exists(chosen); }, 30'000), "the card was not saved");
        QVERIFY(!j.platform.fileDialogs.saveAsked.isEmpty());
        // The suggested name carries the kind and the format, here profile and 9x16. The file
        // itself is still written as card.png, the path that was picked.
        QVERIFY2(j.platform.fileDialogs.saveAsked.last().suggestedName.endsWith(QStringLiteral("-profile-9x16.png")),
                 qPrintable(j.platform.fileDialogs.saveAsked.last().suggestedName));
        QImageReader reader(chosen);
        QCOMPARE(reader.format(), QByteArray("png"));
        // The saved card has a fixed pixel size that does not follow the window: 1080 is 9 times
        // 120, and 1920 is 16 times 120.
        QCOMPARE(reader.size(), QSize(1080, 1920));
        const QString shots = qEnvironmentVariable("PELARVINDE_SHOTS");
        // The temporary folder is deleted when the test ends, so a copy is kept if a folder for
        // screenshots is set. QFile::copy does not replace a file that is already there.
        if (!shots.isEmpty()) QFile::copy(chosen, QDir(shots).filePath(QStringLiteral("story-card-saved-profile-9x16.png")));

        // Escape leaves the page for the logbook.
        QVERIFY2(j.waitFor([&] { return j.find(QStringLiteral("story-card-save"))->isEnabled(); }), j.why());
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("story-card-page")), j.why());

        // The dive editor opens the same page for a stored dive.
        if (compact) {
            // The menu opened earlier is no longer up, so a narrow logbook has to open it again to
            // reach the edit action.
            QVERIFY2(j.click(QStringLiteral("logbook-more-") + diveId), j.why());
            QVERIFY2(j.waitShown(QStringLiteral("logbook-edit-") + diveId), j.why());
        }
        QVERIFY2(j.click(QStringLiteral("logbook-edit-") + diveId), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("dive-story-card"), 30'000), j.why());
        QVERIFY2(j.click(QStringLiteral("dive-story-card")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("story-card-panel"), 30'000), j.why());
        // The same site as on the card from the logbook shows that both ways in lead to the same
        // dive.
        QVERIFY2(j.text(QStringLiteral("story-card-site")) == site, qPrintable(j.text(QStringLiteral("story-card-site"))));
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("story-card-page")), j.why());
    }
};

PELARVINDE_TEST(StoryCardJourney)
#include "tst_storycard.moc"
