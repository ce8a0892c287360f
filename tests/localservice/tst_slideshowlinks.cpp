// Public slideshow links through the real client against the local service: one link per
// selection, its slides changed and withdrawn, the public address read by anyone and
// showing only its own photos, and requests that are refused.
#include "api/httppelarvindeapi.h"
#include "api/records/apiexception.h"
#include "servicerunner.h"
#include "taskwait.h"
#include "testregistry.h"

#include <QBuffer>
#include <QImage>
#include <QTest>
#include <nlohmann/json.hpp>

using namespace testing;

namespace {

// Takes slideshow links through a real service. Setup signs up two accounts, giving the first two
// dives with one photo each and the second a single dive; the test slots then read that shared
// state without changing it. Calls by the link's owner go mostly through the typed client, while
// public reads and most refusals use raw requests, where the bare status can be compared. The long
// slot makes its own link and withdraws it before it ends, so the refusal slots do not depend on
// it.
QByteArray slideshowPicture(int hue) {
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(hue, 180, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

} // namespace

class SlideshowLinksTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        // A failed check in initTestCase makes Qt Test skip the remaining slots, so they can rely
        // on the ids and tokens. The base address is read only after the start has succeeded.
        QVERIFY(m_svc.start());
        HttpPelarvindeApi::Options options;
        options.baseUrl = m_svc.baseUrl();
        m_api = std::make_unique<HttpPelarvindeApi>(QStringLiteral("linux"), nullptr, options);
        m_token = signUp(m_svc, QStringLiteral("slides@example.org"));
        m_other = signUp(m_svc, QStringLiteral("other.slides@example.org"));
        QVERIFY(!m_token.isEmpty() && !m_other.isEmpty());
        // diveOf gives an empty string when the service refuses, so the check three lines down
        // covers all three dives at once.
        m_dive = diveOf(m_token, "2024-05-01T08:30:00Z");
        m_secondDive = diveOf(m_token, "2024-05-02T08:30:00Z");
        m_otherDive = diveOf(m_other, "2024-05-03T08:30:00Z");
        QVERIFY(!m_dive.isEmpty() && !m_secondDive.isEmpty() && !m_otherDive.isEmpty());
        // Hues 10 and 200 make the two JPEG files differ, so the two photos are distinct in
        // content as well as in id.
        await(m_api->uploadDiveMedia(m_token, slideshowPicture(10), QStringLiteral("image/jpeg"), m_dive,
                                     QStringLiteral("a.jpg"), std::nullopt, WriteRoute::direct));
        await(m_api->uploadDiveMedia(m_token, slideshowPicture(200), QStringLiteral("image/jpeg"), m_secondDive,
                                     QStringLiteral("b.jpg"), std::nullopt, WriteRoute::direct));
        // value(0) on an empty list gives a default item instead of reading out of range, so a
        // lost upload shows up as an empty id in the next check.
        m_photo = await(m_api->listDiveMedia(m_token, m_dive)).value(0).id;
        m_secondPhoto = await(m_api->listDiveMedia(m_token, m_secondDive)).value(0).id;
        QVERIFY(!m_photo.isEmpty() && !m_secondPhoto.isEmpty());
    }

