// The site page opened on a site with 500 dives, 200 species sighted around it and 60
// photos: the time from the service's answers to the first frame that shows all of them,
// the photos in view loaded and drawn, against the same page on a site with nothing, both
// served by the same fake service. The photos come from a listener of their own on 127.0.0.2,
// a host the client does not take for the service's own loopback address.
// Targets: at most 2× the empty page and under 100 ms. Also printed: the time from the
// opening itself, answers given at once.
#include "api/httppelarvindeapi.h"
#include "benchtiming.h"
#include "api/records/session.h"
#include "framewatch.h"
#include "fakeplatform.h"
#include "fakeservice.h"
#include "features/sites/page/sitedetailpagestate.h"
#include "l10n/uicopy.h"
#include "offline/detailmemorycache.h"
#include "offline/offlineengine.h"
#include "platform/detached.h"
#include "platform/framepacing.h"
#include "qmlharness.h"
#include "widgets/navigator/appnavigator.h"
#include "widgets/season/seasonstripstate.h"

#include <QBuffer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using testing::FakeReply;

namespace {

constexpr int kRuns = 15;

// A photo's address on the fake service.
QByteArray photoUrl(const QUrl &base, int i) {
    return base.toString().toUtf8() + "/photos/photo-" + QByteArray::number(i) + ".jpg";
}

// A camera's photo as the service's thumbnail gives it: 640 × 480, with some detail to code.
QByteArray photoBytes() {
    QImage image(640, 480, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb((x * 7 + y) % 256, (y * 3) % 256, (x ^ y) % 256));
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 80);
    return out;
}

QByteArray fullSite(const QUrl &base) {
    QByteArray gallery;
    for (int i = 0; i < 60; ++i)
        gallery += (i ? "," : "") + QByteArray(R"({"url":")") + photoUrl(base, i) + R"("})";
    return R"({"id":"s1","name":"Reef","source":"own","latitude":52.5,"longitude":-4.25,"country_code":"NL",
      "own_dive_count":500,"hero_url":")" + photoUrl(base, 0) + R"(","gallery":[)" + gallery + "]}";
}

QByteArrayList fullDives() {
    QByteArrayList items;
    for (int i = 0; i < 500; ++i)
        items << R"({"id":"d)" + QByteArray::number(i) + R"(","started_at":"2024-05-01T08:30:00Z","number":)" +
                     QByteArray::number(i + 1) + R"(,"site_name":"Reef","max_depth_m":20,"duration_s":2700})";
    return items;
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
    QByteArray site;
    QByteArrayList dives;
    QByteArray life, season, board;
    // What the globe or the logbook knows of the site when it opens the page.
    SiteOpening opening;
};

// The answers of one site, each held back by the gate until it opens.
void routeAnswers(testing::FakeService &fake, const Answers &answers, const std::shared_ptr<testing::ReplyGate> &gate) {
    const auto held = [gate](QByteArray body) {
        FakeReply reply = FakeReply::json(200, std::move(body));
        reply.gate = gate;
        return reply;
    };
    fake.clearRoutes();
    fake.route("GET", "/sites/{id}", held(answers.site));
    // As the service does: no more dives than the page asks for.
    fake.route("GET", "/dives", [held, dives = answers.dives](const testing::FakeRequest &request) {
        const int limit = std::clamp(request.query.queryItemValue(QStringLiteral("limit")).toInt(), 1, 500);
        return held(R"({"items":[)" + dives.mid(0, limit).join(',') + R"(],"total":)" +
                    QByteArray::number(dives.size()) + "}");
    });
    fake.route("GET", "/buddies", held(R"({"items":[]})"));
    fake.route("GET", "/me/horizon", held(R"({"trips":[],"sites":[]})"));
    fake.route("GET", "/sites/{id}/life", held(answers.life));
    fake.route("GET", "/sites/{id}/season", held(answers.season));
    fake.route("GET", "/sites/{id}/board", held(answers.board));
    fake.route("GET", "/operators/directory/nearby", held(R"({"items":[]})"));
}

