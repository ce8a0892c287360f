// The site page opened on a site with 500 dives, 200 species sighted around it and 60
// photos: the time from opening to the first frame drawn after every answer was taken in,
// against the same page on a site with nothing, both served by the same fake service.
// Targets: at most 2× the empty page and under 100 ms.
#include "api/httppelarvindeapi.h"
#include "api/records/session.h"
#include "benchtiming.h"
#include "fakeplatform.h"
#include "fakeservice.h"
#include "features/sites/page/sitedetailpagestate.h"
#include "l10n/uicopy.h"
#include "offline/detailmemorycache.h"
#include "offline/offlineengine.h"
#include "qmlharness.h"
#include "widgets/navigator/appnavigator.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <cstdio>
#include <memory>
#include <vector>

using testing::FakeReply;

namespace {

constexpr int kRuns = 9;

QByteArray fullSite() {
    QByteArray gallery;
    for (int i = 0; i < 60; ++i)
        gallery += (i ? "," : "") + QByteArray(R"({"url":"http://127.0.0.1:9/photo-)") + QByteArray::number(i) + R"(.jpg"})";
    return R"({"id":"s1","name":"Reef","source":"own","latitude":52.5,"longitude":-4.25,"country_code":"NL",
      "own_dive_count":500,"gallery":[)" + gallery + "]}";
}

QByteArray fullDives() {
    QByteArray items;
    for (int i = 0; i < 500; ++i)
        items += (i ? "," : "") + QByteArray(R"({"id":"d)") + QByteArray::number(i) +
                 R"(","started_at":"2024-05-01T08:30:00Z","number":)" + QByteArray::number(i + 1) +
                 R"(,"site_name":"Reef","max_depth_m":20,"duration_s":2700})";
    return R"({"items":[)" + items + R"(],"total":500})";
}

QByteArray fullLife() {
    QByteArray animals;
    for (int i = 0; i < 200; ++i)
        animals += (i ? "," : "") + QByteArray(R"({"taxon":{"id":"t)") + QByteArray::number(i) +
                   R"(","scientific_name":"Species )" + QByteArray::number(i) + R"(","vernacular_en":"Fish )" +
                   QByteArray::number(i) + R"("},"score":)" + QByteArray::number(200 - i) + "}";
    return R"({"animals":[)" + animals + R"(],"plants":[]})";
}

QByteArray fullSeason() {
    QByteArray months, dives, climate;
    for (int m = 1; m <= 12; ++m) {
        const QByteArray n = QByteArray::number(m);
        months += (m > 1 ? "," : "") + QByteArray(R"({"month":)") + n + R"(,"observations":)" + QByteArray::number(m * 17) +
                  R"(,"relative":)" + QByteArray::number(m / 12.0) + "}";
        dives += (m > 1 ? "," : "") + QByteArray(R"({"month":)") + n + R"(,"own":40,"visible":3,"relative":0.5})";
        climate += (m > 1 ? "," : "") + QByteArray(R"({"month":)") + n + R"(,"sst_c":)" + QByteArray::number(8 + m) +
                   R"(,"wave_height_m":1.2})";
    }
    return R"({"months":[)" + months + R"(],"dives":[)" + dives + R"(],"climate":[)" + climate + "]}";
}

struct Answers {
    QByteArray site, dives, life, season, board;
};

// One opening: from the call to the frame drawn after the page took every answer in.
double openOnce(const Answers &answers) {
    testing::FakePlatform platform;
    testing::FakeService fake;
    fake.start();
    fake.route("GET", "/sites/{id}", FakeReply::json(200, answers.site));
    fake.route("GET", "/dives", FakeReply::json(200, answers.dives));
    fake.route("GET", "/buddies", FakeReply::json(200, R"({"items":[]})"));
    fake.route("GET", "/me/horizon", FakeReply::json(200, R"({"trips":[],"sites":[]})"));
    fake.route("GET", "/sites/{id}/life", FakeReply::json(200, answers.life));
    fake.route("GET", "/sites/{id}/season", FakeReply::json(200, answers.season));
    fake.route("GET", "/sites/{id}/board", FakeReply::json(200, answers.board));
    HttpPelarvindeApi::Options options;
    options.baseUrl = fake.baseUrl().toString();
    OfflineEngine outbox;
    HttpPelarvindeApi api(QStringLiteral("macos"), &outbox, options);
    Session session;
    session.accessToken = QStringLiteral("tok");
    session.userId = QStringLiteral("u1");
    session.communityBoard = true;
    testing::QmlHarness harness(QSize(1280, 800));
    AppNavigator navigator;
    harness.hostNavigator(&navigator);
    harness.settle();

    SiteDetailServices services;
    services.api = &api;
    services.session = [session] { return session; };
    SiteOpening opening;
    opening.siteId = QStringLiteral("s1");
    opening.label = QStringLiteral("Reef");
    QElapsedTimer timer;
    timer.start();
    QCoro::Task<> shown = showSiteDetailPage(services, opening);
    const auto done = [&] {
        QQuickItem *page = harness.find(QStringLiteral("site-detail-page"));
        auto *state = page ? qobject_cast<SiteDetailPageState *>(page->property("state").value<QObject *>()) : nullptr;
        return state && state->hasDetail() && !state->loading() && !state->lifeLoading() && !state->boardLoading() &&
               fake.count("GET", "/sites/s1/season") > 0 && fake.count("GET", "/dives") > 0;
    };
    harness.waitFor(done, 10'000);
    QSignalSpy drawn(harness.window(), &QQuickWindow::frameSwapped);
    harness.window()->update();
    drawn.wait(1000);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    detailCacheFor(api).invalidateSite(QStringLiteral("s1"));
    return ms;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    UiCopy::bind(QStringLiteral("en"));
    const Answers empty{R"({"id":"s1","name":"Reef","source":"own"})", R"({"items":[],"total":0})",
                        R"({"animals":[],"plants":[]})", R"({"months":[]})", R"({"own_log_count":0})"};
    Answers full{fullSite(), fullDives(), fullLife(), fullSeason(), R"({"own_log_count":500})"};
    // "--only site|dives|life|season": the other answers stay empty, to see what costs.
    const QStringList args = app.arguments();
    if (const qsizetype at = args.indexOf(QStringLiteral("--only")); at >= 0 && at + 1 < args.size()) {
        const QString only = args.at(at + 1);
        if (only != QLatin1String("site")) full.site = empty.site;
        if (only != QLatin1String("dives")) full.dives = empty.dives;
        if (only != QLatin1String("life")) full.life = empty.life;
        if (only != QLatin1String("season")) full.season = empty.season;
    }
    openOnce(empty); // the first opening also loads the QML types
    std::vector<double> fullTimes, emptyTimes, ratios;
    for (int run = 0; run < kRuns; ++run) {
        double f = 0, e = 0;
        if (run % 2 == 0) {
            f = openOnce(full);
            e = openOnce(empty);
        } else {
            e = openOnce(empty);
            f = openOnce(full);
        }
        fullTimes.push_back(f);
        emptyTimes.push_back(e);
        ratios.push_back(f / e);
    }
    std::printf("site with 500 dives, 200 species, 60 photos: %.1f ms; empty site: %.1f ms; ratio %.2f (%d runs)\n",
                median(fullTimes), median(emptyTimes), median(ratios), kRuns);
    std::printf("targets: ratio <= 2.00 and under 100 ms: %s\n",
                median(ratios) <= 2.0 && median(fullTimes) < 100 ? "met" : "missed");
    return 0;
}
