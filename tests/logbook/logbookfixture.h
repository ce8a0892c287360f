/*
 * Runs a logbook page state against a fake HTTP service and supplies dives for it to list. The
 * fixture's constructor starts the service, points the API client at it and routes the dive list
 * to a function that pages through the fixture's own lists. A test sets the fixture's fields first
 * and then calls makeState, which hands them over, starts the state and waits for its first load.
 * The state receives raw pointers into the fixture, so it has to be destroyed before the fixture.
 */
#pragma once

#include "api/httppelarvindeapi.h"
#include "api/records/session.h"
#include "fakeplatform.h"
#include "fakeservice.h"
#include "features/logbook/logbookpagestate.h"
#include "media/videoplayback.h"
#include "offline/offlineengine.h"
#include "offline/revisioncounters.h"
#include "offline/spotlightstore.h"
#include "shell/logbookscreens.h"
#include "taskwait.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <memory>

namespace testing {

// One dive as the service lists it: numbered from 1, a day apart, 45 minutes long.
inline QJsonObject logbookDiveJson(int n) {
    QJsonObject dive;
    // Pads the number to five digits, 7 giving "d00007", so ids sort as text in the same order as
    // the dives up to 99999.
    dive.insert(QStringLiteral("id"), QStringLiteral("d%1").arg(n, 5, 10, QLatin1Char('0')));
    // Dive 1 falls on 2 January 2020 at 09:00 UTC, and a higher number is always a later dive.
    dive.insert(QStringLiteral("started_at"),
                QDateTime(QDate(2020, 1, 1), QTime(9, 0), Qt::UTC).addDays(n).toString(Qt::ISODate));
    dive.insert(QStringLiteral("number"), n);
    dive.insert(QStringLiteral("duration_s"), 2700);
    // Depths run from 10 to 39 m and start over: n = 29 gives 39, n = 30 gives 10.
    dive.insert(QStringLiteral("max_depth_m"), 10.0 + n % 30);
    // Site names repeat every 17 dives, from "Site 0" to "Site 16", so a longer logbook has
    // several dives at one site.
    dive.insert(QStringLiteral("site_name"), QStringLiteral("Site %1").arg(n % 17));
    return dive;
}

// The logbook's state against a fake service that lists `dives` in pages, with the
// fake platform's manual clock and revision counters of its own.
struct LogbookFixture {
    explicit LogbookFixture(int diveCount = 0) {
        for (int i = 1; i <= diveCount; ++i)
            dives << logbookDiveJson(i);
        // The service is started before its base URL is read for the client below.
        fake.start();
        HttpPelarvindeApi::Options options;
        options.baseUrl = fake.baseUrl().toString();
        api = std::make_unique<HttpPelarvindeApi>(QStringLiteral("macos"), &engine, options);
        session.accessToken = QStringLiteral("tok");
        session.userId = QStringLiteral("u1");
        session.firstName = QStringLiteral("Ana");
        // The handler reads the lists anew at each request, so a test may change them after
        // construction. It keeps `this`, so the fixture must stay where it was built.
        fake.route("GET", "/dives", [this](const FakeRequest &request) { return listPage(request); });
    }

    // Answers one page of the own or the shared dives, in list order. A missing offset or limit
    // reads as 0, and a limit of 0 gives an empty page.
    FakeReply listPage(const FakeRequest &request) {
        const bool isShared = request.query.queryItemValue(QStringLiteral("shared")) == QLatin1String("true");
        const QList<QJsonObject> &source = isShared ? shared : dives;
        const int offset = request.query.queryItemValue(QStringLiteral("offset")).toInt();
        const int limit = request.query.queryItemValue(QStringLiteral("limit")).toInt();
        // Fails just the own page that starts at this offset: with 100, the page at 0 still loads.
        // The default of -1 matches no page, as offsets start at 0.
        if (!isShared && failAtOffset == offset) return FakeReply::json(400, "{}");
        QJsonArray items;
        // The last page may be short: 250 dives asked at offset 200 with limit 100 give 50 items,
        // and an offset past the end gives none.
        for (int i = offset; i < std::min<int>(offset + limit, source.size()); ++i)
            items.append(source[i]);
        QJsonObject body;
        body.insert(QStringLiteral("items"), items);
        // Lets a test report a total that disagrees with the items, for the shared list as well.
        // Zero is a real override; only a negative value turns it off.
        body.insert(QStringLiteral("total"), totalOverride >= 0 ? totalOverride : int(source.size()));
        return FakeReply::json(200, QJsonDocument(body).toJson(QJsonDocument::Compact));
    }

