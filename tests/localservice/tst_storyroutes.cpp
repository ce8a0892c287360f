// A dive's story card link through the real client against the local service: off until
// made, the flags stored and read back, the public page showing only what they allow, a
// withdrawn link gone for good, another account's dive refused, and bad bodies refused.
#include "api/httppelarvindeapi.h"
#include "api/records/apiexception.h"
#include "fakeplatform.h"
#include "servicerunner.h"
#include "taskwait.h"
#include "testregistry.h"

#include <QTest>
#include <nlohmann/json.hpp>

using namespace testing;

// Follows the story card link of a single dive that setup creates together with its site. The
// typed client makes, reads and deletes the link, and raw requests check the stored JSON, the
// public page and the refusals. Slots run in the order they are declared and share that dive: the
// first must end with its link deleted, because the last expects no active link after each refused
// body.
class StoryRoutesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_svc.start());
        HttpPelarvindeApi::Options options;
        options.baseUrl = m_svc.baseUrl();
        m_api = std::make_unique<HttpPelarvindeApi>(QStringLiteral("linux"), nullptr, options);
        m_token = signUp(m_svc, QStringLiteral("story@example.org"));
        m_other = signUp(m_svc, QStringLiteral("story.other@example.org"));
        QVERIFY(!m_token.isEmpty() && !m_other.isEmpty());
        NewSite site;
        // The angle brackets are there for the public page, which has to show them escaped.
        site.name = QStringLiteral("Blue <Hole>");
        const QString siteId = await(m_api->createSite(m_token, site)).id;
        DiveDraft draft;
        draft.startedAt = Instant::fromMsecs(1'710'244'800'000);
        // These two values come back on the page: 2520 s is 42 min, and the depth is printed as
        // 31.5 m.
        draft.durationS = 2520;
        draft.maxDepthM = 31.5;
        draft.siteId = siteId;
        // Posting the draft raw lets the test check for 201 and take the new dive's id straight
        // from the answer.
        const RawAnswer raw = rawRequest("POST", QUrl(m_svc.baseUrl() + QStringLiteral("/dives")),
                                         QByteArray::fromStdString(draft.toJson().dump()), bearer(m_token));
        QCOMPARE(raw.status, 201);
        m_dive = QString::fromStdString(Json::parse(raw.body.toStdString())["id"].get<std::string>());
    }

    void theLinkIsMadeShownAndWithdrawn() {
        // Asking before a link was made is not an error: the answer is an inactive link without an
        // address.
        StoryCardLink none = await(m_api->getStoryCardLink(m_token, m_dive));
        QVERIFY(!none.active);
        QVERIFY(!none.url);
        // Each inner list of name and value pairs becomes a JSON object. The points match the
        // dive: t ends at its duration of 2520 and d peaks at its greatest depth of 31.5.
        Json depth = Json::array({{{"t", 0}, {"d", 0.0}}, {{"t", 600}, {"d", 31.5}}, {{"t", 2520}, {"d", 0.0}}});
        const StoryCardLink made = await(m_api->putStoryCardLink(m_token, QStringLiteral("profile"), depth, m_dive,
                                                                 false, false, true, false));
        QVERIFY(made.active);
        QVERIFY(made.url && made.url->startsWith(m_svc.baseUrl() + QStringLiteral("/story/")));
        // The same address for changed flags; the read gives what was stored.
        const StoryCardLink changed = await(m_api->putStoryCardLink(m_token, QStringLiteral("profile"), depth, m_dive,
                                                                    false, true, true, false));
        // Only the second of the four flags differs between the two puts, so this second put must
        // update the link in place and not make a new one.
        QCOMPARE(changed.url, made.url);
        // Read raw so that the service's own key names and values are compared, not the client's
        // view of them.
        const RawAnswer read = rawRequest("GET", QUrl(m_svc.baseUrl() + QStringLiteral("/dives/") + m_dive +
                                                      QStringLiteral("/story-card-link")),
                                          {}, bearer(m_token));
        const Json stored = Json::parse(read.body.toStdString());
        // Comparing with Json(true) checks the type as well: the text "true" would not be equal.
        QVERIFY(stored["show_name"] == Json(true));
        QVERIFY(stored["show_buddies"] == Json(false));
        QVERIFY(stored["card_kind"] == Json("profile"));

        // The public page: no sign-in, the site escaped, the profile drawn.
        const RawAnswer page = rawRequest("GET", QUrl(*made.url));
        QCOMPARE(page.status, 200);
        const QString html = QString::fromUtf8(page.body);
        // The escaped form must appear, since a raw <Hole> would be read by a browser as a tag.
        // The whole page is printed if the check fails.
        QVERIFY2(html.contains(QStringLiteral("Blue &lt;Hole&gt;")), qPrintable(html));
        QVERIFY(html.contains(QStringLiteral("31.5 m · 42 min")));
        QVERIFY(html.contains(QStringLiteral("<polyline")));

        // Has to come before the deletion, while there is still a link to mark. The result is not
        // looked at, but a refusal would leave await as an exception.
        await(m_api->markStoryCardShared(m_token, m_dive));
        await(m_api->deleteStoryCardLink(m_token, m_dive));
        QVERIFY(!await(m_api->getStoryCardLink(m_token, m_dive)).active);
        QCOMPARE(rawRequest("GET", QUrl(*made.url)).status, 404);
        // An empty profile is accepted for this kind of card. The new link must get a new address,
        // so whoever kept the withdrawn one does not regain access when the owner shares again.
        const StoryCardLink again = await(m_api->putStoryCardLink(m_token, QStringLiteral("story"), Json::array(), m_dive,
                                                                  false, true, true, false));
        QVERIFY(again.url && again.url != made.url);
        // Leaves the dive without a link, which badBodiesAreRefused counts on.
        await(m_api->deleteStoryCardLink(m_token, m_dive));
    }

    // Another account's dive is unknown to the link: the page hides the switch on a 404.
    void anotherAccountsDiveAnswers404() {
        try {
            (void)await(m_api->getStoryCardLink(m_other, m_dive));
            // Reached only if the call was not refused. QFAIL returns from the slot, so the catch
            // below does not hide it.
            QFAIL("no refusal");
        } catch (const ApiException &error) {
            QCOMPARE(error.statusCode, std::optional<int>(404));
        }
        const QString base = m_svc.baseUrl() + QStringLiteral("/dives/") + m_dive + QStringLiteral("/story-card-link");
        // The body names a kind that the owner's put was allowed to use, so the 404 is about the
        // dive and not the contents.
        QCOMPARE(rawRequest("PUT", QUrl(base), R"({"card_kind":"story"})", bearer(m_other)).status, 404);
        QCOMPARE(rawRequest("DELETE", QUrl(base), {}, bearer(m_other)).status, 404);
        QCOMPARE(rawRequest("POST", QUrl(base + QStringLiteral("/shared")), {}, bearer(m_other)).status, 404);
        QCOMPARE(rawRequest("GET", QUrl(m_svc.baseUrl() + QStringLiteral("/story/nonsense-token-1"))).status, 404);
        // A quote in the address is just part of an unknown token and must end in 404, not in a
        // server error.
        QCOMPARE(rawRequest("GET", QUrl(m_svc.baseUrl() + QStringLiteral("/story/x'y"))).status, 404);
    }

    // Each row has one fault, from text that cannot be parsed down to a single wrong value inside
    // a profile point.
    void badBodiesAreRefused_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("not JSON") << QByteArray("{nope");
        QTest::newRow("not an object") << QByteArray("[1]");
        QTest::newRow("a flag as text") << QByteArray(R"({"show_name":"yes"})");
        QTest::newRow("an unknown kind") << QByteArray(R"({"card_kind":"reel"})");
        QTest::newRow("an unknown locale") << QByteArray(R"({"locale":"xx"})");
        QTest::newRow("a profile of numbers") << QByteArray(R"({"depth_profile":[1,2]})");
        QTest::newRow("a point without depth") << QByteArray(R"({"depth_profile":[{"t":5}]})");
        QTest::newRow("a negative time") << QByteArray(R"({"depth_profile":[{"t":-5,"d":3}]})");
        QTest::newRow("a profile as an object") << QByteArray(R"({"depth_profile":{"t":5}})");
    }
    void badBodiesAreRefused() {
        QFETCH(QByteArray, body);
        const QUrl url(m_svc.baseUrl() + QStringLiteral("/dives/") + m_dive + QStringLiteral("/story-card-link"));
        const RawAnswer answer = rawRequest("PUT", url, body, bearer(m_token));
        QVERIFY2(answer.status >= 400 && answer.status < 500, answer.body.constData());
        // Without a token the answer is 401 even for a body that is also bad.
        QCOMPARE(rawRequest("PUT", url, body).status, 401);
        // A refused put must leave nothing behind: the dive still has no active link after each
        // row.
        QVERIFY(!await(m_api->getStoryCardLink(m_token, m_dive)).active);
    }

private:
    LocalService m_svc;
    std::unique_ptr<HttpPelarvindeApi> m_api;
    QString m_token;
    QString m_other;
    QString m_dive;
    FakePlatform m_platform;
};

PELARVINDE_TEST(StoryRoutesTest)
#include "tst_storyroutes.moc"
