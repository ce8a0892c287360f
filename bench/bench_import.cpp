// Times the dive-computer import's preview of a generated 500-dive dump, from the picked
// file to the pick sheet's list (recognising, enriching, the service's preview over
// loopback, the rows of the sheet), against reading the same bytes with the dump reader
// alone, in one run.
#include "api/httppelarvindeapi.h"
#include "benchtiming.h"
#include "data/libdcdump.h"
#include "fakeplatform.h"
#include "fakeservice.h"
#include "features/dive_edit/import/computerimportstate.h"
#include "features/dive_edit/import/importpickstate.h"
#include "offline/offlineengine.h"
#include "taskwait.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <cmath>
#include <cstdio>

namespace {

using bench::medianMs;
using bench::sink;

// The dump, the service's canned preview answer and the final check of the row count share this
// number. They have to agree, since the answer refers to dives by their index in the dump.
constexpr int kDives = 500;

// 500 dives of about 45 minutes, a sample every 10 s with depth, temperature and
// pressure; the service's preview lists each of them.
QByteArray generatedDump() {
    QByteArray out = R"({"format":"pelarvinde.libdc/1","vendor":"Shearwater","model":"Perdix","dives":[)";
    for (int d = 0; d < kDives; ++d) {
        if (d) out += ',';
        // One dive a day from 1 January 2020, 09:00 UTC. previewAnswer() computes its starts with
        // the same formula, so entry d of the answer carries the start of dive d here.
        const QDateTime start =
            QDateTime(QDate(2020, 1, 1), QTime(9, 0), Qt::UTC).addSecs(qint64(d) * 86'400);
        out += R"({"started_at":")" + start.toString(Qt::ISODate).toUtf8() + R"(","fingerprint":"f)" +
               QByteArray::number(d) + R"(","samples":[)";
        // Lengths cycle through 250 to 289 samples, so at 10 s apart the last sample falls between
        // 2,490 s and 2,880 s.
        const int samples = 250 + d % 40;
        for (int s = 0; s < samples; ++s) {
            if (s) out += ',';
            // Half a sine wave, so the deepest point is halfway through, raised by 0 to 6 m
            // depending on the dive: peaks run from 18 to 24 m.
            const double depth = 18 * std::sin(M_PI * s / samples) + (d % 7);
            out += R"({"time_s":)" + QByteArray::number(s * 10) + R"(,"depth_m":)" +
                   QByteArray::number(depth, 'f', 1) + R"(,"temp_c":)" +
                   QByteArray::number(24 - depth / 10, 'f', 1) + R"(,"pressure_bar":)" +
                   QByteArray::number(200 - s * 0.5, 'f', 1) + '}';
        }
        out += "]}";
    }
    return out + "]}";
}

QByteArray previewAnswer() {
    QByteArray out = "[";
    for (int d = 0; d < kDives; ++d) {
        if (d) out += ',';
        const QDateTime start =
            QDateTime(QDate(2020, 1, 1), QTime(9, 0), Qt::UTC).addSecs(qint64(d) * 86'400);
        // Every fiftieth dive, 10 of the 500, is answered as a likely match, so the list is built
        // from both kinds of entry.
        out += R"({"index":)" + QByteArray::number(d) + R"(,"started_at":")" +
               start.toString(Qt::ISODate).toUtf8() +
               R"(","duration_s":2700,"max_depth_m":18.4,"sample_count":270,"match":")" +
               (d % 50 == 0 ? QByteArray("likely") : QByteArray("none")) + R"("})";
    }
    return out + "]";
}

// The bytes come in by value because a coroutine keeps its parameters in its own frame, so they
// stay valid however late it runs. The copy shares its data with the caller's array.
QCoro::Task<std::optional<ComputerDumpFile>> pickedFile(QByteArray bytes) {
    co_return ComputerDumpFile{bytes, QStringLiteral("bench.json")};
}

// The pick sheet's list is built, then the sheet is left without a choice.
QCoro::Task<std::optional<QList<ImportPick>>>
listOnly(std::shared_ptr<qsizetype> rows, QList<ImportCandidate> candidates, std::optional<int> limit) {
    ImportPickSheetState sheet(std::move(candidates), limit, false);
    *rows = sheet.rows().size();
    co_return std::nullopt;
}

} // namespace

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    testing::FakePlatform platform;
    testing::FakeService fake;
    fake.start();
    fake.route("POST", "/imports/preview", testing::FakeReply::json(200, previewAnswer()));
    OfflineEngine outbox;
    HttpPelarvindeApi::Options options;
    options.baseUrl = fake.baseUrl().toString();
    HttpPelarvindeApi api(QStringLiteral("linux"), &outbox, options);
    Session session;
    session.accessToken = QStringLiteral("tok");

    const QByteArray bytes = generatedDump();
    constexpr int kRuns = 15;

    // Adding the dive count to the sink keeps the parse from being optimised away. A dump the
    // reader rejects counts as 0.
    const double reader = medianMs(kRuns, [&] {
        const std::optional<LibdcDump> dump = readLibdcDump(bytes);
        sink = sink + double(dump ? dump->dives.size() : 0);
    });

    // Shared with the picking coroutine, and overwritten by each run, so the check below sees the
    // last run's count.
    auto rows = std::make_shared<qsizetype>(0);
    const double preview = medianMs(kRuns, [&] {
        // Services and state are built anew inside the timed run, so no run starts from what the
        // one before left in the state.
        ComputerImportSheetState::Services services;
        services.api = &api;
        services.session = session;
        services.pickFile = [&bytes] { return pickedFile(bytes); };
        services.pickCandidates = [rows](QList<ImportCandidate> candidates, std::optional<int> limit) {
            return listOnly(rows, std::move(candidates), limit);
        };
        ComputerImportSheetState state(services);
        // The file has to be picked before it can be imported, so each task is awaited to its end
        // in this order.
        testing::await(state.pickDumpFile());
        testing::await(state.importDump());
        // Emptied after each run so that the fake's log doesn't grow from one run to the next.
        fake.clearLog();
    });
    // Guards the figures: a preview that stopped early would look fast, so a wrong row count ends
    // the program with 1 before any figure is printed.
    if (*rows != kDives) {
        std::fprintf(stderr, "the pick sheet listed %lld dives instead of %d\n", qlonglong(*rows), kDives);
        return 1;
    }
    std::printf("import preview of %d dives (%.1f MB): %.1f ms\n", kDives, bytes.size() / 1e6, preview);
    std::printf("dump reader alone on the same bytes: %.1f ms\n", reader);
    std::printf("ratio: %.2fx (target <= 1.5x)\n", preview / reader);
    bench::figure("import.preview", {{"ms", preview}, {"ratio", preview / reader}});
    return 0;
}
