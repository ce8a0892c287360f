// The rules of a story card: the labels and the caption, the thinned depth profile, the
// file name, the caption's hashtags and link, the buddies, and the satellite still's request.
#include "fakeservice.h"
#include "taskwait.h"
#include "testregistry.h"

#include "api/records/divedetail.h"
#include "features/story/storycardview.h"
#include "features/story/storysatellite.h"
#include "widgets/map/tileservices.h"

#include <QTest>
#include <cmath>
#include <QUrlQuery>

using testing::FakeReply;
using testing::FakeService;

namespace {

// The common starting card: a test takes its own copy and changes the fields it is about. The
// expected texts in several tests are built from these values, so a new title, depth or date here
// must be carried into them.
StoryCardView blueHole() {
    StoryCardView view;
    view.diveId = QStringLiteral("d1");
    view.number = 7;
    view.title = QStringLiteral("Blue Hole");
    view.maxDepthM = 31.5;
    view.durationS = 42 * 60;
    // At noon by the local clock: the card says the day the diver lived it, in any zone.
    view.startedAt = Instant::fromDateTime(QDateTime(QDate(2024, 3, 12), QTime(12, 0)));
    view.locale = QStringLiteral("en");
    return view;
}

// Samples lie ten seconds apart on half a sine wave that starts at the surface. With 500 samples
// the peak of 20 m falls at i = 250, well away from both ends, so keeping the ends does not by
// itself keep the deepest. The last sample is not quite back at zero, because i / count stops
// short of 1.
QList<StoryDepthPoint> profileOf(int count) {
    QList<StoryDepthPoint> out;
    for (int i = 0; i < count; ++i) out << StoryDepthPoint{qint64(i) * 10, 20.0 * std::sin(double(i) / count * M_PI)};
    return out;
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data fills the rows for the slot
// of the same name without that ending. Q_OBJECT stands in a .cpp here, which is why the .moc file
// is included at the end.
class StoryCardRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theCaptionOfTheExample() {
        QCOMPARE(buildStoryCaption(blueHole()), QStringLiteral("#007 Blue Hole, 31.5 m / 42 min · Mar 12, 2024"));
        // Parts without a value must take their separators with them: no comma after the title and
        // no slash remain once number, depth and duration are gone.
        StoryCardView bare = blueHole();
        bare.number.reset();
        bare.maxDepthM.reset();
        bare.durationS = 0;
        QCOMPARE(buildStoryCaption(bare), QStringLiteral("Blue Hole · Mar 12, 2024"));
    }

    // One table serves three label functions, so the value is a double for seconds and dive
    // numbers too; labels() casts it back and picks the function by the first column.
    void labels_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("shown");
        // Depth is rounded to one decimal before a trailing zero is dropped: 18.04 becomes 18.0
        // and shows as 18, while 18.96 becomes 19.0 and shows as 19.
        QTest::newRow("18.04 m") << "depth" << 18.04 << "18 m";
        QTest::newRow("18.4 m") << "depth" << 18.4 << "18.4 m";
        QTest::newRow("17.96 m") << "depth" << 17.96 << "18 m";
        QTest::newRow("18.96 m") << "depth" << 18.96 << "19 m";
        // A negative value tells labels() to clear the depth, which must show as a dash instead of
        // an empty label.
        QTest::newRow("no depth") << "depth" << -1.0 << "\u2014";
        // Minutes round to the nearest, halves upward: 89 / 60 is 1.48 and gives 1, 90 / 60 is 1.5
        // and gives 2. A dive of 29 s still has a label, "0 min", unlike one of 0 s.
        QTest::newRow("89 s") << "duration" << 89.0 << "1 min";
        QTest::newRow("90 s") << "duration" << 90.0 << "2 min";
        QTest::newRow("29 s") << "duration" << 29.0 << "0 min";
        QTest::newRow("0 s") << "duration" << 0.0 << "";
        QTest::newRow("number 7") << "number" << 7.0 << "#007";
        QTest::newRow("number 1234") << "number" << 1234.0 << "#1234";
    }
    void labels() {
        QFETCH(QString, what);
        QFETCH(double, value);
        QFETCH(QString, shown);
        StoryCardView view = blueHole();
        if (what == QLatin1String("depth")) {
            view.maxDepthM = value < 0 ? std::nullopt : std::optional<double>(value);
            QCOMPARE(storyDepthLabel(view), shown);
        } else if (what == QLatin1String("duration")) {
            // A missing label is turned into empty text so that the 0 s row can be compared as a
            // string.
            QCOMPARE(storyDurationLabel(qint64(value), true).value_or(QString()), shown);
        } else {
            QCOMPARE(storyNumberLabel(qint64(value)), shown);
        }
    }

