#pragma once

#include "api/httppelarvindeapi.h"
#include "api/records/session.h"
#include "fakeplatform.h"
#include "fakeservice.h"
#include "features/logbook/logbookpagestate.h"
#include "offline/offlineengine.h"
#include "offline/revisioncounters.h"
#include "taskwait.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <memory>

namespace testing {

// One dive as the service lists it: numbered from 1, a day apart, 45 minutes long.
inline QJsonObject logbookDiveJson(int n) {
    QJsonObject dive;
    dive.insert(QStringLiteral("id"), QStringLiteral("d%1").arg(n, 5, 10, QLatin1Char('0')));
    dive.insert(QStringLiteral("started_at"),
                QDateTime(QDate(2020, 1, 1), QTime(9, 0), Qt::UTC).addDays(n).toString(Qt::ISODate));
    dive.insert(QStringLiteral("number"), n);
    dive.insert(QStringLiteral("duration_s"), 2700);
    dive.insert(QStringLiteral("max_depth_m"), 10.0 + n % 30);
    dive.insert(QStringLiteral("site_name"), QStringLiteral("Site %1").arg(n % 17));
    return dive;
}

// The logbook's state against a fake service that lists `dives` in pages, with the
// fake platform's manual clock and revision counters of its own.
struct LogbookFixture {
    explicit LogbookFixture(int diveCount = 0) {
        for (int i = 1; i <= diveCount; ++i)
            dives << logbookDiveJson(i);
        fake.start();
        HttpPelarvindeApi::Options options;
        options.baseUrl = fake.baseUrl().toString();
        api = std::make_unique<HttpPelarvindeApi>(QStringLiteral("macos"), &engine, options);
        session.accessToken = QStringLiteral("tok");
        session.userId = QStringLiteral("u1");
        session.firstName = QStringLiteral("Ana");
        fake.route("GET", "/dives", [this](const FakeRequest &request) { return listPage(request); });
    }

    FakeReply listPage(const FakeRequest &request) {
        const bool isShared = request.query.queryItemValue(QStringLiteral("shared")) == QLatin1String("true");
        const QList<QJsonObject> &source = isShared ? shared : dives;
        const int offset = request.query.queryItemValue(QStringLiteral("offset")).toInt();
        const int limit = request.query.queryItemValue(QStringLiteral("limit")).toInt();
        if (!isShared && failAtOffset == offset) return FakeReply::json(400, "{}");
        QJsonArray items;
        for (int i = offset; i < std::min<int>(offset + limit, source.size()); ++i)
            items.append(source[i]);
        QJsonObject body;
        body.insert(QStringLiteral("items"), items);
        body.insert(QStringLiteral("total"), totalOverride >= 0 ? totalOverride : int(source.size()));
        return FakeReply::json(200, QJsonDocument(body).toJson(QJsonDocument::Compact));
    }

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
        services.session = [this] { return session; };
        services.spotlightSeen = [this](const QString &) { return spotlightSeen; };
        auto state = std::make_unique<LogbookPageState>(services);
        waitIdle(*state);
        return state;
    }

    static bool waitIdle(const LogbookPageState &state, int limitMs = 10000) {
        QElapsedTimer timer;
        timer.start();
        while ((state.loading() || (!state.extrasLoaded() && state.loadError().isEmpty())) &&
               timer.elapsed() < limitMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return !state.loading();
    }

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
};

} // namespace testing