    // Shows which pages of the own logbook were asked for. Repeated requests stay in the list, and
    // a request without an offset appears as 0.
    QList<int> ownOffsets() const {
        QList<int> out;
        for (const FakeRequest &r : fake.requests("GET", QStringLiteral("/dives")))
            if (r.query.queryItemValue(QStringLiteral("shared")) != QLatin1String("true"))
                out << r.query.queryItemValue(QStringLiteral("offset")).toInt();
        return out;
    }

    // A state whose first load has ended.
    std::unique_ptr<LogbookPageState> makeState() {
        LogbookPageState::Services services;
        services.api = api.get();
        services.engine = &engine;
        services.clock = &platform.clock;
        // The session is read through a function, so a later change to the fixture's `session` is
        // seen the next time it is called.
        services.session = [this] { return session; };
        // Has to happen before the state is built. It dereferences the user id, so a test that
        // clears the id must leave spotlightSeen false.
        if (spotlightSeen) SpotlightStore(*session.userId).mark();
        // The screens the shell installs: the same routine.
        installLogbookScreens(services, api.get(), services.session, {});
        // These assignments come after the install call, so the test's screens replace the
        // shell's. The catalogue screens are replaced even when left at their default; the group
        // and add screens only when a test has set them.
        services.catalogScreens = catalogScreens;
        if (groupScreens) services.groupScreens = *groupScreens;
        if (addScreens) services.addScreens = *addScreens;
        services.makeVideoPlayback = makeVideoPlayback;
        auto state = std::make_unique<LogbookPageState>(services);
        state->start();
        waitIdle(*state);
        return state;
    }

