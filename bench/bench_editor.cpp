// The dive editor opening a stored dive with a 5,000-point profile and 20 media: from the
// service's answers (read and applied: the dive, its profiles and its media list) to the
// first complete frame of the page, against loading the same page (the dive's level) with
// empty fields, in one run. Target: at most 2×.
#include "api/httppelarvindeapi.h"
#include "api/json/jsonfull.h"
#include "api/records/divedetail.h"
#include "api/records/diveprofile.h"
#include "benchtiming.h"
#include "features/dive_edit/editor/newdivepagestate.h"
#include "features/dive_edit/profile/profilesection.h"
#include "features/dive_edit/sections/media/mediasection.h"
#include "l10n/uicopy.h"
#include "offline/detailmemorycache.h"
#include "platform/detached.h"
#include "qmlharness.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QQuickItem>
#include <cstdio>
#include <memory>
#include <optional>

namespace {

constexpr int kRuns = 9;

// The id "d1" ties the answers together: the profiles name it as their dive, and the page is
// opened and the caches filled under the same key.
std::string storedDiveJson() {
    nlohmann::ordered_json dive = {{"id", "d1"},
                                   {"started_at", "2025-12-31T09:00:00Z"},
                                   {"number", 12},
                                   {"duration_s", 2670},
                                   {"max_depth_m", 30},
                                   {"notes", "Calm"},
                                   {"log_level", "professional"},
                                   {"visibility", "private"},
                                   {"has_profile", true}};
    // The outermost braces make a list holding one object, as a dive can name several computers.
    dive["computers"] = {{{"source", "libdivecomputer"}, {"model", "Perdix"}, {"sample_count", 5000}}};
    return dive.dump();
}

// The answers of the dive's profiles and media lists, as the service sends them.
std::string profilesJson() {
    nlohmann::ordered_json samples = nlohmann::ordered_json::array();
    // Samples stand two seconds apart, t = 0 to 9,998. Depth climbs from 10.0 to 29.9 m and falls
    // back every 200 points, which gives the drawn curve 25 teeth instead of a flat line.
    for (int i = 0; i < 5000; ++i)
        samples.push_back({{"t", i * 2}, {"d", 10.0 + (i % 200) * 0.1}, {"c", 24.0 - (i % 50) * 0.02}});
    nlohmann::ordered_json profile = {{"dive_id", "d1"}, {"sample_count", 5000}, {"points", samples}};
    return nlohmann::ordered_json::array({profile}).dump();
}

// One picture is encoded once and its bytes are given to all 20 items; only the ids, m0 to m19,
// differ.
QList<DiveMediaItem> mediaItems() {
    QImage picture(320, 240, QImage::Format_RGB32);
    picture.fill(QColor(20, 90, 160));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG", 80);
    QList<DiveMediaItem> items;
    for (int i = 0; i < 20; ++i) {
        DiveMediaItem item;
        item.id = QStringLiteral("m%1").arg(i);
        item.contentType = QStringLiteral("image/jpeg");
        item.scanStatus = QStringLiteral("clean");
        item.previewBytes = jpeg;
        items << item;
    }
    return items;
}

// The dive and its profiles are kept as text so that each timed run parses them again, as part of
// reading the answer. The media list is ready-made records, so for it only the applying is timed.
struct Answers {
    std::string dive;
    std::string profiles;
    QList<DiveMediaItem> media;
};

// Times one way of opening the page: with `answers` the stored dive, with null the empty page.
// Each run builds its own harness and page state, and everything in the body counts, the taking
// down of both at its end included.
double openMs(HttpPelarvindeApi &api, const Answers *answers) {
    DiveEditorServices services;
    services.api = &api;
    const Session session;
    services.session = [session] { return session; };
    return bench::medianMs(kRuns, [&] {
        // Declared before the harness, so the page goes before the state it binds.
        std::optional<NewDivePageState> editor;
        testing::QmlHarness harness(QSize(1600, 1000));
        NewDivePageOptions options;
        if (answers) {
            // The cache belongs to the client, which outlives the runs, so each run puts its
            // freshly parsed records over those of the run before. This is done before the page
            // state is made, which is given only the dive's id.
            auto &cache = detailCacheFor(api);
            cache.dives.put(QStringLiteral("d1"),
                            DiveDetail::fromJson(nlohmann::ordered_json::parse(answers->dive)));
            QList<DiveProfile> profiles;
            for (const auto &json : nlohmann::ordered_json::parse(answers->profiles))
                profiles << DiveProfile::fromJson(json);
            cache.diveProfiles.put(QStringLiteral("d1"), profiles);
            options.existingDiveId = QStringLiteral("d1");
        }
        NewDivePageState &state = editor.emplace(services, options);
        state.scheduleHydration();
        if (answers) {
            auto *media = qobject_cast<DiveMediaSection *>(state.section(QStringLiteral("media")));
            auto *profile = qobject_cast<DiveProfileSection *>(state.section(QStringLiteral("profile")));
            // The media list is handed straight to its section, so no list has to be asked for
            // during the timing.
            state.hydrate([&] { media->setAttachedMedia(answers->media); });
            // The load is started and not awaited here; the page is built right after this call
            // returns.
            runDetached(profile->loadProfiles(QStringLiteral("d1")), "profiles from the cache");
        } else {
            // The same page: the stored dive's level, every field empty.
            state.chooseLogLevel(QStringLiteral("professional"));
        }
        // The page is loaded only after the branch above, so both sides reach their first frame
        // with their fields or their level already set.
        harness.load(QStringLiteral("NewDivePage"), {{QStringLiteral("state"), QVariant::fromValue(&state)}});
        // Grabbing the window makes the frame be drawn within the timed body; without it the
        // figure would cover loading alone. The width goes into the sink so that the result is
        // used.
        bench::sink = bench::sink + harness.grab().width();
    });
}

} // namespace

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    UiCopy::bind(QStringLiteral("en"));
    HttpPelarvindeApi api(QStringLiteral("bench"), nullptr);
    // Built once before any timing: writing the JSON and encoding the picture are the service's
    // work, not the editor's.
    const Answers answers{storedDiveJson(), profilesJson(), mediaItems()};
    (void)openMs(api, nullptr); // warms the QML engine's caches
    (void)openMs(api, &answers);
    // Both ways have been opened once by now, so neither figure carries the cost of a first load.
    // They share one client and differ only in the answers.
    const double emptyMs = openMs(api, nullptr);
    const double storedMs = openMs(api, &answers);
    std::printf("empty page to first frame: %.2f ms\n", emptyMs);
    std::printf("stored dive (5,000 samples, 20 media) from the answer to first frame: %.2f ms (ratio %.2f, "
                "target 2.00)\n",
                storedMs, storedMs / emptyMs);
    bench::figure("editor.open", {{"ms", storedMs}, {"ratio", storedMs / emptyMs}});
    return 0;
}
