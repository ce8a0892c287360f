/*
 * Drives the dive editor's place and people panels with key presses and mouse clicks, and checks
 * both what is shown and what reaches the sections behind them. A case sets up fake routes, builds
 * the sections from the fixture's services and hands them to a QML host as properties; typing then
 * changes a section, and its answer comes back as rows, texts and visibility. Sections are
 * declared before the harness, so they outlive the window bound to them. The site search and the
 * main buddy's search are timed by the fixture's clock, which a case moves by hand before it looks
 * for hits.
 */
#include "api/json/jsonfull.h"
#include "features/dive_edit/aftersave/adoptinvitestate.h"
#include "features/dive_edit/sections/people/buddysection.h"
#include "features/dive_edit/sections/people/partysection.h"
#include "features/dive_edit/sections/place/placesection.h"
#include "features/dive_edit/signing/signingsection.h"
#include "l10n/uicopy.h"
#include "qmlharness.h"
#include "sheetfixture.h"
#include "testpictures.h"
#include "testregistry.h"

#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace testing;

namespace {

// With PELARVINDE_SHOTS set to a folder, each view is also saved there as a picture.
void savePeopleShot(QmlHarness &h, const QString &name) {
    const QString folder = qEnvironmentVariable("PELARVINDE_SHOTS");
    // Without the folder nothing is written, so an ordinary test can call this unconditionally.
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    // The wait keeps the event loop running, so drawing that is still under way can finish before
    // the window is grabbed.
    QTest::qWait(50);
    h.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// The buddy and party panels one under the other, as the editor shows them.
const QByteArray kBuddyAndPartyHost = "import QtQuick\nimport QtQuick.Layouts\nimport Pelarvinde\nItem {\n"
                                      "  property var b\n  property var p\n  property var s\n"
                                      "  ColumnLayout { x: 16; y: 16; width: parent.width - 32\n"
                                      "    DiveBuddyPanel { Layout.fillWidth: true; buddy: b; signing: s }\n"
                                      "    DivePartyPanel { Layout.fillWidth: true; party: p; signing: s }\n  }\n}\n";

// The people of one editor above the basic level: the main buddy, the party and their
// signing rows.
struct People {
    // Members are built in the order of their declaration, and each takes pointers to the ones
    // before it: the party needs the buddy, the signing rows need both. Keep the fields below in
    // that order.
    explicit People(const DiveEditorServices &services)
        : buddy(services)
        , party(services, &buddy)
        , signing(services, &buddy, &party) {
        // Set before a view is loaded, so the party panel starts at the advanced level instead of
        // changing to it while shown.
        DiveEditorContext context;
        context.logLevel = QStringLiteral("advanced");
        party.setContext(context);
    }
    // The keys are the property names that the host QML declares. The values are plain pointers
    // into this struct, so it has to live longer than the harness that receives them.
    QVariantMap hosted() {
        return {{QStringLiteral("b"), QVariant::fromValue(&buddy)},
                {QStringLiteral("p"), QVariant::fromValue(&party)},
                {QStringLiteral("s"), QVariant::fromValue(&signing)}};
    }
    // Destruction runs the other way round: the signing rows go first and the buddy last, so none
    // of them is left with a pointer to a sibling that is gone.
    DiveBuddySection buddy;
    DivePartySection party;
    DiveSigningSection signing;
};

// An item's x and y are relative to its parent. Mapping to the scene puts items from different
// parents on one scale, so their edges can be compared.
QRectF sceneRect(QQuickItem *item) {
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// A view of a section, laid out in a column as wide as the window.
QByteArray peopleHost(const QByteArray &view, const QByteArray &property) {
    // The view's name and the name of its section property are pasted into the source, while the
    // section itself arrives through the property called section. With "DivePlacePanel" and
    // "place" the inner part reads: DivePlacePanel { Layout.fillWidth: true; place: section }. The
    // column keeps 16 free on both sides, so a window of 900 leaves the view 868.
    return "import QtQuick\nimport QtQuick.Layouts\nimport Pelarvinde\nRectangle {\n"
           "  color: AppTheme.colors.background\n  property var section\n"
           "  ColumnLayout { x: 16; y: 16; width: parent.width - 32\n    " +
           view + " { Layout.fillWidth: true; " + property + ": section }\n  }\n}\n";
}

} // namespace

class PlacePeopleViewsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Several cases compare with literal English texts such as "New site details" and
    // "Netherlands", so the language has to be fixed first.
    void initTestCase() { UiCopy::bind(QStringLiteral("en")); }

    // The search, the geocoder and the lookup by position all answer that they found nothing.
    // There is no hit that Return could choose instead, and what the fields show comes from the
    // typing and the paste.
    void aNewSiteIsTypedWithTheKeyboardAlone() {
        SheetFixture f;
        f.fake.route("GET", "/sites", FakeReply::json(200, R"({"items":[]})"));
        f.fake.route("GET", "/meteo/geocode", FakeReply::json(200, R"({"items":[]})"));
        f.fake.route("GET", "/meteo/reverse", FakeReply::json(200, "null"));
        DivePlaceSection place(f.editorServices());
        QmlHarness h(QSize(900, 900));
        QVERIFY2(h.loadData(peopleHost("DivePlacePanel", "place"), {{"section", QVariant::fromValue(&place)}}),
                 qPrintable(h.error()));
        QVERIFY(h.type(QStringLiteral("dive-site"), QStringLiteral("Blue Hole")));
        QCOMPARE(place.siteQuery(), QStringLiteral("Blue Hole"));
        h.press(Qt::Key_Return);
        // The clock has not been moved since the typing: Return takes the text as a new site
        // without waiting for the search.
        QTRY_VERIFY(place.creatingSite());
        QVERIFY(h.waitForShown(QStringLiteral("dive-site-lat")));
        // The details of the site the save will create: framed in amber, badged and explained.
        QVERIFY(h.waitForShown(QStringLiteral("extra-site-fields")));
        // The border is a grouped QML property, so it is first read as an object and the colour is
        // then taken from that object.
        QCOMPARE(h.find(QStringLiteral("extra-site-fields"))->property("border").value<QObject *>()
                     ->property("color").value<QColor>(),
                 QColor(0xD9, 0x77, 0x06));
        QCOMPARE(h.text(QStringLiteral("extra-site-fields-badge")), QStringLiteral("New"));
        QCOMPARE(h.text(QStringLiteral("extra-site-fields-title")), QStringLiteral("New site details"));
        QCOMPARE(h.find(QStringLiteral("dive-site-name"))->property("label").toString(), QStringLiteral("Site name"));
        // The altitude chips say what they choose.
        QVERIFY(h.isShown(QStringLiteral("dive-site-altitude-label")));
        QCOMPARE(h.text(QStringLiteral("dive-site-altitude-label")), UiCopy::t(QStringLiteral("diveAltitude")));
        // A pasted position fills both fields.
        QGuiApplication::clipboard()->setText(QStringLiteral("52.3, 4.9"));
        // The empty text types nothing; the call is there to move to the latitude field, which has
        // to have the focus for the paste.
        QVERIFY(h.type(QStringLiteral("dive-site-lat"), QString()));
        h.press(Qt::Key_V, Qt::ControlModifier);
        h.settle();
        // The pasted text is split at the comma, and both halves are shown with five decimals:
        // 52.3 becomes 52.30000 and 4.9 becomes 4.90000.
        QCOMPARE(h.text(QStringLiteral("dive-site-lat")), QStringLiteral("52.30000"));
        QCOMPARE(h.text(QStringLiteral("dive-site-lon")), QStringLiteral("4.90000"));
        QVERIFY(h.isShown(QStringLiteral("dive-coords-label")));
        // Tab leads from the latitude to the longitude field.
        h.press(Qt::Key_Tab);
        QCOMPARE(h.focusedKey(), QStringLiteral("dive-site-lon"));
        savePeopleShot(h, QStringLiteral("place-new-site"));
    }

    // A click on a site hit chooses it: the field's losing the focus to the press does
    // not first take the typed text for a new site.
    void aSiteHitIsChosenByMouse() {
        SheetFixture f;
        f.fake.route("GET", "/sites", FakeReply::json(200, R"({"items":[{"id":"s1","name":"Reef North"}]})"));
        DivePlaceSection place(f.editorServices());
        QmlHarness h(QSize(900, 700));
        QVERIFY2(h.loadData(peopleHost("DivePlacePanel", "place"), {{"section", QVariant::fromValue(&place)}}),
                 qPrintable(h.error()));
        QVERIFY(h.type(QStringLiteral("dive-site"), QStringLiteral("Reef")));
        // The search that follows the typing is timed by the fixture's clock, so the delay has to
        // be passed by hand before a hit can show.
        f.platform.clock.advanceMs(300);
        QVERIFY(h.waitForShown(QStringLiteral("dive-site-hit-s1")));
        // As a hand clicks: the press, and a moment later the release.
        h.settle();
        QQuickItem *hit = h.find(QStringLiteral("dive-site-hit-s1"));
        // The mouse events below take a position in the window, so the middle of the row is mapped
        // out of the row's own coordinates.
        const QPoint centre = hit->mapToScene(QPointF(hit->width() / 2, hit->height() / 2)).toPoint();
        // Press and release are sent apart, with 80 ms of running events between them. The loss of
        // focus is then fully handled while the button is still down, which is the moment when the
        // typed "Reef" could wrongly become a new site. A press with an immediate release could
        // slip past that moment.
        QTest::mousePress(h.window(), Qt::LeftButton, {}, centre);
        QTest::qWait(80);
        QTest::mouseRelease(h.window(), Qt::LeftButton, {}, centre);
        QVERIFY(h.waitFor([&] { return !h.isShown(QStringLiteral("dive-site-hit-s1")); }));
        QVERIFY(place.siteChosen());
        QCOMPARE(h.text(QStringLiteral("dive-site")), QStringLiteral("Reef North"));
        // This would be true if the loss of focus had won over the click.
        QVERIFY(!place.creatingSite());
        QVERIFY(!h.isShown(QStringLiteral("extra-site-fields")));
    }

    // A narrower answer keeps the rows of the hits it still names: the diver's place in the
    // list stays where it was while typing goes on.
    void siteHitsKeepTheirRowsWhileTheDiverTypes() {
        SheetFixture f;
        // The answer depends on the query: exactly "Re" gives s1, s2, s3, and any other text gives
        // s3, s2. The second answer drops one site and turns the other two round, so the model has
        // to both remove and reorder rows.
        f.fake.route("GET", "/sites", [](const FakeRequest &request) {
            if (request.query.queryItemValue(QStringLiteral("q")) == QLatin1String("Re"))
                return FakeReply::json(200, R"({"items":[{"id":"s1","name":"Red Sea"},
                    {"id":"s2","name":"Reef North"},{"id":"s3","name":"Reef South"}]})");
            return FakeReply::json(200, R"({"items":[{"id":"s3","name":"Reef South"},
                {"id":"s2","name":"Reef North"}]})");
        });
        DivePlaceSection place(f.editorServices());
        // The tester watches the model from here on and turns an inconsistent insert, remove or
        // move into a test failure. It is attached before the first search, so it sees every
        // change, and it is destroyed before the section that owns the rows.
        QAbstractItemModelTester tester(place.siteHitRows(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QmlHarness h(QSize(900, 700));
        QVERIFY2(h.loadData(peopleHost("DivePlacePanel", "place"), {{"section", QVariant::fromValue(&place)}}),
                 qPrintable(h.error()));
        QVERIFY(h.type(QStringLiteral("dive-site"), QStringLiteral("Re")));
        f.platform.clock.advanceMs(220);
        QVERIFY(h.waitForShown(QStringLiteral("dive-site-hit-s1")));
        QVERIFY(h.text(QStringLiteral("dive-site-hit-s2")).startsWith(QStringLiteral("Reef North")));
        // The item itself is remembered, not its text: a rebuilt row would show the same name but
        // be another item.
        QQuickItem *north = h.find(QStringLiteral("dive-site-hit-s2"));
        QVERIFY(h.type(QStringLiteral("dive-site"), QStringLiteral("e")));
        f.platform.clock.advanceMs(220);
        // The row of s1 going away is the sign that the second answer has arrived. Comparing the
        // items any earlier would prove nothing, because the old rows would still be there.
        QVERIFY(h.waitFor([&] { return !h.isShown(QStringLiteral("dive-site-hit-s1")); }));
        QCOMPARE(h.find(QStringLiteral("dive-site-hit-s2")), north);
        QVERIFY(h.text(QStringLiteral("dive-site-hit-s3")).startsWith(QStringLiteral("Reef South")));
        QVERIFY_ACCESSIBLE_NAMES(h.root());
    }

    // The people stand one after the other: the hint, then each person with the details of
    // a new person above the field, the photo button under it and the person's signing row
    // closing the block, in its own room even where it wraps, before the next person.
    void eachPersonsSigningRowClosesThatPerson_data() {
        // The column is 32 narrower than the window, so the second width leaves only 308 for a
        // row, which is where wrapping is put to the test.
        QTest::addColumn<int>("width");
        QTest::newRow("form column") << 640;
        QTest::newRow("narrow") << 340;
    }
    void eachPersonsSigningRowClosesThatPerson() {
        QFETCH(int, width);
        SheetFixture f;
        // Switched on before the sections are built, so they start out with validation enabled.
        f.session.diveValidation = true;
        f.fake.route("GET", "/buddies",
                     FakeReply::json(200, R"({"items":[{"id":"b3","name":"Dan van den Oosterhout"}]})"));
        People people(f.editorServices());
        // The four people end up in different states: the main buddy is new, the second buddy
        // stays blank, the divemaster is chosen from the hits and the instructor is new. The
        // signing row has to close the block in all of them.
        people.buddy.onBuddyText(QStringLiteral("Bo"));
        people.buddy.confirmNewBuddy();
        // This has to finish first: the slot's hits are read right after its text is set, and
        // taking the first of an empty list is not allowed.
        await(people.buddy.searchBuddies(QString()));
        people.party.onSlotText(1, QStringLiteral("Da"));
        await(people.party.selectPartyHit(1, people.party.partySlots().at(1)->hits.first()));
        // The member has the same buddy id and role as the person chosen in slot 1, so the
        // confirmed state belongs to the divemaster's block. Role and id also make up the key of
        // the chip checked below.
        PartyMember signedBy;
        signedBy.buddyId = QStringLiteral("b3");
        signedBy.role = QStringLiteral("divemaster");
        signedBy.name = QStringLiteral("Dan van den Oosterhout");
        signedBy.validationStatus = QStringLiteral("confirmed");
        people.party.setPartyMembers({signedBy});
        people.party.onSlotText(2, QStringLiteral("Eve"));
        people.party.createSlotPerson(2);
        // The window is tall so that the whole list is laid out in one piece and positions can be
        // compared from top to bottom.
        QmlHarness h(QSize(width, 2400));
        QVERIFY2(h.loadData(kBuddyAndPartyHost, people.hosted()), qPrintable(h.error()));
        h.settle();
        QVERIFY(h.isShown(QStringLiteral("party-validation-chip-divemaster-b3")));

        // The item is looked up again at each call, so the edges are those of the moment and not
        // of an earlier layout.
        const auto top = [&](const QString &key) { return sceneRect(h.find(key)).top(); };
        const auto bottom = [&](const QString &key) { return sceneRect(h.find(key)).bottom(); };
        QVERIFY(bottom(QStringLiteral("dive-validation-hint")) <= top(QStringLiteral("extra-buddy-fields")));
        QVERIFY(bottom(QStringLiteral("extra-buddy-fields")) <= top(QStringLiteral("dive-buddy")));
        QVERIFY(bottom(QStringLiteral("party-instructor-extras")) <= top(QStringLiteral("party-instructor")));
        const QStringList persons{QStringLiteral("dive-buddy"), QStringLiteral("party-buddy"),
                                  QStringLiteral("party-divemaster"), QStringLiteral("party-instructor")};
        // This list is one shorter than the other, because nobody follows the instructor. The
        // instructor's block starts with the details of the new person, which stand above the
        // field, so its top is that of the extras and not of the field.
        const QStringList nextTops{QStringLiteral("party-buddy"), QStringLiteral("party-divemaster"),
                                   QStringLiteral("party-instructor-extras")};
        // Signing rows are numbered in the order of the people: 0 is the main buddy, 1 the second
        // buddy, 2 the divemaster and 3 the instructor.
        for (int i = 0; i < persons.size(); ++i) {
            const QString rowKey = QStringLiteral("dive-signing-row-") + QString::number(i);
            QVERIFY2(h.isShown(rowKey), qPrintable(rowKey));
            const QRectF row = sceneRect(h.find(rowKey));
            QVERIFY2(row.top() >= bottom(persons.at(i) + QStringLiteral("-photo-pick")), qPrintable(rowKey));
            if (i < nextTops.size()) QVERIFY2(row.bottom() <= top(nextTops.at(i)), qPrintable(rowKey));
            // Each visible part must lie inside its row. The half unit on every side allows for
            // fractions in the layout; a part that hangs out further, as when a row wraps but does
            // not grow with it, fails.
            for (QQuickItem *part : h.find(rowKey)->childItems())
                if (part->isVisible())
                    QVERIFY2(row.adjusted(-0.5, -0.5, 0.5, 0.5).contains(sceneRect(part)), qPrintable(rowKey));
        }
        // Each row asks its own person.
        QVERIFY(h.isShown(QStringLiteral("party-validate-divemaster-b3")));
        // Being inside the row is tested by parentage, which holds whatever the layout does with
        // the positions.
        QVERIFY(h.find(QStringLiteral("dive-signing-row-2"))
                    ->isAncestorOf(h.find(QStringLiteral("party-validate-divemaster-b3"))));
        // The instructor has not been created yet and so has no id; the key ends in "none"
        // instead.
        QVERIFY(h.find(QStringLiteral("dive-signing-row-3"))
                    ->isAncestorOf(h.find(QStringLiteral("party-validate-instructor-none"))));
    }

    void aBuddyHitIsChosenWithTheKeyboard() {
        SheetFixture f;
        // The route returns both people whatever was typed. That Tab lands on b2 shows that Bo was
        // filtered out on this side, since "Da" does not match him.
        f.fake.route("GET", "/buddies",
                     FakeReply::json(200, R"({"items":[{"id":"b1","name":"Bo"},{"id":"b2","name":"Dan"}]})"));
        People people(f.editorServices());
        DiveBuddySection &buddy = people.buddy;
        QmlHarness h(QSize(900, 700));
        QVERIFY2(h.loadData(kBuddyAndPartyHost, people.hosted()), qPrintable(h.error()));
        QVERIFY(h.type(QStringLiteral("dive-buddy"), QStringLiteral("Da")));
        f.platform.clock.advanceMs(220);
        QVERIFY(h.waitForShown(QStringLiteral("dive-buddy-hit-b2")));
        h.press(Qt::Key_Tab); // into the suggestions, which keeps them
        QCOMPARE(h.focusedKey(), QStringLiteral("dive-buddy-hit-b2"));
        h.press(Qt::Key_Return);
        // Choosing a person need not be finished when the key press returns, so the id is polled;
        // the text is read only after that.
        QTRY_COMPARE(buddy.buddyId(), QStringLiteral("b2"));
        QCOMPARE(h.text(QStringLiteral("dive-buddy")), QStringLiteral("Dan"));
    }

    // The buddy hits narrow as the diver types without rebuilding the rows that stay.
    void buddyHitsKeepTheirRowsWhileTheDiverTypes() {
        SheetFixture f;
        // All three names start with "Da", but only Dan and Dana go on with an "n". One more
        // letter must therefore remove Dave's row and leave the other two standing.
        f.fake.route("GET", "/buddies", FakeReply::json(200, R"({"items":[{"id":"b1","name":"Dave"},
            {"id":"b2","name":"Dan"},{"id":"b3","name":"Dana"}]})"));
        People people(f.editorServices());
        DiveBuddySection &buddy = people.buddy;
        // Checks the model's change signals through both searches; a row that vanished without a
        // proper signal would fail here even if the view looked right.
        QAbstractItemModelTester tester(buddy.hitRows(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QmlHarness h(QSize(900, 700));
        QVERIFY2(h.loadData(kBuddyAndPartyHost, people.hosted()), qPrintable(h.error()));
        QVERIFY(h.type(QStringLiteral("dive-buddy"), QStringLiteral("Da")));
        f.platform.clock.advanceMs(220);
        QVERIFY(h.waitForShown(QStringLiteral("dive-buddy-hit-b1")));
        // Kept to tell a surviving row from a rebuilt one with the same name.
        QQuickItem *dan = h.find(QStringLiteral("dive-buddy-hit-b2"));
        QVERIFY(dan);
        QVERIFY(h.type(QStringLiteral("dive-buddy"), QStringLiteral("n")));
        f.platform.clock.advanceMs(220);
        // Dave's row has to be gone first, or the comparison would still be looking at the rows of
        // the first search.
        QVERIFY(h.waitFor([&] { return !h.isShown(QStringLiteral("dive-buddy-hit-b1")); }));
        QCOMPARE(h.find(QStringLiteral("dive-buddy-hit-b2")), dan);
        QCOMPARE(h.text(QStringLiteral("dive-buddy-hit-b3")), QStringLiteral("Dana"));
    }

    // A typed party person gets the details the save creates the person with, each with
    // its choices; the professional organisation and member id are for the divemaster and
    // the instructor only.
    void aNewPartyPersonIsDetailedWithChoices_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("professional");
        QTest::newRow("second buddy") << "buddy" << false;
        QTest::newRow("divemaster") << "divemaster" << true;
        QTest::newRow("instructor") << "instructor" << true;
    }
    // Follows one person from the keyboard to the request: Return turns the typed name into a new
    // person, the choices fill the details, and prepareWrite posts them.
    void aNewPartyPersonIsDetailedWithChoices() {
        QFETCH(QString, role);
        QFETCH(bool, professional);
        SheetFixture f;
        // The only known person is Bo, so "Eve" has no hit and Return can only mean somebody new.
        f.fake.route("GET", "/buddies", FakeReply::json(200, R"({"items":[{"id":"b1","name":"Bo"}]})"));
        f.fake.route("POST", "/buddies", FakeReply::json(201, R"({"id":"b7","name":"Eve"})"));
        People people(f.editorServices());
        DivePartySection &party = people.party;
        // Passed to prepareWrite at the end. Its level equals the one that People has already
        // given the party, so the write sees the party as the view did.
        DiveEditorContext context;
        context.logLevel = QStringLiteral("advanced");
        QmlHarness h(QSize(900, 1600));
        QVERIFY2(h.loadData(kBuddyAndPartyHost, people.hosted()), qPrintable(h.error()));
        const QString prefix = QStringLiteral("party-") + role;
        QVERIFY(h.type(prefix, QStringLiteral("Eve")));
        h.press(Qt::Key_Return);
        QVERIFY(h.waitForShown(prefix + QStringLiteral("-extras")));
        QCOMPARE(h.text(prefix + QStringLiteral("-extras-badge")), QStringLiteral("New"));
        // The badge sits on the title's line, however the title was first laid out.
        const auto middle = [&](const QString &key) {
            QQuickItem *item = h.find(key);
            return item->mapToScene(QPointF(0, item->height() / 2)).y();
        };
        // The middles are compared and not the tops, because a badge and a title need not be
        // equally high. Less than 4 apart counts as one line.
        QVERIFY(qAbs(middle(prefix + QStringLiteral("-extras-badge")) - middle(prefix + QStringLiteral("-extras-title"))) < 4);
        QVERIFY(h.isShown(prefix + QStringLiteral("-city")));
        QCOMPARE(h.isShown(prefix + QStringLiteral("-agency")), professional);
        QCOMPARE(h.isShown(prefix + QStringLiteral("-cert-number")), professional);

        QVERIFY(h.type(prefix + QStringLiteral("-city"), QStringLiteral("Leiden")));
        // The fragment is Dutch while the interface is English: a country is found by its name in
        // another language, but once chosen it is shown as "Netherlands".
        QVERIFY(h.type(prefix + QStringLiteral("-country"), QStringLiteral("Nederl")));
        QVERIFY(h.waitForShown(prefix + QStringLiteral("-country-NL")));
        QVERIFY(h.click(prefix + QStringLiteral("-country-NL")));
        QCOMPARE(h.text(prefix + QStringLiteral("-country")), QStringLiteral("Netherlands"));
        // The choice must also close the list, so that it does not cover the fields that come
        // next.
        QVERIFY(!h.isShown(prefix + QStringLiteral("-country-NL")));
        // A fragment in lower case is enough to find the level; the click then replaces it with
        // the full name.
        QVERIFY(h.type(prefix + QStringLiteral("-cert"), QStringLiteral("resc")));
        QVERIFY(h.waitForShown(prefix + QStringLiteral("-cert-Rescue Diver")));
        QVERIFY(h.click(prefix + QStringLiteral("-cert-Rescue Diver")));
        QCOMPARE(h.text(prefix + QStringLiteral("-cert")), QStringLiteral("Rescue Diver"));
        if (professional) {
            // Here the search goes by the organisation's full name, while the field ends up with
            // its short form, SSI.
            QVERIFY(h.type(prefix + QStringLiteral("-agency"), QStringLiteral("Scuba Schools")));
            QVERIFY(h.waitForShown(prefix + QStringLiteral("-agency-SSI")));
            QVERIFY(h.click(prefix + QStringLiteral("-agency-SSI")));
            QCOMPARE(h.text(prefix + QStringLiteral("-agency")), QStringLiteral("SSI"));
        }

        // Creates the typed person through the api. Awaiting it makes sure that the post has been
        // recorded before the requests are read.
        await(party.prepareWrite(context));
        const QList<FakeRequest> created = f.fake.requests("POST", "/buddies");
        QCOMPARE(created.size(), 1);
        const Json sent = Json::parse(created.first().body.toStdString());
        QCOMPARE(sent.value("name", ""), "Eve");
        QCOMPARE(sent.value("city", ""), "Leiden");
        // The field shows "Netherlands", but the request carries the code of the country that was
        // clicked.
        QCOMPARE(sent.value("country", ""), "NL");
        QCOMPARE(sent.value("certification", ""), "Rescue Diver");
        // A blank organisation travels as null or not at all.
        QCOMPARE(sent.value("professional_agency", Json()).is_null(), !professional);
    }

    // A contact card fills what it has and leaves the rest as typed; a country of two
    // letters becomes that country.
    void aContactCardFillsOnlyWhatItHas() {
        SheetFixture f;
        DiveEditorServices services = f.editorServices();
        ContactCardPerson card;
        // The reader holds a reference to card, so each import returns whatever the test last put
        // there. The card is declared before the sections and outlives them.
        services.readContactCard = [&card]() -> QCoro::Task<std::optional<ContactCardPerson>> {
            co_return card;
        };
        People people(services);
        QmlHarness h(QSize(900, 1600));
        QVERIFY2(h.loadData(kBuddyAndPartyHost, people.hosted()), qPrintable(h.error()));
        // The card belongs to the new person's details.
        QVERIFY(!h.isShown(QStringLiteral("dive-buddy-icard-import")));
        QVERIFY(h.type(QStringLiteral("dive-buddy"), QStringLiteral("Bo")));
        h.press(Qt::Key_Return);
        QVERIFY(h.waitForShown(QStringLiteral("dive-buddy-icard-import")));
        QVERIFY(h.type(QStringLiteral("dive-buddy-email"), QStringLiteral("bo@x.nl")));
        // The first four values are name, e-mail, city and country, and an empty one means that
        // the card lacks it. This card brings only a city and a country, so the typed name and
        // e-mail must stay; "nl" in lower case must still become the Netherlands.
        card =
            ContactCardPerson{QString(), QString(), QStringLiteral("Delft"), QStringLiteral("nl"), QString()};
        QVERIFY(h.click(QStringLiteral("dive-buddy-icard-import")));
        // The import runs asynchronously. The city is a value that only the card can bring, so
        // once it shows, the other fields can be compared.
        QVERIFY(
            h.waitFor([&] { return h.text(QStringLiteral("dive-buddy-city")) == QLatin1String("Delft"); }));
        QCOMPARE(h.text(QStringLiteral("dive-buddy")), QStringLiteral("Bo"));
        QCOMPARE(h.text(QStringLiteral("dive-buddy-name")), QStringLiteral("Bo"));
        QCOMPARE(h.text(QStringLiteral("dive-buddy-email")), QStringLiteral("bo@x.nl"));
        QCOMPARE(h.text(QStringLiteral("dive-buddy-country")), QStringLiteral("Netherlands"));

        QVERIFY(h.type(QStringLiteral("party-instructor"), QStringLiteral("Eve")));
        h.press(Qt::Key_Return);
        QVERIFY(h.waitForShown(QStringLiteral("party-instructor-icard-import")));
        // Now the card has nothing but an e-mail address: the name stays as typed and the country
        // stays blank.
        card = ContactCardPerson{QString(), QStringLiteral("eve@x.nl"), QString(), QString(), QString()};
        QVERIFY(h.click(QStringLiteral("party-instructor-icard-import")));
        QVERIFY(h.waitFor(
            [&] { return h.text(QStringLiteral("party-instructor-email")) == QLatin1String("eve@x.nl"); }));
        QCOMPARE(h.text(QStringLiteral("party-instructor")), QStringLiteral("Eve"));
        QCOMPARE(h.text(QStringLiteral("party-instructor-name")), QStringLiteral("Eve"));
        QCOMPARE(h.text(QStringLiteral("party-instructor-country")), QString());
        // A second card over the first one. The padded name is trimmed and replaces "Eve" in both
        // name fields, the country is filled in, and the e-mail of the earlier card stays because
        // this one has none.
        card = ContactCardPerson{QStringLiteral(" Eve Prins "), QString(), QString(), QStringLiteral("DE"),
                                 QString()};
        QVERIFY(h.click(QStringLiteral("party-instructor-icard-import")));
        QVERIFY(h.waitFor(
            [&] { return h.text(QStringLiteral("party-instructor")) == QLatin1String("Eve Prins"); }));
        QCOMPARE(h.text(QStringLiteral("party-instructor-name")), QStringLiteral("Eve Prins"));
        QCOMPARE(h.text(QStringLiteral("party-instructor-email")), QStringLiteral("eve@x.nl"));
        QCOMPARE(h.text(QStringLiteral("party-instructor-country")), QStringLiteral("Germany"));
    }

    // Beside a blank person field a camera picks a photo; once a name is typed the
    // person's avatar stands there. While the editor saves no photo can be picked.
    void thePersonFieldEndsInACameraOrTheAvatar() {
        SheetFixture f;
        f.fake.route("GET", "/buddies", FakeReply::json(200, R"({"items":[]})"));
        People people(f.editorServices());
        DiveBuddySection &buddy = people.buddy;
        DivePartySection &party = people.party;
        QmlHarness h(QSize(900, 1200));
        QVERIFY2(h.loadData(kBuddyAndPartyHost, people.hosted()), qPrintable(h.error()));
        // The main buddy and a party slot belong to different sections, so both are taken through
        // the same change from camera to avatar. Their photo buttons also have different texts,
        // hence the choice of copy key in the loop.
        for (const QString &prefix : {QStringLiteral("dive-buddy"), QStringLiteral("party-divemaster")}) {
            QVERIFY2(h.isShown(prefix + QStringLiteral("-photo")), qPrintable(prefix));
            QVERIFY(!h.isShown(prefix + QStringLiteral("-avatar")));
            QVERIFY(h.type(prefix, QStringLiteral("Mo")));
            QVERIFY(h.waitForShown(prefix + QStringLiteral("-avatar")));
            QVERIFY(!h.isShown(prefix + QStringLiteral("-photo")));
            QCOMPARE(h.text(prefix + QStringLiteral("-photo-pick")),
                     UiCopy::t(prefix == QLatin1String("dive-buddy") ? "buddyPhoto" : "partyPhoto"));
            QVERIFY(h.property(prefix + QStringLiteral("-photo-pick"), "enabled").toBool());
        }
        // The letter has no key of its own in these tests; it is found by its object name inside
        // the avatar. For "Mo" it is M.
        QQuickItem *initial = h.find(QStringLiteral("dive-buddy-avatar"))
                                  ->findChild<QQuickItem *>(QStringLiteral("person-avatar-initial"));
        QVERIFY(initial);
        QCOMPARE(initial->property("text").toString(), QStringLiteral("M"));

        // Each section has its own saving flag, so locking one of them would leave the other's
        // buttons enabled.
        buddy.setSaving(true);
        party.setSaving(true);
        h.settle();
        QVERIFY(!h.property(QStringLiteral("dive-buddy-photo-pick"), "enabled").toBool());
        QVERIFY(!h.property(QStringLiteral("party-divemaster-photo-pick"), "enabled").toBool());
        // The instructor's field is still blank, so it shows the camera and not the avatar. The
        // lock has to hold for that button too.
        QVERIFY(!h.property(QStringLiteral("party-instructor-photo"), "enabled").toBool());
    }

    // A chosen person's avatar shows beside the field: the small picture, else the larger
    // one; a person without an avatar asks for no picture at all.
    void aChosenPersonShowsTheirAvatar() {
        SheetFixture f;
        f.fake.route("GET", "/buddies", FakeReply::json(200, R"({"items":[
            {"id":"b1","name":"Bo","avatar_media_id":"m1"},
            {"id":"b2","name":"Dan","avatar_media_id":"m2"},
            {"id":"b3","name":"Eve"}]})"));
        // One route serves all pictures; the path tells the person and the variant tells the size.
        // Bo's small picture arrives at once, while Dan's is answered with 404, so his photo can
        // only show if a larger one is asked for next.
        f.fake.route("GET", "/media/{id}/content", [](const FakeRequest &request) {
            const QString variant = request.query.queryItemValue(QStringLiteral("variant"));
            // The second person's small picture is missing.
            if (request.path.contains(QLatin1String("/m2/")) && variant == QLatin1String("thumb"))
                return FakeReply::json(404, "{}");
            return FakeReply::text(200, pngBytes(16, 16), "image/png");
        });
        People people(f.editorServices());
        DivePartySection &party = people.party;
        QmlHarness h(QSize(900, 1200));
        QVERIFY2(h.loadData(kBuddyAndPartyHost, people.hosted()), qPrintable(h.error()));
        // Answers false as long as the avatar or its photo does not exist, so it can be polled
        // while the picture is still loading.
        const auto photoShown = [&](const QString &key) {
            QQuickItem *avatar = h.find(key);
            auto *photo =
                avatar ? avatar->findChild<QQuickItem *>(QStringLiteral("person-avatar-photo")) : nullptr;
            return photo && photo->isVisible();
        };
        QVERIFY(h.type(QStringLiteral("dive-buddy"), QStringLiteral("Bo")));
        f.platform.clock.advanceMs(220);
        QVERIFY(h.waitForShown(QStringLiteral("dive-buddy-hit-b1")));
        // The typed text already equals Bo's name, but a photo may only appear once he has really
        // been chosen.
        QVERIFY(!photoShown(QStringLiteral("dive-buddy-avatar")));
        QVERIFY(h.click(QStringLiteral("dive-buddy-hit-b1")));
        QVERIFY(h.waitFor([&] { return photoShown(QStringLiteral("dive-buddy-avatar")); }));

        // The clock is not moved for the party: its suggestions come from the people that the
        // first search has already loaded, as the single request counted below confirms.
        QVERIFY(h.type(QStringLiteral("party-divemaster"), QStringLiteral("Da")));
        QVERIFY(h.waitForShown(QStringLiteral("party-divemaster-hit-b2")));
        QVERIFY(h.click(QStringLiteral("party-divemaster-hit-b2")));
        QVERIFY(h.waitFor([&] { return photoShown(QStringLiteral("party-divemaster-avatar")); }));

        QVERIFY(h.type(QStringLiteral("party-instructor"), QStringLiteral("Ev")));
        QVERIFY(h.waitForShown(QStringLiteral("party-instructor-hit-b3")));
        QVERIFY(h.click(QStringLiteral("party-instructor-hit-b3")));
        // There is no picture to wait for here, so the chosen id is the sign that the click has
        // been handled. Slot 2 is the instructor.
        QVERIFY(h.waitFor([&] { return party.partySlots().at(2)->buddyId == QStringLiteral("b3"); }));
        // Gives a photo that should not be there the time to appear; checked at once, its absence
        // would mean little.
        h.settle();
        QVERIFY(!photoShown(QStringLiteral("party-instructor-avatar")));
        // The cards were listed once, by the search; the card without an avatar asked for none.
        QCOMPARE(f.fake.count("GET", "/buddies"), 1);
        // Other paths pass freely, but a media request must be for m1 or m2. A request made for
        // Eve, for instance with an empty id in the path, would fail here.
        for (const FakeRequest &request : f.fake.requests())
            QVERIFY2(!request.path.startsWith(QLatin1String("/media/")) ||
                         request.path.contains(QLatin1String("/m1/")) ||
                         request.path.contains(QLatin1String("/m2/")),
                     qPrintable(request.path));
    }

    // Draws four views, each wide and narrow and in light and dark, which makes 16 pictures. It
    // checks that the views load, not how they look, so without a folder to save in it is skipped.
    void screenshots() {
        if (qEnvironmentVariable("PELARVINDE_SHOTS").isEmpty()) QSKIP("only with PELARVINDE_SHOTS");
        struct Variant {
            QSize size;
            bool dark;
            QString suffix;
        };
        const QList<Variant> variants{{QSize(1100, 1000), false, "wide-light"},
                                      {QSize(1100, 1000), true, "wide-dark"},
                                      {QSize(420, 900), false, "narrow-light"},
                                      {QSize(420, 900), true, "narrow-dark"}};
        // All variants share this fixture. The sections are rebuilt for each one, inside a scope
        // of their own, so nothing typed for one picture shows up in the next.
        SheetFixture f;
        f.session.diveValidation = true;
        f.fake.route("GET", "/sites", FakeReply::json(200, R"({"items":[]})"));
        f.fake.route(
            "GET", "/meteo/geocode",
            FakeReply::json(
                200,
                R"({"items":[{"label":"Blue Hole, Dahab","latitude":28.57,"longitude":34.54,"country_code":"EG"}]})"));
        for (const Variant &variant : variants) {
            {
                DivePlaceSection place(f.editorServices());
                place.onSiteText(QStringLiteral("Blue Hole"));
                place.confirmNewSite();
                // Confirming the new site leads to a geocoding search that runs on the fixture's
                // clock. Hit 0 exists only after the answer, so geocodeDone is awaited before it
                // is chosen.
                f.platform.clock.advanceMs(280);
                QTRY_VERIFY(place.geocodeDone());
                place.chooseGeoHit(0);
                QmlHarness h(variant.size, variant.dark);
                QVERIFY(h.loadData(peopleHost("DivePlacePanel", "place"),
                                   {{"section", QVariant::fromValue(&place)}}));
                h.settle();
                savePeopleShot(h, QStringLiteral("place-") + variant.suffix);
            }
            {
                People people(f.editorServices());
                people.buddy.onBuddyText(QStringLiteral("Bo"));
                people.buddy.confirmNewBuddy();
                people.party.onSlotText(1, QStringLiteral("Eve"));
                people.party.createSlotPerson(1);
                QmlHarness h(variant.size, variant.dark);
                // The same two panels as in the shared host, but on the theme's background and
                // inside a Flickable. Two new people can be taller than a window of 900, and the
                // content height is that of the column plus 16 above and 16 below.
                const QByteArray qml =
                    "import QtQuick\nimport QtQuick.Layouts\nimport Pelarvinde\nRectangle {\n"
                    "  color: AppTheme.colors.background\n  property var b\n  property var p\n  property var "
                    "s\n"
                    "  Flickable { anchors.fill: parent; contentHeight: col.implicitHeight + 32\n"
                    "  ColumnLayout { id: col; x: 16; y: 16; width: parent.width - 32\n"
                    "    DiveBuddyPanel { Layout.fillWidth: true; buddy: b; signing: s }\n"
                    "    DivePartyPanel { Layout.fillWidth: true; party: p; signing: s }\n  } }\n}\n";
                QVERIFY2(h.loadData(qml, people.hosted()), qPrintable(h.error()));
                h.settle();
                savePeopleShot(h, QStringLiteral("people-") + variant.suffix);
            }
            {
                // Three people for three states: Bo has an invite without a status, Dan has none
                // and Eve has declined hers.
                AdoptInviteDialogState dialog(
                    {{"b1", "Bo"}, {"b2", "Dan"}, {"b3", "Eve"}},
                    {DiveAdoptInvite::fromJson(Json::parse(R"({"id":"a1","buddy_id":"b1"})")),
                     DiveAdoptInvite::fromJson(
                         Json::parse(R"({"id":"a2","buddy_id":"b3","status":"declined"})"))},
                    {});
                QmlHarness h(variant.size, variant.dark);
                QVERIFY2(h.load(QStringLiteral("AdoptInviteDialog"),
                                {{"inviteState", QVariant::fromValue(&dialog)}}),
                         qPrintable(h.error()));
                h.settle();
                savePeopleShot(h, QStringLiteral("adopt-") + variant.suffix);
            }
            {
                // This sheet needs no section behind it; the person's name is handed over as a
                // plain property.
                QmlHarness h(variant.size, variant.dark);
                QVERIFY2(h.load(QStringLiteral("AfterSaveSignSheet"),
                                {{"personName", QStringLiteral("Bo de Vries")}}),
                         qPrintable(h.error()));
                h.settle();
                savePeopleShot(h, QStringLiteral("sign-") + variant.suffix);
            }
        }
    }
};

PELARVINDE_TEST(PlacePeopleViewsTest)
#include "tst_placepeopleviews.moc"