    // Made, changed, found again, read in public, withdrawn.
    void aLinkFromMakingToWithdrawing() {
        // The second dive comes first here, while the repeated request below names the same dives
        // the other way round. Getting the same link back shows that order plays no part in what
        // counts as the same selection.
        const QStringList selection{m_secondDive, m_dive};
        const SlideshowLink made = await(m_api->createSlideshowLink(m_token, {photo(m_dive, m_photo)}, QStringLiteral("May"), selection));
        QVERIFY(made.active);
        // Both fields are optional and are dereferenced from here on, so this check has to come
        // first.
        QVERIFY(made.id && made.url);
        QVERIFY(made.url->startsWith(m_svc.baseUrl() + QStringLiteral("/slideshows/")));
        // The same selection again: the same link, not a second one.
        const SlideshowLink again =
            await(m_api->createSlideshowLink(m_token, {photo(m_dive, m_photo), photo(m_secondDive, m_secondPhoto)},
                                             QStringLiteral("May"), {m_dive, m_secondDive}));
        QCOMPARE(again.id, made.id);
        QCOMPARE(again.url, made.url);
        QList<SlideshowLink> listed = await(m_api->listSlideshowLinks(m_token));
        QCOMPARE(listed.size(), 1);
        QStringList sorted = selection;
        std::sort(sorted.begin(), sorted.end());
        // The selection was sent as second, first and is expected back sorted by id, whatever
        // order the request used.
        QCOMPARE(listed.first().selection, sorted);
        QVERIFY(await(m_api->listSlideshowLinks(m_other)).isEmpty());

        // Anyone with the address reads the slides, without signing in.
        RawAnswer shown = rawRequest("GET", QUrl(*made.url));
        QCOMPARE(shown.status, 200);
        Json body = Json::parse(shown.body.toStdString());
        QVERIFY(body["title"] == "May");
        // The first request held one slide and the repeated one two. Two slides here mean the
        // repeat replaced the contents of the existing link.
        QVERIFY(body["slides"].size() == 2u);
        QVERIFY(body["slides"][0]["media_id"] == m_photo.toStdString());
        // Kept beyond this step: the same photo address is asked for again once the link has
        // dropped that slide.
        const QString photoUrl = QString::fromStdString(body["slides"][0]["photo_url"].get<std::string>());
        const RawAnswer picture = rawRequest("GET", QUrl(photoUrl));
        QCOMPARE(picture.status, 200);
        // fromData gives a null image for bytes it cannot decode, so this proves a real picture
        // was served and not just a 200.
        QVERIFY(!QImage::fromData(picture.body).isNull());

        // Changed: one slide and a globe.
        SlideshowLinkSlideIn globe;
        // A globe slide names a dive and a site but carries no media id, unlike the slides that
        // photo() builds.
        globe.kind = QStringLiteral("globe");
        globe.diveId = m_secondDive;
        globe.siteId = QStringLiteral("s1");
        const SlideshowLink changed =
            await(m_api->updateSlideshowLink(m_token, *made.id, {globe, photo(m_secondDive, m_secondPhoto)}, QStringLiteral("June")));
        // An address already handed out must survive a change of title and slides, so people
        // holding it see the new contents.
        QCOMPARE(changed.url, made.url);
        body = Json::parse(rawRequest("GET", QUrl(*made.url)).body.toStdString());
        QVERIFY(body["title"] == "June");
        QVERIFY(body["slides"][0]["kind"] == "globe");
        // A photo the link no longer shows is not served through it.
        QCOMPARE(rawRequest("GET", QUrl(photoUrl)).status, 404);

        // Another account can neither change nor withdraw it.
        QCOMPARE(rawRequest("PUT", QUrl(m_svc.baseUrl() + "/me/slideshow-links/" + *made.id),
                            R"({"slides":[]})", bearer(m_other)).status, 404);
        // The answer is 404, the same as the owner gets below for a link that is gone, so the
        // reply does not reveal that the link exists. Both refusals are tried before the
        // withdrawal, since afterwards a 404 would prove nothing about ownership.
        QCOMPARE(rawRequest("DELETE", QUrl(m_svc.baseUrl() + "/me/slideshow-links/" + *made.id), {}, bearer(m_other)).status,
                 404);

        await(m_api->deleteSlideshowLink(m_token, *made.id));
        QCOMPARE(rawRequest("GET", QUrl(*made.url)).status, 404);
        QVERIFY(await(m_api->listSlideshowLinks(m_token)).isEmpty());
        // The flag starts false so that a second withdrawal which quietly succeeds fails the test
        // too. Only an ApiException carrying status 404 sets it.
        bool refused = false;
        try {
            await(m_api->deleteSlideshowLink(m_token, *made.id));
        } catch (const ApiException &error) {
            refused = error.statusCode == 404;
        }
        QVERIFY(refused);
    }

