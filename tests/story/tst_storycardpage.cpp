// The story card page on screen against a fake service: what the load makes of the dive,
// its photos, species and profiles; the public link and the caption; the hashtag chips; the
// satellite backdrop and its failure; and the PNG saved where the diver picks.
#include "fakeplatform.h"
#include "fakeservice.h"
#include "qmlharness.h"
#include "taskwait.h"
#include "testregistry.h"

#include "api/httppelarvindeapi.h"
#include "features/story/storycardpagestate.h"
#include "features/story/storycardpng.h"
#include "l10n/uicopy.h"
#include "media/mediapick.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <nlohmann/json.hpp>

using testing::FakePlatform;
using testing::FakeReply;
using testing::FakeRequest;
using testing::FakeService;

namespace {

// Makes a real, decodable JPEG in one flat colour. The buffer writes straight into `out`, so no
// file is needed. It serves as dive photo, as satellite still and as the diver's own picture.
QByteArray storyJpeg(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(0x20, 0x60, 0x90));
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return out;
}

// The dive behind the card, with values that need tidying: the site name has blanks around it,
// which the title must lose, and "LOTTE" in the party is the buddy "Lotte" again, which must give
// one name and not two. Her confirmed status is what brings the seal.
QByteArray diveJson() {
    return QJsonDocument(QJsonObject{{"id", "d1"},
                                     {"number", 7},
                                     // Noon by the local clock: its day is the card's in any zone.
                                     {"started_at", QDateTime(QDate(2024, 3, 12), QTime(12, 0)).toUTC().toString(Qt::ISODate)},
                                     {"duration_s", 42 * 60},
                                     {"site_name", " Blue Hole "},
                                     {"site_latitude", 52.1},
                                     {"site_longitude", 4.3},
                                     {"max_depth_m", 31.5},
                                     {"buddy_names", QJsonArray{"Lotte"}},
                                     {"party", QJsonArray{QJsonObject{{"role", "buddy"}, {"name", "LOTTE"},
                                                                      {"validation_status", "confirmed"}}}}})
        .toJson(QJsonDocument::Compact);
}

// Two profiles of 51 points, one a minute. The one at position 2 comes first in the list, so
// taking the first entry instead of the lowest position would show. The depths tell them apart:
// the wanted profile is half a sine wave, 30 m deep at point 25, the other stays flat at 3 m.
QByteArray profilesJson() {
    QJsonArray late;
    QJsonArray first;
    for (int i = 0; i <= 50; ++i) {
        first.append(QJsonObject{{"t", i * 60}, {"d", 30.0 * std::sin(i / 50.0 * M_PI)}});
        late.append(QJsonObject{{"t", i * 60}, {"d", 3.0}});
    }
    return QJsonDocument(QJsonArray{QJsonObject{{"position", 2}, {"points", late}},
                                    QJsonObject{{"position", 0}, {"points", first}}})
        .toJson(QJsonDocument::Compact);
}

