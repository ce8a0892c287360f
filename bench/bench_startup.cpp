// Start-up of the real host against a minimal Qt Quick window, started alternately in one run:
// the time from starting the process to its first drawn frame, and the resident memory 5 s
// after the start. Needs an X server with a black root window, for example
//   xvfb-run -a -s "-screen 0 1600x1000x24 -br" build/test/bench/bench_startup [RUNS]
// A frame counts as drawn once a pixel of the process's window is no longer black.
// The targets apply to first starts, each with an empty cache folder; the same figures for a
// later start, whose compiled shaders the graphics driver and Qt have kept, follow them, and
// then the minimal window drawing one rectangle against the bare one: what drawing anything
// at all costs on this machine's graphics driver.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

xcb_atom_t atom(xcb_connection_t *c, const char *name) {
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

// The process's viewable top-level window, by the pid Qt writes on it.
std::optional<xcb_window_t> windowOf(xcb_connection_t *c, xcb_window_t root, xcb_atom_t pidAtom, qint64 pid) {
    std::optional<xcb_window_t> found;
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    if (!tree) return found;
    const xcb_window_t *children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
        xcb_get_window_attributes_reply_t *attributes =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr);
        const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        if (!viewable) continue;
        xcb_get_property_reply_t *property = xcb_get_property_reply(
            c, xcb_get_property(c, 0, children[i], pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        if (property && xcb_get_property_value_length(property) == 4 &&
            *static_cast<const uint32_t *>(xcb_get_property_value(property)) == uint32_t(pid))
            found = children[i];
        std::free(property);
    }
    std::free(tree);
    return found;
}

// A row of pixels across the middle of the window: anything but black is a drawn frame.
bool drawn(xcb_connection_t *c, xcb_window_t window) {
    xcb_get_geometry_reply_t *geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    if (!geometry) return false;
    const uint16_t width = geometry->width;
    const int16_t middle = int16_t(geometry->height / 2);
    std::free(geometry);
    xcb_get_image_reply_t *image = xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, middle, width, 1, ~0u), nullptr);
    if (!image) return false;
    const uint8_t *bytes = xcb_get_image_data(image);
    const bool any =
        std::any_of(bytes, bytes + xcb_get_image_data_length(image), [](uint8_t b) { return b != 0; });
    std::free(image);
    return any;
}

long residentKb(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

struct Sample {
    double firstFrameMs = -1;
    long residentKb = -1;
};

// `cache`: the cache folder to start with, or empty for a new one.
Sample measure(xcb_connection_t *c, xcb_window_t root, const QString &program, const QString &cache = {},
               const QStringList &arguments = {}) {
    QTemporaryDir home;
    QDir().mkpath(home.filePath(QStringLiteral("run")));
    QFile::setPermissions(home.filePath(QStringLiteral("run")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A home of its own: the host starts as the first instance, signed out.
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("run")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"),
               cache.isEmpty() ? home.filePath(QStringLiteral("cache")) : cache);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const xcb_atom_t pidAtom = atom(c, "_NET_WM_PID");

    Sample sample;
    const auto started = Clock::now();
    process.start(program, arguments);
    if (!process.waitForStarted(10000)) return sample;
    const qint64 pid = process.processId();
    std::optional<xcb_window_t> window;
    while (Clock::now() - started < std::chrono::seconds(30) && process.state() == QProcess::Running) {
        if (!window) window = windowOf(c, root, pidAtom, pid);
        if (window && drawn(c, *window)) {
            sample.firstFrameMs = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::this_thread::sleep_until(started + std::chrono::seconds(5));
    sample.residentKb = residentKb(pid);
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished();
    }
    return sample;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "bench_startup: needs an X server (run it under xvfb-run, see the source)\n");
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;

    // One cache folder per program for the later starts, filled by a start that is not counted.
    QTemporaryDir caches;
    const auto cacheOf = [&caches](bool host) {
        return caches.filePath(host ? QStringLiteral("host") : QStringLiteral("minimal"));
    };
    struct Figures {
        std::vector<double> ms, kb;
    };
    const auto programOf = [](bool host) {
        return QString::fromUtf8(host ? PELARVINDE_HOST_PROGRAM : PELARVINDE_MINIMAL_WINDOW);
    };
    Figures first[2], later[2]; // [1]: the host
    Figures shape[2];           // [1]: the minimal window with one rectangle
    for (const bool host : {true, false})
        measure(c, root, programOf(host), cacheOf(host));
    for (int i = 0; i < runs; ++i) {
        // Alternating, so a slower moment of the machine falls on both.
        for (const bool warm : {false, true}) {
            for (const bool host : {true, false}) {
                const Sample s = measure(c, root, programOf(host), warm ? cacheOf(host) : QString());
                if (s.firstFrameMs < 0) {
                    std::fprintf(stderr, "bench_startup: %s drew no frame\n",
                                 host ? "the host" : "the minimal window");
                    return 1;
                }
                Figures &f = (warm ? later : first)[host];
                f.ms.push_back(s.firstFrameMs);
                f.kb.push_back(double(s.residentKb));
            }
        }
        for (const bool drawsShape : {true, false}) {
            const Sample s = measure(c, root, programOf(false), {},
                                     drawsShape ? QStringList{QStringLiteral("--one-shape")} : QStringList{});
            if (s.firstFrameMs < 0) {
                std::fprintf(stderr, "bench_startup: the minimal window drew no frame\n");
                return 1;
            }
            shape[drawsShape].ms.push_back(s.firstFrameMs);
            shape[drawsShape].kb.push_back(double(s.residentKb));
        }
    }
    xcb_disconnect(c);

    std::printf("start-up, median of %d runs each\n", runs);
    const auto print = [](const char *title, const Figures *f, const char *target, const char *left = "host",
                          const char *right = "minimal window") {
        const double hMs = median(f[1].ms), bMs = median(f[0].ms), hKb = median(f[1].kb),
                     bKb = median(f[0].kb);
        std::printf("%s\n", title);
        std::printf("  first frame   %s %7.0f ms   %s %7.0f ms   ratio %.2f%s\n", left, hMs, right, bMs,
                    hMs / bMs, target);
        std::printf("  memory at 5 s %s %7.1f MB   %s %7.1f MB   ratio %.2f%s\n", left, hKb / 1024, right,
                    bKb / 1024, hKb / bKb, target);
    };
    print("first start (empty caches):", first, " (target <= 1.50)");
    print("later start (compiled shaders kept):", later, "");
    print("reference, first start: the minimal window drawing one rectangle against the bare one:", shape, "",
          "one rectangle", "bare");
    // The host's memory against the floor of drawing anything at all: the minimal window with
    // one rectangle.
    const double hostKb = median(first[1].kb), rectangleKb = median(shape[1].kb);
    std::printf("memory at 5 s, first start: host %.1f MB against the one-rectangle window's %.1f MB, ratio %.2f "
                "(target <= 1.50)\n",
                hostKb / 1024, rectangleKb / 1024, hostKb / rectangleKb);
    std::printf("figure startup.frame ms=%.4g ratio=%.4g\n", median(first[1].ms), median(first[1].ms) / median(first[0].ms));
    std::printf("figure startup.memory mb=%.4g ratio=%.4g\n", hostKb / 1024, hostKb / rectangleKb);
    return 0;
}
