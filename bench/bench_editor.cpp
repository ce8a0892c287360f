// The dive editor opening a stored dive with a 5,000-point profile and 20 media: from the
// service's answer (read and applied) to the first complete frame of the page, against
// loading the same page with empty fields, in one run. Target: at most 2×.
#include "api/httppelarvindeapi.h"
#include "api/json/jsonfull.h"
#include "api/records/divedetail.h"
#include "benchtiming.h"
#include "features/dive_edit/newdivepagestate.h"
#include "l10n/uicopy.h"
#include "offline/detailmemorycache.h"
#include "qmlharness.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <cstdio>
#include <memory>

namespace {

constexpr int kRuns = 9;

std::string storedDiveJson() {
    nlohmann::ordered_json dive = {{"id", "d1"},
                                   {"started_at", "2025-12-31T09:00:00Z"},
                                   {"number", 12},
                                   {"duration_s", 2670},
                                   {"max_depth_m", 30},
                                   {"notes", "Calm"},
                                   {"log_level", "professional"},
                                   {"visibility", "private"}};
    nlohmann::ordered_json samples = nlohmann::ordered_json::array();
    for (int i = 0; i < 5000; ++i)
        samples.push_back({{"t", i * 2}, {"depth", 10.0 + (i % 200) * 0.1}});
    dive["computers"] = {{{"source", "libdivecomputer"}, {"model", "Perdix"}, {"sample_count", 5000}}};
    dive["profile"] = samples;
    nlohmann::ordered_json media = nlohmann::ordered_json::array();
    for (int i = 0; i < 20; ++i)
        media.push_back({{"id", "m" + std::to_string(i)}, {"kind", "image"}, {"title", "Photo"}});
    dive["media"] = media;
    return dive.dump();
}

double openMs(HttpPelarvindeApi &api, const std::string *answer) {
    DiveEditorServices services;
    services.api = &api;
    const Session session;
    services.session = [session] { return session; };
    return bench::medianMs(kRuns, [&] {
        testing::QmlHarness harness(QSize(1600, 1000));
        NewDivePageOptions options;
        if (answer) {
            detailCacheFor(api).dives.put(QStringLiteral("d1"),
                                          DiveDetail::fromJson(nlohmann::ordered_json::parse(*answer)));
            options.existingDiveId = QStringLiteral("d1");
        }
        NewDivePageState state(services, options);
        state.scheduleHydration();
        harness.load(QStringLiteral("NewDivePage"), {{QStringLiteral("state"), QVariant::fromValue(&state)}});
        bench::sink = bench::sink + harness.grab().width();
    });
}

} // namespace

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    UiCopy::bind(QStringLiteral("en"));
    HttpPelarvindeApi api(QStringLiteral("bench"), nullptr);
    const std::string answer = storedDiveJson();
    (void)openMs(api, nullptr); // warms the QML engine's caches
    const double emptyMs = openMs(api, nullptr);
    const double storedMs = openMs(api, &answer);
    std::printf("empty page to first frame: %.2f ms\n", emptyMs);
    std::printf("stored dive (5,000 samples, 20 media) from the answer to first frame: %.2f ms (ratio %.2f, "
                "target 2.00)\n",
                storedMs, storedMs / emptyMs);
    return 0;
}