struct Page {
    Page() {
        fake.start();
        HttpPelarvindeApi::Options options;
        options.baseUrl = fake.baseUrl().toString();
        api = std::make_unique<HttpPelarvindeApi>(QStringLiteral("linux"), nullptr, options);
        fake.route("GET", QStringLiteral("/dives/d1"), FakeReply::json(200, diveJson()));
        // One entry for each case of the photo filter: m1 is still pending and m4 is clean, and
        // both count as photos; m2 was rejected and m3 is a video, and both drop out.
        fake.route("GET", QStringLiteral("/media"),
                   FakeReply::json(200, "[{\"id\":\"m1\",\"content_type\":\"image/jpeg\",\"scan_status\":\"pending\"},"
                                   "{\"id\":\"m2\",\"content_type\":\"image/jpeg\",\"scan_status\":\"rejected\"},"
                                   "{\"id\":\"m3\",\"content_type\":\"video/mp4\"},"
                                   "{\"id\":\"m4\",\"content_type\":\"image/png\",\"scan_status\":\"clean\"}]"));
        fake.route("GET", QStringLiteral("/media/{id}/content"), FakeReply::text(200, storyJpeg(80, 80), "image/jpeg"));
        fake.route("GET", QStringLiteral("/dives/d1/sightings"),
                   FakeReply::json(200, "[{\"id\":\"s1\",\"taxon\":{\"id\":\"t1\",\"scientific_name\":\"Chelonia mydas\"}}]"));
        fake.route("GET", QStringLiteral("/dives/d1/profiles"), FakeReply::json(200, profilesJson()));
        // The link starts switched off. The answers are fixed, so this GET goes on saying inactive
        // even after the PUT below has answered with an address.
        fake.route("GET", QStringLiteral("/dives/d1/story-card-link"), FakeReply::json(200, "{\"active\":false}"));
        fake.route("PUT", QStringLiteral("/dives/d1/story-card-link"),
                   FakeReply::json(200, "{\"active\":true,\"url\":\"http://example.test/story/abc\"}"));
        fake.route("DELETE", QStringLiteral("/dives/d1/story-card-link"), FakeReply::empty(204));
        fake.route("POST", QStringLiteral("/dives/d1/story-card-link/shared"), FakeReply::empty(204));
        StoryCardPageState::Deps deps;
        deps.api = api.get();
        deps.session.accessToken = QStringLiteral("tok");
        deps.session.userId = QStringLiteral("u1");
        deps.session.firstName = QStringLiteral("Mara");
        deps.diveId = QStringLiteral("d1");
        deps.language = [] { return QStringLiteral("en"); };
        // A function and not a pointer, so the engine is asked for when a picture is drawn.
        deps.engine = [this] { return &harness.engine(); };
        // The lambda is no coroutine itself but hands `this` on as an argument. Arguments are kept
        // in the coroutine's frame, while captures would stay behind in the lambda object.
        deps.fetchSatellite = [this](double lat, double lon, int w, int h) -> QCoro::Task<std::optional<QByteArray>> {
            return answerSatellite(this, lat, lon, w, h);
        };
        deps.pickPhoto = [this] { return answerPick(picker); };
        state = std::make_unique<StoryCardPageState>(std::move(deps));
    }

    static QCoro::Task<std::optional<QByteArray>> answerSatellite(Page *page, double lat, double lon, int w, int h) {
        // The size is noted before success is decided, so a failed fetch shows up in `stillsAsked`
        // too.
        page->stillsAsked << QSize(w, h);
        Q_UNUSED(lat);
        Q_UNUSED(lon);
        if (!page->stillWorks) co_return std::nullopt;
        // The picture is a quarter of the size asked for in each direction; 1280 x 720 gives 320 x
        // 180. The tests look at the size requested, not at the one returned.
        co_return storyJpeg(w / 4, h / 4);
    }

    // "photo" picks one, "none" picks nothing, "fails" is a picker that cannot open.
    static QCoro::Task<QList<PickedImageFile>> answerPick(QString picker) {
        // Thrown inside a coroutine, so the error is kept in the task and comes out where the task
        // is awaited, not at the call.
        if (picker == u"fails") throw std::runtime_error("no picker");
        QList<PickedImageFile> files;
        if (picker == u"photo")
            files << PickedImageFile{storyJpeg(60, 60), QStringLiteral("own.jpg"), QStringLiteral("image/jpeg")};
        co_return files;
    }

    // The page goes on screen first and the state loads afterwards, so what is shown has to follow
    // the state's changes. The view is returned for the caller to check that the page could be
    // built at all.
    QQuickItem *show() {
        QQuickItem *view = harness.load(QStringLiteral("StoryCardPage"), {{QStringLiteral("state"), QVariant::fromValue(state.get())}});
        testing::await(state->load());
        harness.settle();
        return view;
    }

    FakePlatform platform;
    FakeService fake;
    std::unique_ptr<HttpPelarvindeApi> api;
    std::unique_ptr<StoryCardPageState> state;
    testing::QmlHarness harness{QSize(900, 2600)};
    QList<QSize> stillsAsked;
    // Read at the moment of each fetch, so a change made after construction still counts.
    bool stillWorks = true;
    // Copied at each pick; the values understood are listed at `answerPick`.
    QString picker = QStringLiteral("none");
};

} // namespace

class StoryCardPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The card shows the dive's facts; the species is the first sighting's scientific name,
    // the profile the one at position 0; rejected photos and videos are no photos.
    void theLoadMakesTheCard() {
        Page p;
        QVERIFY(p.show());
        QVERIFY(p.state->loaded());
        // The view is dereferenced only after `loaded()` has been checked, as a failed QVERIFY
        // leaves the test before this line.
        const StoryCardView &view = *p.state->view();
        QCOMPARE(view.title, QStringLiteral("Blue Hole"));
        QCOMPARE(view.taxonName, std::optional<QString>(QStringLiteral("Chelonia mydas")));
        QVERIFY(view.confirmed);
        QCOMPARE(view.buddyNames, QStringList{QStringLiteral("Lotte")});
        QCOMPARE(view.depthSamples.size(), 51);
        // Point 25 is 30 m deep in the profile at position 0 and 3 m in the other, so this tells
        // which one was taken.
        QVERIFY(view.depthSamples.at(25).depthM > 25);
        QCOMPARE(p.state->photos()->rowCount(), 2);
        // The reel starts out with the photos that passed the filter, in the order the service
        // listed them.
        QCOMPARE(p.state->reelShots(), (QStringList{QStringLiteral("m1"), QStringLiteral("m4")}));
        QCOMPARE(p.harness.text(QStringLiteral("story-card-caption")),
                 QStringLiteral("#007 Blue Hole, 31.5 m / 42 min · Mar 12, 2024"));
        QVERIFY(p.harness.isShown(QStringLiteral("story-card-panel")));
        QVERIFY(p.harness.isShown(QStringLiteral("story-card-photo-strip")));
        QVERIFY(p.harness.isShown(QStringLiteral("story-card-seal")));
        QVERIFY(p.harness.isShown(QStringLiteral("story-card-taxon")));
        // The view knows the buddy's name, but the card does not show it at first.
        QVERIFY(!p.harness.isShown(QStringLiteral("story-card-buddy-names")));
        QVERIFY(p.harness.isShown(QStringLiteral("story-card-make-link")));
        // The profile kind draws the large chart and leaves out the species and the seal.
        QVERIFY(p.harness.click(QStringLiteral("story-card-kind-profile")));
        p.harness.settle();
        QVERIFY(p.harness.isShown(QStringLiteral("story-card-profile-chart")));
        QVERIFY(!p.harness.isShown(QStringLiteral("story-card-seal")));
        QVERIFY(!p.harness.isShown(QStringLiteral("story-card-show-profile")));
        QVERIFY(testing::checkAccessibleNames(p.harness.root()));
    }

    void theLinkJoinsTheCaptionAndLeavesIt() {
        Page p;
        QVERIFY(p.show());
        // The blanks at the end are there on purpose: joining the link strips them, so the address
        // follows on a line of its own, and they do not come back when it leaves.
        p.state->setCaption(QStringLiteral("Short  "));
        QVERIFY(p.harness.click(QStringLiteral("story-card-make-link")));
        // The click only starts the request. Waiting for both conditions makes sure the answer has
        // been worked into the caption before it is compared.
        QTRY_VERIFY(p.state->linkActive() && !p.state->linkBusy());
        QCOMPARE(p.state->caption(), QStringLiteral("Short\nhttp://example.test/story/abc"));
        p.harness.settle();
        QVERIFY(p.harness.isShown(QStringLiteral("story-card-link-url")));
        const Json sent = Json::parse(p.fake.requests("PUT", QStringLiteral("/dives/d1/story-card-link")).first().body.toStdString());
        QVERIFY(sent["card_kind"] == Json("story"));
        QVERIFY(sent["show_profile"] == Json(false));
        // A story card that does not show the profile sends an empty one, so the depths stay out
        // of the link.
        QVERIFY(sent["depth_profile"].empty());
        // A switch resends the flags; the profile card carries the thinned profile.
        QVERIFY(p.harness.click(QStringLiteral("story-card-kind-profile")));
        // The first PUT came from switching the link on; the second comes from the change of kind
        // while the link is active.
        QTRY_COMPARE(p.fake.count("PUT", QStringLiteral("/dives/d1/story-card-link")), 2);
        const Json resent = Json::parse(p.fake.requests("PUT", QStringLiteral("/dives/d1/story-card-link")).last().body.toStdString());
        QVERIFY(resent["card_kind"] == Json("profile"));
        // All 51 points arrive, so thinning leaves a profile this short as it is.
        QCOMPARE(resent["depth_profile"].size(), std::size_t(51));
        QVERIFY(p.harness.click(QStringLiteral("story-card-copy-link")));
        QCOMPARE(p.platform.clipboard.text(), QStringLiteral("http://example.test/story/abc"));
        // Off: the address leaves the caption.
        QVERIFY(p.harness.click(QStringLiteral("story-card-make-link")));
        QTRY_VERIFY(!p.state->linkActive() && !p.state->linkBusy());
        QCOMPARE(p.state->caption(), QStringLiteral("Short"));
        QCOMPARE(p.fake.count("DELETE", QStringLiteral("/dives/d1/story-card-link")), 1);
    }

    // 404: the dive offers no link and the switch goes; a failed switch keeps the caption.
    void aRefusedLinkHidesOrKeeps() {
        Page p;
        // Set after the constructor and before `show()`, so this answer replaces the usual one by
        // the time the load asks.
        p.fake.route("GET", QStringLiteral("/dives/d1/story-card-link"), FakeReply::json(404, "{\"detail\":\"Not found\"}"));
        QVERIFY(p.show());
        QVERIFY(!p.harness.isShown(QStringLiteral("story-card-make-link")));
        // A page with a service of its own, so the 404 above has no part in the second case.
        Page q;
        q.fake.route("GET", QStringLiteral("/dives/d1/story-card-link"),
                     FakeReply::json(200, "{\"active\":true,\"url\":\"http://example.test/story/abc\"}"));
        q.fake.route("DELETE", QStringLiteral("/dives/d1/story-card-link"), FakeReply::json(500, "{\"detail\":\"down\"}"));
        QVERIFY(q.show());
        // A link that is already active at load joins the caption without a click.
        QVERIFY(q.state->caption().endsWith(QStringLiteral("\nhttp://example.test/story/abc")));
        const QString before = q.state->caption();
        QVERIFY(q.harness.click(QStringLiteral("story-card-make-link")));
        // Waits on the busy flag alone: the link is active before the click and must still be so
        // after the refusal, so `linkActive()` would not show when the answer is in.
        QTRY_VERIFY(!q.state->linkBusy());
        QVERIFY(q.state->linkActive());
        QCOMPARE(q.state->caption(), before);
        QVERIFY(q.harness.isShown(QStringLiteral("story-card-make-link")));
    }

    void hashtagChipsEditTheCaption() {
        Page p;
        QVERIFY(p.show());
        // The caption already holds a tag that begins with the text of another chip, "#divelog".
        p.state->setCaption(QStringLiteral("Reef #divelogger"));
        p.harness.settle();
        QVERIFY(p.harness.click(QStringLiteral("story-card-hashtag-scubadiving")));
        p.harness.settle();
        QCOMPARE(p.harness.text(QStringLiteral("story-card-caption")), QStringLiteral("Reef #divelogger #scubadiving"));
        QVERIFY(p.harness.property(QStringLiteral("story-card-hashtag-scubadiving"), "selected").toBool());
        // The tag is looked up as plain text. "#divelog" is found inside "#divelogger", so this
        // click adds nothing and the caption stays the same.
        QVERIFY(p.harness.click(QStringLiteral("story-card-hashtag-divelog")));
        p.harness.settle();
        QCOMPARE(p.harness.text(QStringLiteral("story-card-caption")), QStringLiteral("Reef #divelogger #scubadiving"));
        // The next click takes out the matched text, and of "#divelogger" the letters "ger"
        // remain.
        QVERIFY(p.harness.click(QStringLiteral("story-card-hashtag-divelog")));
        p.harness.settle();
        QCOMPARE(p.harness.text(QStringLiteral("story-card-caption")), QStringLiteral("Reef ger #scubadiving"));
        QVERIFY(!p.harness.property(QStringLiteral("story-card-hashtag-divelog"), "selected").toBool());
    }

    // The backdrop still is twice the card, the reel's its own size and then reused; a
    // failed fetch returns to the brand backdrop with the notice.
    void theSatelliteBackdropAndItsFailure() {
        Page p;
        QVERIFY(p.show());
        QVERIFY(p.harness.click(QStringLiteral("story-card-aspect-16-9")));
        QVERIFY(p.harness.click(QStringLiteral("story-card-bg-satellite")));
        QTRY_VERIFY(!p.state->working());
        // The 16:9 card is 640 x 360, and twice that is the size asked for.
        QCOMPARE(p.stillsAsked, QList<QSize>{QSize(1280, 720)});
        QCOMPARE(p.state->backdropChoice(), StoryCardBackdrop::satellite);
        p.harness.settle();
        QVERIFY(p.harness.isShown(QStringLiteral("story-card-pin")));
        QVERIFY(p.harness.click(QStringLiteral("story-card-aspect-4-5")));
        // A change of format with the satellite backdrop on does not set off another fetch by the
        // click.
        QCOMPARE(p.stillsAsked.size(), 1);

        Page q;
        q.stillWorks = false;
        QVERIFY(q.show());
        QVERIFY(q.harness.click(QStringLiteral("story-card-reel-globe")));
        QTRY_VERIFY(!q.state->working());
        // The reel asks for 640 x 800, a size that is not derived from the card's.
        QCOMPARE(q.stillsAsked, QList<QSize>{QSize(640, 800)});
        QVERIFY(q.harness.click(QStringLiteral("story-card-bg-satellite")));
        QTRY_VERIFY(!q.state->working());
        q.harness.settle();
        // The choice falls back to brand by itself, so the card is not left on a backdrop without
        // a picture.
        QCOMPARE(q.state->backdropChoice(), StoryCardBackdrop::brand);
        QVERIFY(q.harness.isShown(QStringLiteral("story-card-notice")));
        QCOMPARE(q.harness.text(QStringLiteral("story-card-notice")), l10n::t("storySatelliteError"));
    }

    // In the saved picture the dive's number, in the card's teal on the teal backdrop, is set
    // off by a dark shadow all round, as the title is; on the satellite still the site's pin
    // stands upright in the middle.
    void theNumberAndThePinStandOutOfTheBackdrop() {
        Page p;
        QVERIFY(p.show());
        QQuickItem *clip = p.harness.find(QStringLiteral("story-card-panel"));
        QQuickItem *number = p.harness.find(QStringLiteral("story-card-number"));
        QVERIFY(clip && number && p.harness.isShown(QStringLiteral("story-card-number")));
        const QByteArray png = testing::await(buildStoryCardPng(&p.harness.engine(), p.state->pngInputs()));
        QImage card;
        QVERIFY(card.loadFromData(png, "PNG"));
        // With this variable set to a folder, the picture is also written there for a look by eye.
        // Without it no file is made, and the checks are the same either way.
        if (const QString shots = qEnvironmentVariable("PELARVINDE_SHOTS"); !shots.isEmpty())
            card.save(shots + QStringLiteral("/story-card-number.png"));
        // Pixels of the picture per unit of the panel, taken from the two widths, so the search
        // box fits whatever size the panel has on screen.
        const double scale = card.width() / clip->width();
        const QRectF shown = number->mapRectToItem(clip, QRectF(0, 0, number->width(), number->height()));
        // Rounded outwards so that no edge of the number is cut off, then clipped to the picture
        // so that `pixelColor` is not asked for a pixel outside it.
        const QRect box = QRectF(shown.topLeft() * scale, shown.size() * scale).toAlignedRect().intersected(card.rect());
        // Weighted brightness, with green counting most. The channels are used as stored, which is
        // enough to compare two nearby pixels.
        const auto lightness = [](const QColor &c) { return 0.2126 * c.redF() + 0.7152 * c.greenF() + 0.0722 * c.blueF(); };
        // Adds up the distances of the three channels. A pixel of 30, 170, 150 is 10 + 14 + 16 =
        // 40 away from 20, 184, 166 and still counts, which lets in the softened edges of the
        // glyphs.
        const auto teal = [&](int x, int y) {
            const QColor c = card.pixelColor(x, y);
            return std::abs(c.red() - 0x14) + std::abs(c.green() - 0xB8) + std::abs(c.blue() - 0xA6) < 60;
        };
        // Above the glyphs' upper edges: darker than the backdrop a little higher up, as the
        // shadow lies all round them; a shadow cast only downwards leaves it as it is.
        int edges = 0;
        int shaded = 0;
        // A pixel of the card is three of the picture.
        const int near = 2;
        // Twelve pixels of the picture, or four units of the card, above the edge, to compare with
        // a spot two pixels above it.
        const int far = 3 * 4;
        // Starting `far` rows down keeps `y - far` inside the box, so the row index cannot become
        // negative.
        for (int y = box.top() + far; y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x) {
                // Keeps the upper edges of the strokes: the pixel is teal and the two straight
                // above it are not. Pixels inside a stroke are passed over.
                if (!teal(x, y) || teal(x, y - near) || teal(x, y - 1)) continue;
                ++edges;
                // Shaded means at least 30 percent darker. Against 0.50 further up, 0.34 counts
                // and 0.36 does not, as the limit is 0.35.
                if (lightness(card.pixelColor(x, y - near)) < 0.7 * lightness(card.pixelColor(x, y - far))) ++shaded;
            }
        // Has to come before the next check, which would pass with no edges at all, since 0 >= 0
        // holds.
        QVERIFY2(edges > 10, "the number is not drawn");
        QVERIFY2(shaded >= edges / 2, qPrintable(QStringLiteral("%1 of %2 edges shaded").arg(shaded).arg(edges)));

        QVERIFY(p.harness.click(QStringLiteral("story-card-bg-satellite")));
        QTRY_VERIFY(!p.state->working());
        QTRY_COMPARE(p.state->backdropChoice(), StoryCardBackdrop::satellite);
        const QByteArray still = testing::await(buildStoryCardPng(&p.harness.engine(), p.state->pngInputs()));
        QVERIFY(card.loadFromData(still, "PNG"));
        if (const QString shots = qEnvironmentVariable("PELARVINDE_SHOTS"); !shots.isEmpty())
            card.save(shots + QStringLiteral("/story-card-pin.png"));
        // The rose pixels about the middle: a pin taller than it is wide.
        QRect rose;
        // Just the middle half in both directions is searched; in a picture 1080 wide that is
        // columns 270 to 809. Rose elsewhere on the card cannot stretch the box.
        for (int y = card.height() / 4; y < card.height() * 3 / 4; ++y)
            for (int x = card.width() / 4; x < card.width() * 3 / 4; ++x) {
                const QColor c = card.pixelColor(x, y);
                if (std::abs(c.red() - 0xE1) + std::abs(c.green() - 0x1D) + std::abs(c.blue() - 0x48) < 60)
                    rose = rose.united(QRect(x, y, 1, 1));
            }
        QVERIFY2(!rose.isEmpty(), "no pin");
        QVERIFY2(rose.height() > rose.width(), qPrintable(QStringLiteral("the pin is %1 x %2").arg(rose.width()).arg(rose.height())));
        // The centre may be off by less than a twentieth of the width, 54 pixels of 1080.
        QVERIFY(std::abs(rose.center().x() - card.width() / 2) < card.width() / 20);
    }

    // An own photo picked is the backdrop; none picked, or a picker that cannot open, leaves
    // the card on the brand backdrop, and the chips are free again either way.
    void anOwnPhotoOrNone_data() {
        // Qt Test runs the slot of the same name once per row, so each case gets a fresh page.
        QTest::addColumn<QString>("picker");
        QTest::addColumn<QString>("selectedChip");
        QTest::newRow("picked") << "photo" << "story-card-bg-custom";
        QTest::newRow("none picked") << "none" << "story-card-bg-brand";
        QTest::newRow("picker fails") << "fails" << "story-card-bg-brand";
    }
    void anOwnPhotoOrNone() {
        QFETCH(QString, picker);
        QFETCH(QString, selectedChip);
        Page p;
        // Set before the click, because the picker's answer is fixed when the chip calls it.
        p.picker = picker;
        QVERIFY(p.show());
        QVERIFY(p.harness.click(QStringLiteral("story-card-bg-custom")));
        // This also covers the failing picker: if the error left the state working, the wait would
        // run out and fail the test.
        QTRY_VERIFY(!p.state->working());
        p.harness.settle();
        for (const char *chip : {"story-card-bg-brand", "story-card-bg-custom"}) {
            const QString key = QString::fromLatin1(chip);
            // Checks both chips in each case, so the one that lost the choice must also have let
            // go of it.
            QCOMPARE(p.harness.property(key, "selected").toBool(), key == selectedChip);
            QVERIFY(p.harness.find(key)->isEnabled());
        }
    }

    // The reel holds three shots; a fourth waits for room.
    void theReelHoldsThree() {
        Page p;
        QVERIFY(p.show());
        p.stillWorks = true;
        // The reel already holds m1 and m4, so the globe is the third shot.
        QVERIFY(p.harness.click(QStringLiteral("story-card-reel-globe")));
        QTRY_VERIFY(!p.state->working());
        QCOMPARE(p.state->reelShots().size(), 3);
        QVERIFY(p.harness.click(QStringLiteral("story-card-reel-m1")));
        // Taking out m1 moves the others up in their order.
        QCOMPARE(p.state->reelShots(), (QStringList{QStringLiteral("m4"), QStringLiteral("__globe__")}));
        // The place that came free can be filled again, which brings the reel back to three.
        QVERIFY(p.harness.click(QStringLiteral("story-card-reel-m1")));
        QCOMPARE(p.state->reelShots().size(), 3);
    }

    // Saved where the diver picks, under the card's name, at three times its size; only
    // then is the share reported.
    void aProfileCardIsSavedAsAPng() {
        Page p;
        QVERIFY(p.show());
        QVERIFY(p.harness.click(QStringLiteral("story-card-aspect-9-16")));
        QVERIFY(p.harness.click(QStringLiteral("story-card-kind-profile")));
        QTemporaryDir folder;
        const QString chosen = folder.filePath(QStringLiteral("blue-hole-profile-9x16.png"));
        // An empty path is a dialog that was cancelled: the name has been suggested, but no share
        // may be reported.
        p.platform.fileDialogs.nextSave << QString();
        QVERIFY(p.harness.click(QStringLiteral("story-card-save")));
        // Drawing and encoding the picture can take longer than the five seconds these macros wait
        // by default.
        QTRY_VERIFY_WITH_TIMEOUT(!p.state->working(), 20000);
        QCOMPARE(p.platform.fileDialogs.saveAsked.size(), 1);
        QCOMPARE(p.platform.fileDialogs.saveAsked.first().suggestedName, QStringLiteral("blue-hole-profile-9x16.png"));
        QCOMPARE(p.fake.count("POST", QStringLiteral("/dives/d1/story-card-link/shared")), 0);
        p.platform.fileDialogs.nextSave << chosen;
        QVERIFY(p.harness.click(QStringLiteral("story-card-save")));
        // The file can exist before the save has finished, so the test also waits for the state to
        // be idle before it reads the picture.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(chosen) && !p.state->working(), 20000);
        QImageReader reader(chosen);
        QCOMPARE(reader.format(), QByteArray("png"));
        QCOMPARE(reader.size(), QSize(1080, 1920));
        // The report is sent once the file is saved and may still be on its way, so this waits for
        // it.
        QTRY_COMPARE(p.fake.count("POST", QStringLiteral("/dives/d1/story-card-link/shared")), 1);
    }

    // Every format draws at three times its logical size.
    void theCardIsDrawnAtThreeTimesItsSize() {
        Page p;
        QVERIFY(p.show());
        const QList<QPair<StoryCardAspect, QSize>> formats{{StoryCardAspect::feed45, QSize(1080, 1350)},
                                                           {StoryCardAspect::story916, QSize(1080, 1920)},
                                                           {StoryCardAspect::feed169, QSize(1920, 1080)}};
        for (const auto &[aspect, size] : formats) {
            // A copy of the inputs for each format, so the state's own choice of format stays
            // untouched. The logical sizes are 360 x 450, 360 x 640 and 640 x 360.
            StoryCardPngInputs in = p.state->pngInputs();
            in.aspect = aspect;
            const QByteArray png = testing::await(buildStoryCardPng(&p.harness.engine(), in));
            QImage image;
            QVERIFY(image.loadFromData(png, "PNG"));
            QCOMPARE(image.size(), size);
            // The brand backdrop shows although no backdrop picture was given.
            QVERIFY(in.brandBackdrop.has_value());
        }
    }

    void withoutASessionOrADive() {
        // Serves twice: first its client is lent to a state without a session, then its own state
        // is loaded against a dive that fails.
        Page p;
        StoryCardPageState::Deps deps;
        deps.api = p.api.get();
        deps.diveId = QStringLiteral("d1");
        StoryCardPageState signedOut(deps);
        testing::await(signedOut.load());
        QCOMPARE(signedOut.errorText(), l10n::t("notLoggedIn"));
        QVERIFY(!signedOut.loaded());
        // Just the dive fails while photos, species and profiles still answer, so the dive alone
        // decides whether there is a card to show or to save.
        p.fake.route("GET", QStringLiteral("/dives/d1"), FakeReply::json(500, "{\"detail\":\"down\"}"));
        QVERIFY(p.show());
        QVERIFY(!p.state->loaded());
        QVERIFY(p.harness.isShown(QStringLiteral("story-card-notice")));
        QVERIFY(!p.harness.find(QStringLiteral("story-card-save"))->isEnabled());
        QVERIFY(!p.harness.isShown(QStringLiteral("story-card-panel")));
    }
};

PELARVINDE_TEST(StoryCardPageTest)
#include "tst_storycardpage.moc"