// Answers every request for a photo with the same JPEG, over keep-alive connections.
class PhotoServer : public QObject {
public:
    bool start() {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
                connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                    m_pending.remove(socket);
                    socket->deleteLater();
                });
            }
        });
        return m_server.listen(QHostAddress(QStringLiteral("127.0.0.2")));
    }
    QUrl baseUrl() const { return QUrl(QStringLiteral("http://127.0.0.2:%1").arg(m_server.serverPort())); }

private:
    void answer(QTcpSocket *socket) {
        QByteArray &pending = m_pending[socket];
        pending += socket->readAll();
        // One answer for each request whose head has come in full (a GET has no body).
        for (qsizetype end = pending.indexOf("\r\n\r\n"); end >= 0; end = pending.indexOf("\r\n\r\n")) {
            pending.remove(0, end + 4);
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\nContent-Length: " +
                          QByteArray::number(m_photo.size()) + "\r\n\r\n" + m_photo);
        }
    }
    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_pending;
    const QByteArray m_photo = photoBytes();
};

// Every picture the page shows is loaded and drawn: no image in view still waits for its
// bytes or failed to read them.
bool picturesDrawn(QQuickItem *item, int *ready) {
    if (!item || !item->isVisible()) return true;
    if (item->inherits("QQuickImageBase") && !item->property("source").toUrl().isEmpty()) {
        if (item->property("status").toInt() != 1) return false; // Image.Ready
        ++*ready;
    }
    for (QQuickItem *child : item->childItems())
        if (!picturesDrawn(child, ready)) return false;
    return true;
}

struct Rig {
    testing::FakeService &fake;
    HttpPelarvindeApi &api;
    testing::QmlHarness &harness;
    Session session;
};

void openPage(Rig &rig, const SiteOpening &opening) {
    SiteDetailServices services;
    services.api = &rig.api;
    services.session = [session = rig.session] { return session; };
    runDetached(showSiteDetailPage(services, opening), "site page bench");
}

// The open page's state, looked up once it is there.
SiteDetailPageState *pageState(Rig &rig, QPointer<SiteDetailPageState> &found) {
    if (!found) {
        QQuickItem *page = rig.harness.find(QStringLiteral("site-detail-page"));
        found = page ? qobject_cast<SiteDetailPageState *>(page->property("state").value<QObject *>()) : nullptr;
    }
    return found;
}

bool tookEverything(const SiteDetailPageState *state) {
    return state && state->hasDetail() && !state->loading() && !state->lifeLoading() && !state->boardLoading() &&
           state->season()->mode() != QLatin1String("busy");
}

// Everything taken in, and the photos in view drawn when the site has photos.
bool showsEverything(Rig &rig, QPointer<SiteDetailPageState> &state) {
    if (!tookEverything(pageState(rig, state))) return false;
    int ready = 0;
    if (!picturesDrawn(rig.harness.find(QStringLiteral("site-detail-page")), &ready)) return false;
    return state->photos().isEmpty() || ready > 0;
}

void closePage(Rig &rig) {
    AppNavigator::current()->closeAll();
    rig.harness.settle();
    detailCacheFor(rig.api).invalidateSite(QStringLiteral("s1"));
}

