/*
 * Runs the globe page on canned answers and a clock moved by hand, while its requests still go
 * through the real HTTP client. The fixture starts with empty answers and builds the page at first
 * use, so a test replaces routes or changes the session before calling started(). After that,
 * pass() lets timers and replies take their turn.
 */
#pragma once

#include "api/httppelarvindeapi.h"
#include "api/records/session.h"
#include "fakeplatform.h"
#include "fakeservice.h"
#include "features/globe/globepagestate.h"
#include "features/globe/globeselectioncontroller.h"

#include <QTest>
#include <memory>

namespace testing {

// A marker answer of single sites ("id:layer:lat:lon") and clusters ("id:layer:lat:lon:n:level").
inline QByteArray markersAnswer(const QStringList &markers, const QStringList &skipped = {}) {
    QStringList items;
    for (const QString &m : markers) {
        const QStringList p = m.split(QLatin1Char(':'));
        // The closing brace is left off so that cluster fields can still be added. The id doubles
        // as the label.
        QString item = QStringLiteral(R"({"site_id":"%1","layer":"%2","lat":%3,"lon":%4,"label":"%1")")
                           .arg(p[0], p[1], p[2], p[3]);
        // A marker has four parts or six; five would read past the list. "c1:own:10:20:5:2"
        // becomes a cluster of 5 at level 2 with the id "cl-c1".
        if (p.size() > 4)
            item += QStringLiteral(R"(,"clustered":%1,"cluster_level":%2,"cluster_id":"cl-%3")").arg(p[4], p[5], p[0]);
        items << item + QLatin1Char('}');
    }
    QStringList skippedJson;
    for (const QString &s : skipped) skippedJson << QLatin1Char('"') + s + QLatin1Char('"');
    return (QStringLiteral(R"({"items":[)") + items.join(QLatin1Char(',')) + QStringLiteral(R"(],"skipped_layers":[)") +
            skippedJson.join(QLatin1Char(',')) + QStringLiteral("]}"))
        .toUtf8();
}

// The globe page against a fake service, without a window; the globe view is not built,
// so every camera move lands at once.
struct GlobeFixture {
    GlobeFixture() {
        fake.start();
        HttpPelarvindeApi::Options options;
        options.baseUrl = fake.baseUrl().toString();
        api = std::make_unique<HttpPelarvindeApi>(QStringLiteral("linux"), nullptr, options);
        session.accessToken = QStringLiteral("tok");
        session.userId = QStringLiteral("u1");
        session.email = QStringLiteral("Diver@Example.org");
        fake.route("GET", "/globe/markers", FakeReply::json(200, markersAnswer({})));
        fake.route("GET", "/me/globe-prefs", FakeReply::json(200, "{}"));
        fake.route("PUT", "/me/globe-prefs", FakeReply::json(200, "{}"));
        fake.route("GET", "/me/horizon", FakeReply::json(200, R"({"trips":[],"sites":[]})"));
        fake.route("GET", "/me/chats", FakeReply::json(200, "[]"));
    }

    GlobePageState &page() {
        if (!state) {
            GlobePageState::Services services;
            services.api = api.get();
            // Session and reduceMotion are looked up at each call, so a test may change them
            // later. The lambdas hold `this`, so the fixture must stay where it was built.
            services.session = [this] { return session; };
            services.reduceMotion = [this] { return reduceMotion; };
            state = std::make_unique<GlobePageState>(std::move(services));
            state->setSelectionController(&selection);
        }
        return *state;
    }
    GlobePageState &started() {
        page().start();
        return *state;
    }
    int markerRequests() const { return fake.count("GET", "/globe/markers"); }
    // Lets the clock pass in small steps, so that waits and answers interleave as they would.
    void pass(qint64 ms) {
        // pass(50) advances 20, 20 and 10 ms, and the event loop runs after each step.
        for (qint64 done = 0; done < ms; done += 20) {
            platform.clock.advanceMs(std::min<qint64>(20, ms - done));
            QTest::qWait(1);
        }
    }

    FakePlatform platform;
    FakeService fake;
    std::unique_ptr<HttpPelarvindeApi> api;
    Session session;
    bool reduceMotion = false;
    GlobeSelectionController selection;
    // Declared last so that it is destroyed first, while the api and selection it points to still
    // exist.
    std::unique_ptr<GlobePageState> state;
};

} // namespace testing
