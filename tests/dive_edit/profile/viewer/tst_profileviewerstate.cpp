/*
 * Checks DiveProfileViewerState against a fake service: what its load asks for, what it takes
 * over, and which values it derives for a picked moment. The loading tests register routes, fill
 * the options, build the state and wait for load(); the others hand profiles in through the
 * options and never load. From there the tests change the state through its setters and read back
 * labels, legend, sample cards and tissue values. Each test builds its own fixture, which supplies
 * the service and the session, so request counts belong to that test alone.
 */
#include "features/dive_edit/profile/viewer/profileviewerstate.h"
#include "l10n/uicopy.h"
#include "localescope.h"
#include "sheetfixture.h"
#include "testregistry.h"

#include <QSignalSpy>
#include <QTest>

using testing::FakeReply;
using testing::SheetFixture;

namespace {

// Samples lie one minute apart, with depth rising by 1 and pressure falling by 12.5 per step. The
// default six points run from 0 s, depth 5 and 200 bar to 300 s, depth 10 and 137.5 bar. The label
// stays unset unless given, which is how tests reach the fallback names.
DiveProfile viewerProfile(std::optional<QString> label = std::nullopt, int points = 6) {
    DiveProfile p;
    p.diveId = QStringLiteral("d1");
    p.label = label;
    for (int i = 0; i < points; ++i)
        p.points << DiveProfilePoint{qint64(i * 60), 5.0 + i, 24.5, 200.0 - i * 12.5};
    return p;
}

// The first point has only time and depth, so the load must accept samples without temperature and
// pressure. The load test expects the label as its single segment label.
const QByteArray kStoredProfiles = "[{\"dive_id\":\"d1\",\"label\":\"Perdix\",\"points\":[{\"t\":0,\"d\":0},{"
                                   "\"t\":60,\"d\":12.5,\"c\":21.0,\"p\":187.5}]}]";

QString viewerCellValue(const QVariantMap &card, const QString &key) {
    for (const QVariant &cell : card.value(QStringLiteral("cells")).toList())
        if (cell.toMap().value(QStringLiteral("key")).toString() == key)
            return cell.toMap().value(QStringLiteral("value")).toString();
    return QStringLiteral("<none>");
}

} // namespace

class ProfileViewerStateTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this before each test function and data row. With the C locale as default,
    // numbers formatted through it use a decimal point on any machine, as in "187.5 bar".
    void init() { QLocale::setDefault(QLocale::c()); }

    // What the load asks of the service and what it takes over.
    void loadTakesOverTheStoredDive_data() {
        // The first three columns are input, the others the state expected after the load. Rows
        // must stream their values in exactly this order.
        QTest::addColumn<bool>("callerProfessional");
        QTest::addColumn<bool>("callerModel");
        QTest::addColumn<QByteArray>("dive");
        QTest::addColumn<bool>("diveFetched");
        QTest::addColumn<bool>("professional");
        QTest::addColumn<QString>("model");
        QTest::addColumn<double>("o2");
        // The cylinder at position 1 comes second in the list. Expecting 0.32 therefore shows that
        // the position decides; taking the first entry would give 0.5.
        QTest::newRow("stored professional level shows the tissue switch")
            << false << false
            << QByteArray("{\"id\":\"d1\",\"started_at\":\"2026-01-01T09:00:00Z\",\"log_level\":"
                          "\"professional\",\"tissue_model\":\"ZH-L16B\","
                          "\"cylinders\":[{\"position\":2,\"gasmix\":{\"o2\":0.5}},{\"position\":1,"
                          "\"gasmix\":{\"o2\":0.32}}]}")
            << true << true << QStringLiteral("ZH-L16B") << 0.32;
        // The stored dive says basic, yet professional is expected: with level and model both
        // given by the caller, the dive is not requested and the caller's 0.28 stands.
        QTest::newRow("the editor's level, model and gas: the dive is not fetched")
            << true << true
            << QByteArray("{\"id\":\"d1\",\"started_at\":\"2026-01-01T09:00:00Z\",\"log_level\":\"basic\"}")
            << false << true << QStringLiteral("ZH-L16A") << 0.28;
        // A dive that was fetched but has no cylinders overrides the caller's 0.28 with 0.21.
        // Compare the next row, where the fetch fails and 0.28 survives.
        QTest::newRow("a basic dive without cylinders breathes air")
            << false << false
            << QByteArray("{\"id\":\"d1\",\"started_at\":\"2026-01-01T09:00:00Z\",\"log_level\":\"basic\"}")
            << true << false << QStringLiteral("ZH-L16C") << 0.21;
        // The empty dive makes the test route answer 500. The request still counts as sent, so
        // diveFetched is true although nothing could be read from it.
        QTest::newRow("a failed dive fetch keeps what was given")
            << false << false << QByteArray() << true << false << QStringLiteral("ZH-L16C") << 0.28;
    }
    void loadTakesOverTheStoredDive() {
        QFETCH(bool, callerProfessional);
        QFETCH(bool, callerModel);
        QFETCH(QByteArray, dive);
        QFETCH(bool, diveFetched);
        QFETCH(bool, professional);
        QFETCH(QString, model);
        QFETCH(double, o2);
        SheetFixture f;
        f.fake.route("GET", "/dives/d1/profiles", FakeReply::json(200, kStoredProfiles));
        f.fake.route("GET", "/dives/d1",
                     dive.isEmpty() ? FakeReply::json(500, "{}") : FakeReply::json(200, dive));
        DiveProfileViewerState::Options options;
        options.diveId = QStringLiteral("d1");
        options.professional = callerProfessional;
        // Left unset in the other rows, so the ZH-L16C expected there is the state's own default
        // unless the dive names a model.
        if (callerModel) options.tissueModel = QStringLiteral("ZH-L16A");
        options.o2Fraction = 0.28;
        DiveProfileViewerState state(f.api.get(), f.session, options);
        // No profiles were handed in, so the state reports loading from construction on, before
        // load() is called.
        QVERIFY(state.loading());
        QVERIFY(!state.showTissue());
        testing::await(state.load());
        QVERIFY(!state.loading());
        QCOMPARE(f.fake.count("GET", "/dives/d1") == 1, diveFetched);
        QCOMPARE(state.professional(), professional);
        QCOMPARE(state.tissueSwitchShown(), professional);
        QCOMPARE(state.tissueModel(), model);
        QCOMPARE(state.o2Fraction(), o2);
        QCOMPARE(state.profileCount(), 1);
        QCOMPARE(state.segmentLabels(), QStringList{QStringLiteral("Perdix")});
    }

    // An empty answer or an unreachable service keeps the caller's profiles; without an
    // id nothing is asked at all.
    void givenProfilesStay_data() {
        QTest::addColumn<int>("mode"); // 0 empty answer, 1 unreachable, 2 no dive id
        QTest::newRow("empty answer") << 0;
        QTest::newRow("unreachable") << 1;
        QTest::newRow("not stored yet") << 2;
    }
    void givenProfilesStay() {
        QFETCH(int, mode);
        SheetFixture f;
        f.fake.route("GET", "/dives/d1/profiles", FakeReply::json(200, "[]"));
        f.fake.route("GET", "/dives/d1", FakeReply::json(200, "{\"id\":\"d1\"}"));
        // Makes the whole service unreachable, so the routes registered above no longer matter in
        // this mode.
        if (mode == 1) f.fake.setReachable(false);
        DiveProfileViewerState::Options options;
        if (mode != 2) options.diveId = QStringLiteral("d1");
        // Both profiles lack a label, so the segments fall back to numbered names counting from 1.
        options.profiles = {viewerProfile(), viewerProfile()};
        DiveProfileViewerState state(f.api.get(), f.session, options);
        QVERIFY(!state.loading()); // profiles were given
        testing::await(state.load());
        QVERIFY(!state.loading());
        QCOMPARE(state.profiles(), options.profiles);
        QCOMPARE(state.segmentLabels(),
                 (QStringList{QStringLiteral("Computer 1"), QStringLiteral("Computer 2")}));
        // Without a dive id there is no path to ask for, so load() must finish without sending a
        // single request.
        if (mode == 2) QCOMPARE(f.fake.requests().size(), 0);
    }

    // Compare switches the tissue overlay off and hides its switch; choosing a profile
    // turns compare off and leaves the overlay off.
    void compareAndTissueSwitch() {
        SheetFixture f;
        DiveProfileViewerState::Options options;
        options.profiles = {viewerProfile(QStringLiteral("A")), viewerProfile(QStringLiteral("B"))};
        // The tissue switch is offered only at the professional level, so without this the checks
        // on it after leaving compare would fail.
        options.professional = true;
        DiveProfileViewerState state(f.api.get(), f.session, options);
        state.setShowTissue(true);
        QVERIFY(state.tissueLoad());
        QVERIFY(state.legend().endsWith(l10n::t("profileLegendTissue")));
        // Compare resets the overlay setting itself instead of just masking it. That is why
        // showTissue() is still false once selectProfile(1) has ended compare, while the switch
        // comes back.
        state.toggleCompare();
        QVERIFY(state.compare());
        QVERIFY(!state.showTissue());
        QVERIFY(!state.tissueSwitchShown());
        QVERIFY(!state.tissueLoad());
        state.selectProfile(1);
        QVERIFY(!state.compare());
        QCOMPARE(state.selectedIndex(), 1);
        QVERIFY(!state.showTissue());
        QVERIFY(state.tissueSwitchShown());
    }

    // The series is worked out once per profile, model, gas and point count.
    void tissueSeriesIsCached() {
        SheetFixture f;
        DiveProfileViewerState::Options options;
        options.profiles = {viewerProfile(QStringLiteral("A"), 40), viewerProfile(QStringLiteral("B"), 30)};
        options.professional = true;
        DiveProfileViewerState state(f.api.get(), f.session, options);
        state.setShowTissue(true);
        // Picks a moment inside both profiles: 40 points end at 2340 s and 30 points at 1740 s.
        state.pick(120);
        // Ten reads through two different methods must share one computation, so both have to go
        // through the same cache.
        for (int i = 0; i < 5; ++i) {
            (void)state.tissueValue();
            (void)state.sampleCards();
        }
        QCOMPARE(state.tissueComputations(), 1);
        state.selectProfile(1);
        // Set again so that the overlay is certainly on for the second profile. Its new series
        // raises the count from 1 to 2, and the repeated read adds nothing.
        state.setShowTissue(true);
        (void)state.tissueValue();
        (void)state.tissueValue();
        QCOMPARE(state.tissueComputations(), 2);
    }

    // The sample card's cells for the moment pointed at.
    void sampleCardValues() {
        SheetFixture f;
        DiveProfile p;
        p.points << DiveProfilePoint{0, 0, std::nullopt, 200.0} << DiveProfilePoint{60, 12.5, 21.0, 187.5};
        // The blank label makes the first event show its kind, gaschange, while the second shows
        // its label Turtle in place of its kind. The list is not in time order, and the cell keeps
        // the list's order.
        p.events << DiveProfileEvent{60, QStringLiteral("gaschange"), QStringLiteral("  ")}
                 << DiveProfileEvent{58, QStringLiteral("bookmark"), QStringLiteral("Turtle")};
        DiveProfileViewerState::Options options;
        options.profiles = {p};
        DiveProfileViewerState state(f.api.get(), f.session, options);
        QVERIFY(state.sampleCards().isEmpty()); // no selection: the hint shows instead
        state.pick(0);
        QVariantMap card = state.sampleCards().value(0).toMap();
        // With a single profile shown there is nothing to tell apart, so the heading is empty.
        QCOMPARE(card.value(QStringLiteral("heading")).toString(), QString());
        QCOMPARE(viewerCellValue(card, QStringLiteral("dive-profile-sample-pressure")),
                 QStringLiteral("200 bar"));
        // The first point has no temperature, so the cell is left out altogether instead of being
        // shown empty.
        QCOMPARE(viewerCellValue(card, QStringLiteral("dive-profile-sample-temp")), QStringLiteral("<none>"));
        QCOMPARE(viewerCellValue(card, QStringLiteral("dive-profile-sample-time")), QStringLiteral("0:00"));
        // 55 s lies between the samples at 0 and 60 and takes the values of the nearer one, 60.
        // The events at 58 and 60 both appear in the card for this moment.
        state.pick(55);
        card = state.sampleCards().value(0).toMap();
        QCOMPARE(viewerCellValue(card, QStringLiteral("dive-profile-sample-pressure")),
                 QStringLiteral("187.5 bar"));
        QCOMPARE(viewerCellValue(card, QStringLiteral("dive-profile-sample-event")),
                 QStringLiteral("gaschange · Turtle"));
        QCOMPARE(viewerCellValue(card, QStringLiteral("dive-profile-sample-tissue")),
                 QStringLiteral("<none>"));
    }

    // Four profiles go in and three cards come out, so D is dropped. The unlabelled second card
    // gets the general computerProfile text, not the numbered name the segments use.
    void compareShowsUpToThreeCardsWithHeadings() {
        SheetFixture f;
        DiveProfileViewerState::Options options;
        options.profiles = {viewerProfile(QStringLiteral("A")), viewerProfile(),
                            viewerProfile(QStringLiteral("C")), viewerProfile(QStringLiteral("D"))};
        DiveProfileViewerState state(f.api.get(), f.session, options);
        state.toggleCompare();
        state.pick(60);
        const QVariantList cards = state.sampleCards();
        QCOMPARE(cards.size(), 3);
        QStringList headings;
        for (const auto &c : cards)
            headings << c.toMap().value(QStringLiteral("heading")).toString();
        QCOMPARE(headings,
                 (QStringList{QStringLiteral("A"), l10n::t("computerProfile"), QStringLiteral("C")}));
    }
};

PELARVINDE_TEST(ProfileViewerStateTest)
#include "tst_profileviewerstate.moc"