    // Processes events until the load and its extras are done or the limit has passed. An error
    // text ends the wait for the extras, since they may not arrive after a failed load. The result
    // covers only the load: true does not promise that the extras are there.
    static bool waitIdle(const LogbookPageState &state, int limitMs = 10000) {
        QElapsedTimer timer;
        timer.start();
        while ((state.loading() || (!state.extrasLoaded() && state.errorText().isEmpty())) &&
               timer.elapsed() < limitMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return !state.loading();
    }

    // Member order matters, as destruction runs in reverse. The platform comes first and outlives
    // the rest, the counters precede the scope that refers to them, and the engine precedes the
    // API client that holds its address.
    FakePlatform platform;
    RevisionCounters counters;
    RevisionCounters::Scope countersScope{counters};
    FakeService fake;
    OfflineEngine engine;
    std::unique_ptr<HttpPelarvindeApi> api;
    Session session;
    QList<QJsonObject> dives;
    QList<QJsonObject> shared;
    int failAtOffset = -1;
    int totalOverride = -1;
    bool spotlightSeen = false;
    std::function<std::unique_ptr<VideoPlayback>()> makeVideoPlayback;
    // The catalogue screens a test stands in for.
    LogbookCatalogScreens catalogScreens;
    // In place of the shell's group screens.
    std::optional<LogbookGroupScreens> groupScreens;
    // In place of the editors and join-code screens the toolbar opens.
    std::optional<LogbookAddScreens> addScreens;
};

// A small logbook with two trips, a category, loose dives and sites.
inline void fillShotLogbook(LogbookFixture &f) {
    // A null trip or category and a sac of 0 mean that the field is left out of the JSON, not sent
    // as null or zero.
    struct Row {
        const char *site;
        const char *country;
        const char *trip;
        const char *category;
        double depth;
        int minutes;
        int sac;
    };
    const Row rows[] = {
        {"Thistlegorm", "EG", "t-eg", "c-wreck", 30.4, 48, 14260},
        {"Ras Mohammed", "EG", "t-eg", nullptr, 24.0, 55, 15100},
        {"Shark Reef", "EG", "t-eg", nullptr, 27.5, 51, 0},
        {"Zeelandbrug", "NL", nullptr, nullptr, 14.2, 62, 0},
        {"Gavershoek", "NL", nullptr, "c-wreck", 18.6, 70, 16300},
        {"Blue Hole", "EG", "t-da", nullptr, 32.0, 41, 0},
        {"Canyon", "EG", "t-da", nullptr, 29.3, 46, 13800},
        {"Vobster Quay", "GB", nullptr, nullptr, 21.0, 38, 0},
    };
    const QDateTime start(QDate(2025, 10, 4), QTime(8, 30), Qt::UTC);
    int n = 1;
    for (const Row &row : rows) {
        QJsonObject dive;
        dive.insert("id", QStringLiteral("s%1").arg(n));
        // Dives are five hours apart: the first starts on 4 October at 13:30 UTC, the eighth on 6
        // October at 00:30.
        dive.insert("started_at", start.addSecs(qint64(n) * 5 * 3600).toString(Qt::ISODate));
        // Numbers run from 121 to 128, as if an older part of the logbook came before these.
        dive.insert("number", 120 + n);
        dive.insert("duration_s", row.minutes * 60);
        dive.insert("max_depth_m", row.depth);
        dive.insert("site_name", QString::fromUtf8(row.site));
        dive.insert("site_country_code", QString::fromLatin1(row.country));
        if (row.trip) dive.insert("trip_id", QString::fromLatin1(row.trip));
        if (row.category) dive.insert("category_id", QString::fromLatin1(row.category));
        if (row.sac) dive.insert("sac_ml_min", row.sac);
        if (n == 4) dive.insert("locked", true);
        if (n == 2) dive.insert("heart_count", 3);
        // Blue Hole is the one dive with buddies, a confirmed role and coordinates. The buddy ids
        // and names are parallel lists, so keep them the same length.
        if (n == 6) {
            dive.insert("buddy_ids", QJsonArray{"b1", "b2", "b3", "b4"});
            dive.insert("buddy_names", QJsonArray{"Ann", "Ben", "Cas", "Dee"});
            dive.insert("confirmed_roles", QJsonArray{"instructor"});
            dive.insert("site_latitude", 28.57);
            dive.insert("site_longitude", 34.54);
        }
        // Canyon carries owner "u2" while the fixture's session is "u1", which puts another
        // person's dive among the listed ones.
        if (n == 7) {
            dive.insert("owner_id", QStringLiteral("u2"));
            dive.insert("owner_name", QStringLiteral("Mia"));
        }
        // Prepending puts the newest dive first, so number 128 opens the first page. The fixture's
        // constructor appends instead and lists its dives oldest first.
        f.dives.prepend(dive);
        ++n;
    }
    f.fake.route("GET", "/me/dive-adopts",
                 FakeReply::json(200, R"([{"id":"a1","from_name":"Mia","started_at":"2025-10-05T09:00:00Z",)"
                                      R"("allow_media":true}])"));
    f.session.diveValidation = true;
    // The trip ids here and the category id below have to match those in the rows, or the dives
    // would refer to groups that the service does not list.
    f.fake.route("GET", "/trips",
                 FakeReply::json(200, "{\"items\":[{\"id\":\"t-eg\",\"name\":\"Egypt 2025\"},"
                                      "{\"id\":\"t-da\",\"name\":\"Dahab weekend\"}]}"));
    f.fake.route("GET", "/categories",
                 FakeReply::json(200, "{\"items\":[{\"id\":\"c-wreck\",\"name\":\"Wrecks\"}]}"));
    f.fake.route("GET", "/sites/mine",
                 FakeReply::json(200,
                                 "{\"items\":[{\"id\":\"p1\",\"name\":\"Thistlegorm\",\"region\":\"Red Sea\","
                                 "\"dive_count\":1},{\"id\":\"p2\",\"name\":\"Zeelandbrug\",\"region\":"
                                 "\"Oosterschelde\",\"dive_count\":1}]}"));
}

} // namespace testing