    void theSealAndTheMaximumFollowTheCardsLanguage() {
        StoryCardView view = blueHole();
        // A locale with a region must still find its language, so "es-ES" gives the Spanish word.
        // For "pt" the expected text is the Dutch word.
        view.locale = QStringLiteral("es-ES");
        QCOMPARE(storySealLabel(view), QStringLiteral("Confirmado"));
        view.locale = QStringLiteral("pt");
        QCOMPARE(storySealLabel(view), QStringLiteral("Bevestigd"));
        view.locale = QStringLiteral("de");
        // The words follow the language but the number does not: German keeps the decimal point in
        // 31.5.
        QCOMPARE(storyMaxDepthLabel(view), QStringLiteral("Max. Tiefe 31.5 m"));
        // Once the card has no maximum of its own, the second argument supplies the depth, and it
        // goes through the same rounding.
        view.maxDepthM.reset();
        QCOMPARE(storyMaxDepthLabel(view, 18.04), QStringLiteral("Max. Tiefe 18 m"));
    }

    // A usable profile needs two samples, one of them below the surface.
    void aDepthProfileNeedsTwoSamplesAndDepth() {
        StoryCardView view = blueHole();
        // The three cases split the rule: one deep sample fails on the count, two surface samples
        // fail on the depth, and the third list meets both conditions.
        view.depthSamples = {{0, 5}};
        QVERIFY(!view.hasDepthProfile());
        view.depthSamples = {{0, 0}, {60, 0}};
        QVERIFY(!view.hasDepthProfile());
        view.depthSamples = {{0, 0}, {60, 3}};
        QVERIFY(view.hasDepthProfile());
    }

    void theProfileIsThinnedKeepingTheEndsAndTheDeepest() {
        // The default limit lies at 120 points: a list of 100 comes back untouched, one of 500 is
        // cut to exactly 120.
        const QList<StoryDepthPoint> hundred = profileOf(100);
        QCOMPARE(storyDepthSparkPoints(hundred), hundred);
        const QList<StoryDepthPoint> long500 = profileOf(500);
        const QList<StoryDepthPoint> thinned = storyDepthSparkPoints(long500);
        QCOMPARE(thinned.size(), 120);
        QCOMPARE(thinned.first(), long500.first());
        QCOMPARE(thinned.last(), long500.last());
        // The deepest sample of the whole profile survives.
        const auto deepest = std::max_element(long500.cbegin(), long500.cend(),
                                              [](const StoryDepthPoint &a, const StoryDepthPoint &b) { return a.depthM < b.depthM; });
        // An exact match on doubles works because thinning must pick existing samples; averaging
        // neighbours would break this check.
        QVERIFY(thinned.contains(*deepest));
        QVERIFY(std::is_sorted(thinned.cbegin(), thinned.cend(),
                               [](const StoryDepthPoint &a, const StoryDepthPoint &b) { return a.t < b.t; }));
        // Out of order in, in order out; two or fewer points keep everything.
        const QList<StoryDepthPoint> shuffled{{30, 2}, {0, 0}, {10, 5}, {20, 4}};
        const QList<StoryDepthPoint> sorted{{0, 0}, {10, 5}, {20, 4}, {30, 2}};
        QCOMPARE(storyDepthSparkPoints(shuffled, 2), sorted);
        // With room for three, the ends at 0 s and 30 s take two places and the deepest sample, 5
        // m at 10 s, takes the third, so the one at 20 s goes.
        QCOMPARE(storyDepthSparkPoints(shuffled, 3), (QList<StoryDepthPoint>{{0, 0}, {10, 5}, {30, 2}}));
    }

    void theScaleClampsToTheChart() {
        // The arguments are depth, deepest value of the scale and chart height. 10 of 20 lands
        // halfway at 50, 30 of 20 would be 150 and is held at 100, and a negative depth stays at
        // 0. A scale of zero gives 0 instead of a division by zero.
        QCOMPARE(storyDepthY(10, 20, 100), 50.0);
        QCOMPARE(storyDepthY(30, 20, 100), 100.0);
        QCOMPARE(storyDepthY(-3, 20, 100), 0.0);
        QCOMPARE(storyDepthY(10, 0, 100), 0.0);
    }