    // The words DIVE and OTHER in the rows are swapped for real dive ids by the test slot.
    void badRequestsAreRefused_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("not JSON") << QByteArray("{slides");
        QTest::newRow("not an object") << QByteArray("[1]");
        QTest::newRow("no slides") << QByteArray(R"({"title":"x"})");
        QTest::newRow("slides not a list") << QByteArray(R"({"slides":"x"})");
        QTest::newRow("a slide not an object") << QByteArray(R"({"slides":[3]})");
        QTest::newRow("an unknown kind") << QByteArray(R"({"slides":[{"kind":"video","dive_id":"x"}]})");
        QTest::newRow("a title as a number") << QByteArray(R"({"title":5,"slides":[]})");
        QTest::newRow("a selection of numbers") << QByteArray(R"({"slides":[],"selection":[1]})");
        // The dive is the caller's own, which leaves the missing media id as the only thing wrong.
        QTest::newRow("a photo without media") << QByteArray(R"({"slides":[{"kind":"photo","dive_id":"DIVE"}]})");
        // A globe needs no media id, so the refusal here comes from whose dive it is.
        QTest::newRow("another's dive") << QByteArray(R"({"slides":[{"kind":"globe","dive_id":"OTHER"}]})");
    }
    void badRequestsAreRefused() {
        QFETCH(QByteArray, body);
        // The replacement is case-sensitive, so the lower-case key dive_id stays as it is. A row
        // with "dive_id":"OTHER" ends up naming the second account's dive, and rows without either
        // word pass through unchanged.
        body.replace("OTHER", m_otherDive.toUtf8()).replace("DIVE", m_dive.toUtf8());
        const QUrl url(m_svc.baseUrl() + QStringLiteral("/me/slideshow-links"));
        const RawAnswer answer = rawRequest("POST", url, body, bearer(m_token));
        // Any 4xx will do, but a 5xx fails the row, and the service's answer is printed as the
        // reason.
        QVERIFY2(answer.status >= 400 && answer.status < 500, answer.body.constData());
        // The same bad body without a token must give 401, so the missing sign-in is reported
        // ahead of the faults in the body.
        QCOMPARE(rawRequest("POST", url, body).status, 401);
        QVERIFY(m_svc.running());
    }

    void anOthersPhotoCannotBeShown() {
        // The dive and photo belong together and are real; the first account used the same pair
        // for its own link. Only the token is wrong, so 422 comes from ownership and not from the
        // shape of the body.
        const QByteArray body = QStringLiteral(R"({"slides":[{"kind":"photo","dive_id":"%1","media_id":"%2"}]})")
                                    .arg(m_dive, m_photo)
                                    .toUtf8();
        QCOMPARE(rawRequest("POST", QUrl(m_svc.baseUrl() + "/me/slideshow-links"), body, bearer(m_other)).status, 422);
        QCOMPARE(rawRequest("GET", QUrl(m_svc.baseUrl() + "/slideshows/nothing-here")).status, 404);
    }

private:
    SlideshowLinkSlideIn photo(const QString &dive, const QString &media) {
        SlideshowLinkSlideIn in;
        in.kind = QStringLiteral("photo");
        in.diveId = dive;
        in.mediaId = media;
        return in;
    }

    // Posts a dive with only a start time and gives its id, or an empty string for a status other
    // than 200 or 201. The time is pasted into the JSON unescaped, so it must hold no quotes or
    // backslashes.
    QString diveOf(const QString &token, const char *startedAt) {
        const RawAnswer answer = rawRequest("POST", QUrl(m_svc.baseUrl() + QStringLiteral("/dives")),
                                            QByteArray(R"({"started_at":")") + startedAt + "\"}", bearer(token));
        if (answer.status != 201 && answer.status != 200) return {};
        return QString::fromStdString(Json::parse(answer.body.toStdString()).value("id", std::string()));
    }

    // Members are destroyed in reverse order, so the client declared below goes away before the
    // service it talks to.
    LocalService m_svc;
    std::unique_ptr<HttpPelarvindeApi> m_api;
    QString m_token;
    QString m_other;
    QString m_dive;
    QString m_secondDive;
    QString m_otherDive;
    QString m_photo;
    QString m_secondPhoto;
};

PELARVINDE_TEST(SlideshowLinksTest)
#include "tst_slideshowlinks.moc"
