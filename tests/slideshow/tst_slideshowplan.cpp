// The slideshow's rules: which dives it covers, their order, the default pick of a dive,
// the count against the cap and the assembly of the slides.
#include "testregistry.h"

#include "features/slideshow/slideshowplan.h"

#include <QTest>

namespace {

// Dives with the same day get the same start instant, which is how the tests build ties. No
// coordinates are set here, so a dive gets no globe slide until withCoords adds them. The day has
// to be a valid day of March, 1 to 31.
DiveListItem planDive(const QString &id, int day, std::optional<QString> site = std::nullopt,
                      std::optional<qint64> number = std::nullopt) {
    DiveListItem d;
    d.id = id;
    // The time is fixed in UTC so the instant is the same whatever zone the test machine runs in.
    d.startedAt = Instant::fromMsecs(QDateTime(QDate(2024, 3, day), QTime(9, 0), Qt::UTC).toMSecsSinceEpoch());
    d.siteId = site;
    // The name follows from the site id, so "s1" becomes "Site s1", and a dive without a site has
    // no name either.
    d.siteName = site ? std::optional<QString>(QStringLiteral("Site ") + *site) : std::nullopt;
    d.number = number;
    return d;
}

// Works on a copy, so the caller's dive stays as it was. It sets no site id; a test that expects a
// globe passes one to planDive as well.
DiveListItem withCoords(DiveListItem d) {
    d.siteLatitude = 12.1;
    d.siteLongitude = -68.2;
    return d;
}

// The defaults make a photo that can be picked. A test that needs an unusable item overrides the
// type with a video or the scan status with "pending".
DiveMediaItem planMedia(const QString &id, const QString &type = QStringLiteral("image/jpeg"),
                        const QString &scan = QStringLiteral("clean")) {
    DiveMediaItem m;
    m.id = id;
    m.contentType = type;
    m.scanStatus = scan;
    m.url = QStringLiteral("http://x/media/") + id + QStringLiteral("/content");
    return m;
}

// Each dive one picked photo whose media item is known.
SlideshowAssembly planAssembly(const QList<DiveListItem> &dives, int picksPerDive = 1) {
    SlideshowAssembly in;
    in.dives = dives;
    in.title = QStringLiteral("Trip");
    for (const DiveListItem &d : dives) {
        for (int i = 0; i < picksPerDive; ++i) {
            // Media ids are built from the dive id, so the first pick of dive "b" is "b-m0" and an
            // expected slide key can be traced back to its dive.
            const QString media = d.id + QStringLiteral("-m%1").arg(i);
            in.mediaByDive[d.id] << planMedia(media);
            in.picks[d.id] << media;
        }
    }
    return in;
}

// A photo slide's key is its media id and a globe slide's is "globe:" plus the site id, so
// comparing one list checks the kind of the slides and their order together.
QStringList slideKeys(const SlideshowPlan &plan) {
    QStringList keys;
    for (const SlideshowSlide &s : plan.slides)
        keys << s.key;
    return keys;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. Since the class has Q_OBJECT inside a .cpp file, the generated .moc has
// to be included at the end.
class SlideshowPlanTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void noDivesGiveAnEmptyPlanWithTheRequestedRange() {
        SlideshowAssembly in;
        const SlideshowPlan none = assembleSlideshowPlan(in);
        QVERIFY(none.slides.isEmpty());
        QCOMPARE(none.diveCount, 0);
        QCOMPARE(none.skipped, 0);
        QVERIFY(!none.truncated);
        QVERIFY(!none.from && !none.to);
        // With no dives there is nothing to derive a range from, so the requested range is passed
        // through to the plan; without a request both ends stay empty, as checked just above.
        in.rangeStart = Instant::fromMsecs(1000);
        in.rangeEnd = Instant::fromMsecs(2000);
        const SlideshowPlan ranged = assembleSlideshowPlan(in);
        QCOMPARE(ranged.from->msecs(), 1000);
        QCOMPARE(ranged.to->msecs(), 2000);
    }

    // 40 usable picks fit; the 41st truncates without counting its dive as skipped.
    void theCapOfFortySlides() {
        // The ids are padded to two digits (d01 to d20) and the days rise with them, so ordering
        // by start and ordering by id agree.
        QList<DiveListItem> dives;
        for (int i = 1; i <= 20; ++i)
            dives << planDive(QStringLiteral("d%1").arg(i, 2, 10, QLatin1Char('0')), i);
        // 20 dives with 2 picks make exactly 40 slides. Reaching the cap is not truncation; only a
        // slide that no longer fits is.
        const SlideshowPlan forty = assembleSlideshowPlan(planAssembly(dives, 2));
        QCOMPARE(forty.slides.size(), 40);
        QVERIFY(!forty.truncated);
        QCOMPARE(forty.skipped, 0);

        // 21 dives with 2 picks make 42, so both photos of d21 are left out. The dive still counts
        // in diveCount and is not reported as skipped, because it did have usable photos.
        dives << planDive(QStringLiteral("d21"), 21);
        const SlideshowPlan over = assembleSlideshowPlan(planAssembly(dives, 2));
        QCOMPARE(over.slides.size(), 40);
        QVERIFY(over.truncated);
        QCOMPARE(over.skipped, 0);
        QCOMPARE(over.diveCount, 21);
        QCOMPARE(over.photoCount(), 40);
    }

    // A globe slide that would be the 41st truncates; its dive is not skipped.
    void aGlobeSlideAtTheCapTruncates() {
        QList<DiveListItem> dives;
        // 39 dives share one start and have no site, so they fill positions 0 to 38 with photos
        // only and the cap falls right at b and c.
        for (int i = 1; i <= 39; ++i)
            dives << planDive(QStringLiteral("a%1").arg(i, 2, 10, QLatin1Char('0')), 1);
        dives << withCoords(planDive(QStringLiteral("b"), 2, QStringLiteral("s1")));
        dives << withCoords(planDive(QStringLiteral("c"), 3, QStringLiteral("s2")));
        SlideshowAssembly in = planAssembly(dives);
        in.globes = true;
        const SlideshowPlan plan = assembleSlideshowPlan(in);
        // 39 photos, the globe of s1, then b's photo would be the 41st.
        QCOMPARE(plan.slides.size(), 40);
        // Index 39 is the 40th and last slide. The globe of b got in but its photo did not, and b
        // is still not counted as skipped.
        QCOMPARE(plan.slides.at(39).key, QStringLiteral("globe:s1"));
        QVERIFY(plan.truncated);
        QCOMPARE(plan.skipped, 0);

        // Exactly at the cap when c's globe would come.
        dives.removeAt(0);
        // With one dive fewer there are 38 photos, then the globe of s1 and b's photo, which is
        // 40. The next candidate is a globe rather than a photo, and it must set truncated too.
        SlideshowAssembly at = planAssembly(dives);
        at.globes = true;
        const SlideshowPlan capped = assembleSlideshowPlan(at);
        QCOMPARE(capped.slides.size(), 40);
        QCOMPARE(capped.slides.last().key, QStringLiteral("b-m0"));
        QVERIFY(capped.truncated);
        QCOMPARE(capped.skipped, 0);
    }

    // The descending order is the exact reverse of the ascending one, ties included: c, a, b
    // becomes b, a, c. The list is sorted in place, so the second call starts from the first one's
    // result.
    void equalStartsAreOrderedByIdInTheChosenDirection() {
        QList<DiveListItem> dives{planDive(QStringLiteral("b"), 5), planDive(QStringLiteral("a"), 5),
                                  planDive(QStringLiteral("c"), 4)};
        sortSlideshowDives(dives, false);
        QCOMPARE(dives.at(0).id, QStringLiteral("c"));
        QCOMPARE(dives.at(1).id, QStringLiteral("a"));
        QCOMPARE(dives.at(2).id, QStringLiteral("b"));
        sortSlideshowDives(dives, true);
        QCOMPARE(dives.at(0).id, QStringLiteral("b"));
        QCOMPARE(dives.at(1).id, QStringLiteral("a"));
        QCOMPARE(dives.at(2).id, QStringLiteral("c"));
    }

    void siteLabels_data() {
        QTest::addColumn<std::optional<QString>>("name");
        QTest::addColumn<std::optional<qint64>>("number");
        QTest::addColumn<QString>("label");
        // The name wins over the number and loses the spaces around it.
        QTest::newRow("named") << std::optional<QString>(QStringLiteral("  Blue Hole ")) << std::optional<qint64>(3)
                               << QStringLiteral("Blue Hole");
        // A name of spaces alone counts as no name, so the label falls back to the number.
        QTest::newRow("blank, numbered") << std::optional<QString>(QStringLiteral("   ")) << std::optional<qint64>(12)
                                         << QStringLiteral("#12");
        QTest::newRow("none, unnumbered") << std::optional<QString>() << std::optional<qint64>() << QStringLiteral("#");
    }
    void siteLabels() {
        QFETCH(std::optional<QString>, name);
        QFETCH(std::optional<qint64>, number);
        QFETCH(QString, label);
        DiveListItem d = planDive(QStringLiteral("d"), 1);
        d.siteName = name;
        d.number = number;
        QCOMPARE(slideshowSiteLabel(d), label);
        // The label has to reach the slide as well, not just come out of the helper. planAssembly
        // gives the dive one known pick, so there is a first slide to read.
        SlideshowAssembly in = planAssembly({d});
        QCOMPARE(assembleSlideshowPlan(in).slides.first().siteLabel, label);
    }

    // Only the first dive at a site in plan order gets its globe; sites without
    // coordinates get none, and the count agrees.
    void globesGoToTheFirstDiveAtASite() {
        // x and y share site s1, so one globe serves both. z has a site but no coordinates.
        const QList<DiveListItem> dives{withCoords(planDive(QStringLiteral("x"), 1, QStringLiteral("s1"))),
                                        withCoords(planDive(QStringLiteral("y"), 2, QStringLiteral("s1"))),
                                        planDive(QStringLiteral("z"), 3, QStringLiteral("s2"))};
        SlideshowAssembly in = planAssembly(dives);
        in.globes = true;
        QCOMPARE(slideKeys(assembleSlideshowPlan(in)),
                 QStringList({"globe:s1", "x-m0", "y-m0", "z-m0"}));
        // Turning the order round gives z, y, x. The globe moves from x to y, now the first dive
        // at s1, and still comes right before that dive's photo.
        in.newestFirst = true;
        QCOMPARE(slideKeys(assembleSlideshowPlan(in)),
                 QStringList({"z-m0", "globe:s1", "y-m0", "x-m0"}));
        // Three picks plus the one globe make 4; without globes only the 3 picks count. This
        // figure has to match the number of slides the assembly makes from the same dives.
        QCOMPARE(countSlideshowPicks(dives, true, in.picks), 4);
        QCOMPARE(countSlideshowPicks(dives, false, in.picks), 3);
    }

    // Unusable picks drop out silently; a dive left without photos is skipped, also when
    // its globe was shown. Photo bytes under the dive id make a pick usable.
    void unusablePicksAndSkippedDives() {
        const QList<DiveListItem> dives{withCoords(planDive(QStringLiteral("p"), 1, QStringLiteral("s1"))),
                                        planDive(QStringLiteral("q"), 2), planDive(QStringLiteral("r"), 3)};
        // The input is filled by hand because planAssembly would add a media item for each pick,
        // and these picks must have none.
        SlideshowAssembly in;
        in.dives = dives;
        in.globes = true;
        // Neither a media item nor bytes exist for "gone", so p has no usable photo.
        in.picks[QStringLiteral("p")] = {QStringLiteral("gone")};
        in.picks[QStringLiteral("q")] = {QStringLiteral("cover")};
        // "cover" has no media item either, but the bytes stored under the dive's own id q stand
        // in for it.
        in.photos[QStringLiteral("q")] = QByteArray("jpeg");
        const SlideshowPlan plan = assembleSlideshowPlan(in);
        QCOMPARE(slideKeys(plan), QStringList({"globe:s1", "cover"}));
        // The two are p, whose globe is in the plan all the same, and r, which has no picks.
        QCOMPARE(plan.skipped, 2);
        QCOMPARE(plan.slides.at(1).image, std::optional<QByteArray>("jpeg"));
        // The range comes from the photo slides only.
        QCOMPARE(plan.from->micros(), dives.at(1).startedAt.micros());
        QCOMPARE(plan.to->micros(), dives.at(1).startedAt.micros());
        // The plan has two slides, but the globe is not counted as a photo.
        QCOMPARE(plan.photoCount(), 1);
    }

    void theAssemblyChangesNothingItIsGiven() {
        // The later dive is put first on purpose: sorting the input in place would swap the two
        // and the comparison with the copy would fail.
        const QList<DiveListItem> dives{planDive(QStringLiteral("b"), 2), planDive(QStringLiteral("a"), 1)};
        SlideshowAssembly in = planAssembly(dives, 3);
        const SlideshowAssembly before = in;
        (void)assembleSlideshowPlan(in);
        QCOMPARE(in.dives, before.dives);
        QCOMPARE(in.picks, before.picks);
    }

    void theDefaultPick_data() {
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("picked");
        // m1 is still pending, so the first usable photo is m2, not the first in the list.
        QTest::newRow("no hint") << QString() << QStringLiteral("m2");
        // The hint is a picture address, with spaces around it and a query behind it. The id m3
        // inside it is enough to match, and it beats the earlier m2.
        QTest::newRow("hint embeds the id") << QStringLiteral(" http://x/media/m3/content?variant=card ")
                                            << QStringLiteral("m3");
        QTest::newRow("hint matches nothing") << QStringLiteral("http://elsewhere/pic.jpg") << QStringLiteral("m2");
    }
    void theDefaultPick() {
        QFETCH(QString, hint);
        QFETCH(QString, picked);
        // Only m2 and m3 are usable: m1 has not been scanned clean and m4 is a video. That is also
        // why slideshowPhotos returns 2 of the 4.
        const QList<DiveMediaItem> media{planMedia(QStringLiteral("m1"), QStringLiteral("image/jpeg"), QStringLiteral("pending")),
                                         planMedia(QStringLiteral("m2")), planMedia(QStringLiteral("m3")),
                                         planMedia(QStringLiteral("m4"), QStringLiteral("video/mp4"))};
        QCOMPARE(defaultSlideshowMediaIds(media, hint.isEmpty() ? std::nullopt : std::optional<QString>(hint)),
                 QStringList{picked});
        QCOMPARE(slideshowPhotos(media).size(), 2);
        // No clean image, no pick.
        QVERIFY(defaultSlideshowMediaIds({media.at(0), media.at(3)}, std::nullopt).isEmpty());
    }

    void movingAPick() {
        QStringList picks{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
        // These three calls must leave the list alone: the first cannot go earlier, the last
        // cannot go later, and an unknown id is ignored.
        moveSlideshowMediaId(picks, QStringLiteral("a"), -1);
        moveSlideshowMediaId(picks, QStringLiteral("c"), 1);
        moveSlideshowMediaId(picks, QStringLiteral("zz"), 1);
        QCOMPARE(picks, QStringList({"a", "b", "c"}));
        // A move swaps the pick with its neighbour: a, b, c becomes a, c, b, and then moving a
        // later gives c, a, b.
        moveSlideshowMediaId(picks, QStringLiteral("c"), -1);
        QCOMPARE(picks, QStringList({"a", "c", "b"}));
        moveSlideshowMediaId(picks, QStringLiteral("a"), 1);
        QCOMPARE(picks, QStringList({"c", "a", "b"}));
    }

    void selectingDives() {
        // The three dives differ so that each filter can be told apart: "bud" is a buddy on the
        // first and the instructor on the second, and the third has no site, trip, category or
        // companions.
        DiveListItem one = planDive(QStringLiteral("1"), 1, QStringLiteral("s1"));
        one.tripId = QStringLiteral("t1");
        one.categoryId = QStringLiteral("c1");
        one.buddyIds = {QStringLiteral("bud")};
        DiveListItem two = planDive(QStringLiteral("2"), 2, QStringLiteral("s2"));
        two.categoryId = QStringLiteral("c2");
        two.instructorId = QStringLiteral("bud");
        DiveListItem three = planDive(QStringLiteral("3"), 3);
        const QList<DiveListItem> all{one, two, three};
        const auto ids = [](const QList<DiveListItem> &dives) {
            QStringList out;
            for (const DiveListItem &d : dives)
                out << d.id;
            return out;
        };
        // An empty people list, no trip and a default filter set no limit.
        QCOMPARE(ids(selectSlideshowDives(all, {}, std::nullopt, {})), QStringList({"1", "2", "3"}));
        SlideshowFilter none;
        // An id list that is present but empty matches nothing, unlike one that is not set, which
        // lets the dives through.
        none.diveIds = QStringList();
        QVERIFY(selectSlideshowDives(all, {}, std::nullopt, none).isEmpty());
        QCOMPARE(ids(selectSlideshowDives(all, {}, QStringLiteral("t1"), {})), QStringList({"1"}));
        SlideshowFilter category;
        category.categoryId = QStringLiteral("c1");
        // Dive 3 has no category of its own and gets in through the catalog list, so the two
        // conditions are joined by "or".
        category.catalogDiveIds = {QStringLiteral("3")};
        QCOMPARE(ids(selectSlideshowDives(all, {}, std::nullopt, category)), QStringList({"1", "3"}));
        SlideshowFilter sites;
        // The site list and the single site add up: s2 brings dive 2 and s1 brings dive 1.
        sites.siteIds = {QStringLiteral("s2")};
        sites.siteId = QStringLiteral("s1");
        QCOMPARE(ids(selectSlideshowDives(all, {}, std::nullopt, sites)), QStringList({"1", "2"}));
        // A person matches as buddy or as instructor, so both dives with "bud" are found.
        QCOMPARE(ids(selectSlideshowDives(all, {QStringLiteral("bud")}, std::nullopt, {})), QStringList({"1", "2"}));
    }
};

PELARVINDE_TEST(SlideshowPlanTest)
#include "tst_slideshowplan.moc"