    // Aspect and kind are plain integers that fileNames() casts to the enums, so these rows depend
    // on the enumerators' numbers: aspects 0, 1 and 2 end in 4x5, 9x16 and 16x9, and kind 1 adds
    // "profile". Reordering the enums breaks the rows.
    void fileNames_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("aspect");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("name");
        QTest::newRow("profile 9:16") << "Blue Hole" << 1 << 1 << "blue-hole-profile-9x16";
        QTest::newRow("story 4:5") << "  Blue Hole " << 0 << 0 << "blue-hole-4x5";
        // A title that leaves no usable character gets a fixed name, and kind and aspect are still
        // added to it.
        QTest::newRow("punctuation only") << "?!" << 2 << 1 << "pelarvinde-story-profile-16x9";
        // The accented first letter is dropped, not turned into a plain i, and leaves no hyphen at
        // the front.
        QTest::newRow("no transliteration") << "Île Verte" << 0 << 0 << "le-verte-4x5";
        // The space and the mark together become one hyphen that stays at the end; the hyphen
        // before the aspect then makes two.
        QTest::newRow("trailing mark") << "Blue Hole !" << 1 << 0 << "blue-hole--9x16";
    }
    void fileNames() {
        QFETCH(QString, title);
        QFETCH(int, aspect);
        QFETCH(int, kind);
        QFETCH(QString, name);
        StoryCardView view = blueHole();
        view.title = title;
        QCOMPARE(storyCardFilename(view, StoryCardAspect(aspect), StoryCardKind(kind)), name);
    }

    void hashtagsAddAndCut() {
        // A blank caption becomes the bare tag without a leading space, and trailing spaces shrink
        // to the single one before the tag.
        QCOMPARE(storyCaptionWithTag(QStringLiteral("   "), QStringLiteral("#divelog")), QStringLiteral("#divelog"));
        QCOMPARE(storyCaptionWithTag(QStringLiteral("Reef  "), QStringLiteral("#divelog")), QStringLiteral("Reef #divelog"));
        // A longer word that begins with the tag counts as holding it...
        QCOMPARE(storyCaptionWithTag(QStringLiteral("Reef #divelogger"), QStringLiteral("#divelog")),
                 QStringLiteral("Reef #divelogger"));
        // ...and removing the tag cuts it out of that word as well.
        QCOMPARE(storyCaptionWithoutTag(QStringLiteral("Reef #divelogger"), QStringLiteral("#divelog")),
                 QStringLiteral("Reef ger"));
        // Removal also tidies the text around the tag: runs of spaces become one and the outer
        // spaces go.
        QCOMPARE(storyCaptionWithoutTag(QStringLiteral(" Reef  and  #divelog sea "), QStringLiteral("#divelog")),
                 QStringLiteral("Reef and sea"));
    }

    void theLinkJoinsAndLeavesTheCaption() {
        const QString url = QStringLiteral("http://127.0.0.1/story/abc");
        const QString on = storyCaptionWithLink(QStringLiteral("Short  "), url);
        QCOMPARE(on, QStringLiteral("Short\n") + url);
        // Adding the link twice must change nothing, so a caption that already holds it comes back
        // as it was.
        QCOMPARE(storyCaptionWithLink(on, url), on);
        QCOMPARE(storyCaptionWithLink(QString(), url), url);
        QCOMPARE(storyCaptionWithoutLink(on, url), QStringLiteral("Short"));
        // When the link stood between two lines, the breaks around it collapse to one, so no blank
        // line is left in its place.
        QCOMPARE(storyCaptionWithoutLink(QStringLiteral("A\n") + url + QStringLiteral("\n\nB"), url), QStringLiteral("A\nB"));
    }

    void buddiesOnceEachAsFirstWritten() {
        // Names are compared trimmed and without regard to case, and buddyNames is read before the
        // party, so "Lotte" keeps its first spelling against "lotte" and "LOTTE". The blank name
        // and the divemaster are left out.
        DiveDetail dive;
        dive.buddyNames = {QStringLiteral("Lotte"), QStringLiteral("  ")};
        PartyMember buddy;
        buddy.name = QStringLiteral("  lotte ");
        PartyMember loud;
        loud.name = QStringLiteral("LOTTE");
        PartyMember guide;
        guide.role = QStringLiteral("divemaster");
        guide.name = QStringLiteral("Sem");
        PartyMember other;
        other.name = QStringLiteral("Noor");
        dive.party = {buddy, loud, guide, other};
        QCOMPARE(storyBuddyNames(dive), (QStringList{QStringLiteral("Lotte"), QStringLiteral("Noor")}));
    }

    void theSatelliteRequest_data() {
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<QString>("bbox");
        QTest::addColumn<QString>("size");
        // The box reads west, south, east, north. It reaches 0.012 degrees north and south, and
        // 0.012 / cos(latitude) east and west: at 52.1 that is about 0.0195, so 4.3 gives 4.2805
        // to 4.3195. The digits are compared as text, so a change in number formatting shows up
        // here as well.
        QTest::newRow("52.1, 4.3") << 52.1 << 4.3 << 720 << 900
                                   << "4.280465099927416,52.088,4.319534900072584,52.112" << "720,900";
        // The sides are clamped separately: a width of 100 is raised to 256 and a height of 3000
        // is lowered to 2048.
        QTest::newRow("the equator") << 0.0 << 0.0 << 100 << 3000 << "-0.012,-0.012,0.012,0.012" << "256,2048";
        // The widening towards the poles is bounded. At 85 degrees the cosine is about 0.087 and
        // would give 0.138, but the expected half-width is 0.06, five times 0.012. Width has the
        // lower ceiling, 1280.
        QTest::newRow("near the pole") << 85.0 << 10.0 << 2000 << 1000 << "9.94,84.988,10.06,85.012" << "1280,1000";
    }
    void theSatelliteRequest() {
        QFETCH(double, lat);
        QFETCH(double, lon);
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(QString, bbox);
        QFETCH(QString, size);
        const QUrl url(storySatelliteUrl(lat, lon, w, h));
        // The host is not compared, because the service base can be changed, as the next test
        // does.
        QCOMPARE(url.path(), QStringLiteral("/ArcGIS/rest/services/World_Imagery/MapServer/export"));
        const QUrlQuery query(url);
        QCOMPARE(query.queryItemValue(QStringLiteral("bbox"), QUrl::FullyDecoded), bbox);
        QCOMPARE(query.queryItemValue(QStringLiteral("size"), QUrl::FullyDecoded), size);
        QCOMPARE(query.queryItemValue(QStringLiteral("bboxSR")), QStringLiteral("4326"));
        QCOMPARE(query.queryItemValue(QStringLiteral("imageSR")), QStringLiteral("4326"));
        QCOMPARE(query.queryItemValue(QStringLiteral("format")), QStringLiteral("jpg"));
        QCOMPARE(query.queryItemValue(QStringLiteral("f")), QStringLiteral("image"));
    }

    // Only a real picture counts; an error text, a failure or no answer give nothing.
    void theSatelliteStillIsAPictureOrNothing() {
        FakeService fake;
        QVERIFY(fake.start());
        // The bases must point at the fake service before the first fetch, or the request would go
        // elsewhere.
        tileservices::setServiceBases(fake.baseUrl().toString(), fake.baseUrl().toString());
        const QString path = QStringLiteral("/ArcGIS/rest/services/World_Imagery/MapServer/export");
        // The replies are used up in order by the fetches below, so adding or moving a fetch
        // shifts what the later ones receive. The second reply differs from the first in both
        // length and type; the third is long enough but has a failing status.
        fake.routeSequence("GET", path,
                           {FakeReply::text(200, QByteArray(100, 'j'), "image/jpeg"),
                            FakeReply::text(200, QByteArray(40, 'e')), FakeReply::text(500, QByteArray(200, 'x'))});
        const std::optional<QByteArray> still = testing::await(fetchStorySatellite(52.1, 4.3, 720, 900));
        QCOMPARE(still, std::optional<QByteArray>(QByteArray(100, 'j')));
        QCOMPARE(fake.requests().size(), 1);
        const testing::FakeRequest &request = fake.requests().first();
        // The picture comes from an outside map service, so the request names the app but must not
        // carry a login.
        QCOMPARE(request.header("User-Agent"), QByteArray("Pelarvinde/0.1 (dive log)"));
        QVERIFY(!request.hasHeader("Authorization"));
        QCOMPARE(request.query.queryItemValue(QStringLiteral("bbox"), QUrl::FullyDecoded),
                 QStringLiteral("4.280465099927416,52.088,4.319534900072584,52.112"));
        QCOMPARE(testing::await(fetchStorySatellite(52.1, 4.3, 720, 900)), std::nullopt);
        QCOMPARE(testing::await(fetchStorySatellite(52.1, 4.3, 720, 900)), std::nullopt);
        fake.setReachable(false);
        QCOMPARE(testing::await(fetchStorySatellite(52.1, 4.3, 720, 900)), std::nullopt);
    }
};

PELARVINDE_TEST(StoryCardRulesTest)
#include "tst_storycardrules.moc"