// The page is open on its spinner and has asked for everything; the answers are let go and
// the time runs to the first frame that shows them all.
double answerToFrame(Rig &rig, const Answers &answers) {
    const auto gate = std::make_shared<testing::ReplyGate>();
    routeAnswers(rig.fake, answers, gate);
    rig.fake.clearLog();
    openPage(rig, answers.opening);
    QPointer<SiteDetailPageState> state;
    rig.harness.waitFor([&] { return pageState(rig, state) != nullptr; }, 10'000);
    // Seven asks; the client keeps six connections to a host, so the seventh waits for an answer.
    rig.fake.waitForRequests(6, 10'000);
    rig.harness.settle();
    bench::FrameWatch watch(rig.harness.window());
    const double ms = watch.measure([&] { gate->open(); }, [&] { return showsEverything(rig, state); });
    closePage(rig);
    return ms;
}

// What the user waits for: from the opening to the first frame with everything, the
// answers given at once.
double openingToFrame(Rig &rig, const Answers &answers) {
    routeAnswers(rig.fake, answers, nullptr);
    QPointer<SiteDetailPageState> state;
    bench::FrameWatch watch(rig.harness.window());
    const double ms = watch.measure([&] { openPage(rig, answers.opening); }, [&] { return showsEverything(rig, state); });
    closePage(rig);
    return ms;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv) {
    // Frames asked for as the application asks for them.
    platform::drawFramesWithoutIdleWait();
    QGuiApplication app(argc, argv);
    UiCopy::bind(QStringLiteral("en"));
    SiteOpening opening;
    opening.siteId = QStringLiteral("s1");
    opening.label = QStringLiteral("Reef");
    const Answers empty{R"({"id":"s1","name":"Reef","source":"own"})", {}, R"({"animals":[],"plants":[]})",
                        R"({"months":[]})", R"({"own_log_count":0})", opening};
    // One window and engine for every opening, as in the application.
    testing::FakePlatform platform;
    testing::FakeService fake;
    fake.start();
    PhotoServer photos;
    if (!photos.start()) {
        std::fprintf(stderr, "the photos' listener did not start\n");
        return 1;
    }
    opening.latitude = 52.5;
    opening.longitude = -4.25;
    opening.diveCount = 500;
    opening.heroUrl = QString::fromUtf8(photoUrl(photos.baseUrl(), 0));
    opening.countryCode = QStringLiteral("NL");
    Answers full{fullSite(photos.baseUrl()), fullDives(), fullLife(), fullSeason(), R"({"own_log_count":500})", opening};
    // "--only site|dives|life|season": the other answers stay empty, to see what costs.
    const QStringList args = app.arguments();
    if (const qsizetype at = args.indexOf(QStringLiteral("--only")); at >= 0 && at + 1 < args.size()) {
        const QString only = args.at(at + 1);
        if (only != QLatin1String("site")) {
            full.site = empty.site;
            full.opening = empty.opening;
        }
        if (only != QLatin1String("dives")) full.dives = empty.dives;
        if (only != QLatin1String("life")) full.life = empty.life;
        if (only != QLatin1String("season")) full.season = empty.season;
    }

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
    Rig rig{fake, api, harness, session};

    // The first openings load the page's types.
    openingToFrame(rig, full);
    openingToFrame(rig, empty);
    std::vector<double> fullTimes, emptyTimes, ratios, fullOpenings, emptyOpenings;
    for (int run = 0; run < kRuns; ++run) {
        double f = 0, e = 0;
        if (run % 2 == 0) {
            f = answerToFrame(rig, full);
            e = answerToFrame(rig, empty);
        } else {
            e = answerToFrame(rig, empty);
            f = answerToFrame(rig, full);
        }
        fullTimes.push_back(f);
        emptyTimes.push_back(e);
        ratios.push_back(f / e);
        fullOpenings.push_back(openingToFrame(rig, full));
        emptyOpenings.push_back(openingToFrame(rig, empty));
    }
    std::printf("answers to first complete frame: site with 500 dives, 200 species, 60 photos %.1f ms;"
                " empty site %.1f ms; ratio %.2f (%d runs)\n",
                median(fullTimes), median(emptyTimes), median(ratios), kRuns);
    bench::figure("sitepage.open", {{"ms", median(fullTimes)}, {"ratio", median(ratios)}});
    std::printf("targets: ratio <= 2.00 and under 100 ms: %s\n",
                median(ratios) <= 2.0 && median(fullTimes) < 100 ? "met" : "missed");
    std::printf("opening to first complete frame: full site %.1f ms, empty site %.1f ms\n", median(fullOpenings),
                median(emptyOpenings));
    return 0;
}
