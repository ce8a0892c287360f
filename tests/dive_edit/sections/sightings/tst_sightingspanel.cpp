/*
 * Runs the sightings panel in a QML window against a fake service and reads back what the user
 * would see or hear. Each test makes a fixture that owns the section, brings the section into a
 * starting state and then loads the panel with that section as its property. Clicks and keys reach
 * controls by their key, so one check covers the panel and the section behind it together. A save
 * is imitated by awaiting afterWrite with the context of a stored dive. The fixture is declared
 * before the harness in each test, so the window closes while the section it points to still
 * exists.
 */
#include "features/dive_edit/sections/sightings/sightingssection.h"
#include "l10n/uicopy.h"
#include "qmlharness.h"
#include "sheetfixture.h"
#include "testpictures.h"
#include "testregistry.h"

#include <QDir>
#include <QQuickItem>

using namespace testing;

namespace {

// The probe item exposes the theme's error colour from inside the same scene, so a test can
// compare a chip with it without writing a colour value down here.
const QByteArray kSightingsPanel = "import QtQuick\nimport Pelarvinde\n"
                          "Rectangle { color: AppTheme.colors.background; property var section\n"
                          " Item { objectName: \"probe\"; property color failed: AppTheme.colors.error }\n"
                          " DiveSightingsPanel { x: 16; y: 16; width: parent.width - 32; sightings: section } }";

// An empty thumbnail leaves thumbnailUrl unset, which gives the tests a species with no picture at
// all beside one whose picture fails to load.
TaxonHit panelTaxon(const QString &id, const QString &name, const QString &thumbnail = QString()) {
    TaxonHit t;
    t.id = id;
    t.scientificName = name;
    if (!thumbnail.isEmpty()) t.thumbnailUrl = thumbnail;
    return t;
}

// The name is taken by value because a coroutine keeps its parameters in its own frame; a
// reference to the caller's temporary could dangle if the task outlived the call.
QCoro::Task<QList<PickedImageFile>> pickedPanelJpeg(QString name) {
    co_return QList<PickedImageFile>{{QByteArray("\xff\xd8\xff\xe0", 4), name, QStringLiteral("image/jpeg")}};
}

// The base fixture is built first, so editorServices() can already hand out the client and engine.
// On the way down the section goes before them, since members of the derived struct are destroyed
// ahead of the base.
struct SightingsPanelFixture : SheetFixture {
    SightingsPanelFixture() {
        DiveEditorServices services = editorServices();
        section = std::make_unique<DiveSightingsSection>(services);
        // Stands in for the file dialog: whatever options the section passes, one picked image
        // comes back at once.
        section->picker = [](PickImagesOptions) { return pickedPanelJpeg(QStringLiteral("shot.jpg")); };
    }
    // The context of an existing dive whose own save has succeeded, which leaves only the
    // section's follow-up work. The id d1 has to match the /dives/d1 routes the tests set up.
    DiveEditorContext written() const {
        DiveEditorContext c;
        c.isNew = false;
        c.stored = true;
        c.storedBeforeSave = true;
        c.logLevel = QStringLiteral("advanced");
        c.diveId = QStringLiteral("d1");
        return c;
    }
    bool show(QmlHarness &h) {
        return h.loadData(kSightingsPanel, {{QStringLiteral("section"), QVariant::fromValue<QObject *>(section.get())}});
    }
    std::unique_ptr<DiveSightingsSection> section;
};

// The failure of a chip is read through its accessible description, so the tests check what is
// announced and not only the colour. An empty string means nothing is wrong.
QString chipDescription(QmlHarness &h, const QString &key) {
    return descriptionAScreenReaderHears(h.find(key));
}

} // namespace

class SightingsPanelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The site's species are offered with their pictures; the one taken leaves the offer,
    // and the hint goes with the last one.
    void aSuggestionTakenBecomesAChipAndLeavesTheOffer() {
        SightingsPanelFixture f;
        // Three thumbnail cases side by side: a1 gets a real picture, a2 a 404, and p1 has no
        // address at all.
        const QByteArray png = testing::pngBytes(32, 32, Qt::red);
        f.fake.route("GET", "/thumbs/a1.png", FakeReply::text(200, png, "image/png"));
        f.fake.route("GET", "/thumbs/a2.png", FakeReply::text(404, "", "text/plain"));
        SiteLife life;
        life.animals << SiteLifeItem{panelTaxon(QStringLiteral("a1"), QStringLiteral("Manta"),
                                           f.fake.baseUrl().toString() + QStringLiteral("/thumbs/a1.png")),
                                     0};
        life.animals << SiteLifeItem{panelTaxon(QStringLiteral("a2"), QStringLiteral("Moray"),
                                           f.fake.baseUrl().toString() + QStringLiteral("/thumbs/a2.png")),
                                     0};
        life.plants << SiteLifeItem{panelTaxon(QStringLiteral("p1"), QStringLiteral("Posidonia")), 0};
        // Awaited before the window opens, so the hint and the offer are there from the start and
        // the first checks need no wait.
        await(f.section->prefillSiteLife(QStringLiteral("s1"), life));
        QmlHarness h;
        QVERIFY2(f.show(h), qPrintable(h.error()));
        QVERIFY(h.isShown(QStringLiteral("dive-sighting-prefill-hint")));
        QCOMPARE(h.text(QStringLiteral("dive-sighting-prefill-hint")), UiCopy::t(QStringLiteral("top10Copied")));
        // A picture that loads shows; one that fails, or none, shows the fish.
        QVERIFY(h.waitFor([&] { return h.isShown(QStringLiteral("dive-life-suggest-a1-thumb-picture")); }));
        // Asked straight after the picture has appeared, so a fish left standing beside or under
        // the picture fails the test.
        QVERIFY(!h.isShown(QStringLiteral("dive-life-suggest-a1-thumb-fish")));
        QVERIFY(h.waitForShown(QStringLiteral("dive-life-suggest-a2-thumb-fish")));
        QVERIFY(h.isShown(QStringLiteral("dive-life-suggest-p1-thumb-fish")));
        // The expected size is 13.2; QCOMPARE on doubles is fuzzy, so a rounding difference in the
        // last digits does not matter.
        QCOMPARE(h.property(QStringLiteral("dive-life-suggest-p1-thumb-fish"), "size").toReal(), 24 * 0.55);
        QVERIFY(h.text(QStringLiteral("dive-life-suggest-p1-label")) == QStringLiteral("Posidonia"));

        QVERIFY(h.click(QStringLiteral("dive-life-suggest-a1")));
        QVERIFY(h.waitForShown(QStringLiteral("dive-sighting-a1")));
        QVERIFY(h.isShown(QStringLiteral("dive-sighting-a1-thumb")));
        QVERIFY(!h.isShown(QStringLiteral("dive-life-suggest-a1")));
        QVERIFY(h.click(QStringLiteral("dive-life-suggest-a2")));
        QVERIFY(h.click(QStringLiteral("dive-life-suggest-p1")));
        // All three suggestions, two animals and one plant, have been taken by now, so the offer
        // is empty.
        QVERIFY(h.waitFor([&] { return !h.isShown(QStringLiteral("dive-sighting-prefill-hint")); }));
        QVERIFY(!h.isShown(QStringLiteral("dive-life-suggest-p1")));
        QVERIFY(h.isShown(QStringLiteral("dive-sighting-p1")));

        // While a save runs the suggestions and chips stay as they are.
        f.section->removeSighting(QStringLiteral("p1"));
        // Removing the sighting puts its species back on offer. The saving check below needs this,
        // as it wants a suggestion and a chip on screen together.
        QVERIFY(h.waitForShown(QStringLiteral("dive-life-suggest-p1")));
        f.section->setSaving(true);
        h.settle();
        QVERIFY(!h.property(QStringLiteral("dive-life-suggest-p1"), "enabled").toBool());
        QVERIFY(!h.property(QStringLiteral("dive-sighting-a1-delete"), "enabled").toBool());
        QVERIFY(!h.property(QStringLiteral("dive-sighting-photo-a1"), "enabled").toBool());
        (void)h.click(QStringLiteral("dive-life-suggest-p1"));
        // The click's own result is ignored because the control is disabled; what counts is that
        // no chip came of it.
        QVERIFY(!h.isShown(QStringLiteral("dive-sighting-p1")));
    }

    // The photo button shows whether a photo waits, and the chip names it; a photo whose
    // upload failed keeps its chip marked with the failure until a save sends it.
    void aChipShowsItsPhotoAndItsFailure() {
        SightingsPanelFixture f;
        // The sighting itself is accepted as s5 and only the upload answers 500, so the failure on
        // the chip can come from the photo alone. The taxon id in the reply is that of the chip,
        // t3.
        f.fake.route("POST", "/dives/d1/sightings", FakeReply::json(201, "{\"id\":\"s5\",\"taxon\":{\"id\":\"t3\",\"scientific_name\":\"Coral\"}}"));
        f.fake.route("GET", "/dives/d1/sightings", FakeReply::json(200, "[]"));
        f.fake.route("POST", "/media/upload", FakeReply::json(500, "{}"));
        f.section->addSighting(panelTaxon(QStringLiteral("t3"), QStringLiteral("Coral")));
        QmlHarness h;
        QVERIFY2(f.show(h), qPrintable(h.error()));
        QVERIFY(h.waitForShown(QStringLiteral("dive-sighting-t3")));
        QCOMPARE(h.property(QStringLiteral("dive-sighting-photo-t3"), "lineIcon").toString(), QStringLiteral("camera"));
        QCOMPARE(h.text(QStringLiteral("dive-sighting-t3-label")), QStringLiteral("Coral"));
        QVERIFY(chipDescription(h, QStringLiteral("dive-sighting-t3")).isEmpty());

        QVERIFY(h.click(QStringLiteral("dive-sighting-photo-t3")));
        // The click runs the fixture's picker, which is a coroutine, so the icon is waited for and
        // not read at once.
        QVERIFY(h.waitFor([&] {
            return h.property(QStringLiteral("dive-sighting-photo-t3"), "lineIcon").toString() ==
                   QLatin1String("cameraFilled");
        }));
        QCOMPARE(h.text(QStringLiteral("dive-sighting-t3-label")),
                 QStringLiteral("Coral · ") + UiCopy::t(QStringLiteral("photo")).toLower());

        // The result tests true when something was left undone, here the photo. The second call
        // further down returns an empty one once the upload goes through.
        const auto footer = await(f.section->afterWrite(f.written()));
        QVERIFY(footer);
        const QString failure =
            UiCopy::t(QStringLiteral("errSightingPhotoNamed"), {{QStringLiteral("name"), QStringLiteral("Coral")}});
        QTRY_COMPARE(chipDescription(h, QStringLiteral("dive-sighting-t3")), failure);
        QCOMPARE(h.property(QStringLiteral("dive-sighting-t3"), "color").value<QColor>(),
                 h.property(QStringLiteral("probe"), "failed").value<QColor>());
        // The filled camera shows that the photo is still held after the failure, which is what
        // lets the next save send it without a new pick.
        QCOMPARE(h.property(QStringLiteral("dive-sighting-photo-t3"), "lineIcon").toString(),
                 QStringLiteral("cameraFilled"));

        // This answer takes the place of the 500 for the same path. The id m1 it returns is the
        // one in the attach path, so the two routes have to agree.
        f.fake.route("POST", "/media/upload", FakeReply::json(201, "{\"id\":\"m1\"}"));
        f.fake.route("POST", "/media/m1/attach", FakeReply::json(200, "{}"));
        QVERIFY(!await(f.section->afterWrite(f.written())));
        QVERIFY(h.waitFor([&] { return chipDescription(h, QStringLiteral("dive-sighting-t3")).isEmpty(); }));
        QCOMPARE(h.property(QStringLiteral("dive-sighting-photo-t3"), "lineIcon").toString(), QStringLiteral("camera"));
        QCOMPARE(h.text(QStringLiteral("dive-sighting-t3-label")), QStringLiteral("Coral"));
    }

    // From the keyboard alone: a species found and taken, one of the site's taken and a
    // sighting deleted each leave the focus in the search field for the next.
    void theFocusStaysInTheSearchAfterAnAdd() {
        SightingsPanelFixture f;
        // The reply is the same whatever is typed, so the hit is t1 although the search word does
        // not occur in its name.
        f.fake.route("GET", "/taxa",
                     FakeReply::json(200, "{\"items\":[{\"id\":\"t1\",\"scientific_name\":\"Chelonia mydas\"}]}"));
        SiteLife life;
        life.animals << SiteLifeItem{panelTaxon(QStringLiteral("a1"), QStringLiteral("Manta")), 0};
        await(f.section->prefillSiteLife(QStringLiteral("s1"), life));
        QmlHarness h;
        QVERIFY2(f.show(h), qPrintable(h.error()));
        QVERIFY(h.type(QStringLiteral("dive-taxon-search"), QStringLiteral("turtle")));
        h.press(Qt::Key_Return);
        QVERIFY(h.waitForShown(QStringLiteral("dive-taxon-hit-t1")));
        // Tabs until the hit has the focus, at most five times, so a broken tab order ends the
        // loop; the comparison after it then reports where the focus stopped.
        for (int i = 0; i < 5 && h.focusedKey() != QLatin1String("dive-taxon-hit-t1"); ++i)
            h.press(Qt::Key_Tab);
        QCOMPARE(h.focusedKey(), QStringLiteral("dive-taxon-hit-t1"));
        h.press(Qt::Key_Return);
        QVERIFY(h.waitForShown(QStringLiteral("dive-sighting-t1")));
        // The focus can move a little after the chip appears, hence a comparison that retries.
        QTRY_COMPARE(h.focusedKey(), QStringLiteral("dive-taxon-search"));

        for (int i = 0; i < 5 && h.focusedKey() != QLatin1String("dive-life-suggest-a1"); ++i)
            h.press(Qt::Key_Tab);
        QCOMPARE(h.focusedKey(), QStringLiteral("dive-life-suggest-a1"));
        h.press(Qt::Key_Return);
        QVERIFY(h.waitForShown(QStringLiteral("dive-sighting-a1")));
        QTRY_COMPARE(h.focusedKey(), QStringLiteral("dive-taxon-search"));
        QVERIFY_ACCESSIBLE_NAMES(h.root());

        // Tabbing starts again from the search field; the limit is higher here than in the loops
        // above.
        for (int i = 0; i < 10 && h.focusedKey() != QLatin1String("dive-sighting-t1-delete"); ++i)
            h.press(Qt::Key_Tab);
        QCOMPARE(h.focusedKey(), QStringLiteral("dive-sighting-t1-delete"));
        h.press(Qt::Key_Space);
        QVERIFY(h.waitFor([&] { return !h.isShown(QStringLiteral("dive-sighting-t1")); }));
        QTRY_COMPARE(h.focusedKey(), QStringLiteral("dive-taxon-search"));
    }

    // With PELARVINDE_SHOTS set to a folder, the section with hits, suggestions and chips
    // (one with a photo, one failed) is saved there in both themes at two sizes.
    void shots() {
        const QString folder = qEnvironmentVariable("PELARVINDE_SHOTS");
        if (folder.isEmpty()) QSKIP("PELARVINDE_SHOTS is not set");
        SightingsPanelFixture f;
        f.fake.route("GET", "/taxa",
                     FakeReply::json(200, "{\"items\":[{\"id\":\"h1\",\"scientific_name\":\"Chelonia mydas\","
                                          "\"vernacular_nl\":\"Soepschildpad\"},{\"id\":\"h2\",\"scientific_name\":"
                                          "\"Caretta caretta\",\"kingdom\":\"animalia\"}]}"));
        // Sightings sent by the write below meet this 500, which gives the failed look. The chip
        // c3 is added after that write and so stays unmarked.
        f.fake.route("POST", "/dives/d1/sightings", FakeReply::json(500, "{}"));
        f.fake.route("GET", "/dives/d1/sightings", FakeReply::json(200, "[]"));
        SiteLife life;
        // The first three letters serve as ids: Man, Mur and Oct. They must differ from each other
        // and from pos, because the controls are found by id.
        for (const QString &name : {QStringLiteral("Manta birostris"), QStringLiteral("Muraena helena"),
                                    QStringLiteral("Octopus vulgaris")})
            life.animals << SiteLifeItem{panelTaxon(name.left(3), name), 0};
        life.plants << SiteLifeItem{panelTaxon(QStringLiteral("pos"), QStringLiteral("Posidonia oceanica")), 0};
        await(f.section->prefillSiteLife(QStringLiteral("s1"), life));
        f.section->addSighting(panelTaxon(QStringLiteral("c1"), QStringLiteral("Sepia officinalis")));
        f.section->addSighting(panelTaxon(QStringLiteral("c2"), QStringLiteral("Hippocampus guttulatus")));
        await(f.section->pickSightingPhoto(QStringLiteral("c1")));
        (void)await(f.section->afterWrite(f.written()));
        f.section->addSighting(panelTaxon(QStringLiteral("c3"), QStringLiteral("Coris julis")));
        // The query fills the search field, and the search is then awaited directly so that its
        // hits are present before a window opens.
        f.section->setTaxonQuery(QStringLiteral("turtle"));
        await(f.section->runTaxonSearch(QStringLiteral("turtle")));
        // Saving an image does not create missing folders.
        QDir().mkpath(folder);
        for (const auto &[size, dark] : {std::pair{QSize(1600, 1000), false}, std::pair{QSize(1600, 1000), true},
                                         std::pair{QSize(900, 700), false}, std::pair{QSize(900, 700), true}}) {
            // A new window for each size and theme over the same section, so the four pictures
            // show the same state. A file is named like sightings-900x700-dark.png.
            QmlHarness h(size, dark);
            QVERIFY2(f.show(h), qPrintable(h.error()));
            h.settle();
            QTest::qWait(100);
            h.grab().save(QStringLiteral("%1/sightings-%2x%3-%4.png")
                              .arg(folder)
                              .arg(size.width())
                              .arg(size.height())
                              .arg(dark ? QStringLiteral("dark") : QStringLiteral("light")));
        }
    }
};

// The class is declared in a source file, so its moc output has to be included below it.
PELARVINDE_TEST(SightingsPanelTest)
#include "tst_sightingspanel.moc"
