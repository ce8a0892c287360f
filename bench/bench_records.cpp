// Reading dive list rows: the raw parse of one text of 10,000 rows (a page whose
// "total" follows its "items") with the program's JSON type, against the same parse
// with nlohmann's ordered_json as the baseline; and the page read into records the way
// the client reads it (the rows straight from the text), beside the parsed tree read by
// DiveListItem::fromJson row by row for comparison, in one run.
// Targets: the raw parse at least twice as fast as the baseline; the page's records in
// under 30 ms.
#include "benchtiming.h"
#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "api/records/divelistitem.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kRows = 10'000;
constexpr int kRounds = 15;
constexpr int kWarmUp = 2;

std::string buildText() {
    static const char *sites[] = {"Blue Hole", "Ras Mohammed", "Thistlegorm", "Zeelandbrug", "Gavershoek"};
    static const char *countries[] = {"EG", "EG", "EG", "NL", "NL"};
    Json items = Json::array();
    for (int i = 0; i < kRows; ++i) {
        Json row = Json::object();
        char id[40];
        std::snprintf(id, sizeof id, "0190a1b2-c3d4-7e5f-8a9b-%012d", i);
        char started[40];
        std::snprintf(started, sizeof started, "2023-%02d-%02dT%02d:%02d:00+02:00", 1 + i % 12, 1 + i % 28,
                      7 + i % 10, i % 60);
        row["id"] = id;
        row["started_at"] = started;
        row["number"] = i + 1;
        row["duration_s"] = 2400 + i % 1800;
        row["site_id"] = std::string("site-") + std::to_string(i % 250);
        row["site_name"] = sites[i % 5];
        row["site_country_code"] = countries[i % 5];
        row["site_latitude"] = 27.7 + (i % 100) * 0.013;
        row["site_longitude"] = 34.1 + (i % 100) * 0.021;
        if (i % 3 == 0)
            row["photo_url"] = std::string("https://media.example/m/") + std::to_string(i) + "/card.jpg";
        row["max_depth_m"] = 12.0 + (i % 300) / 10.0;
        row["has_profile"] = i % 2 == 0;
        row["log_level"] = i % 4 == 0 ? "advanced" : "basic";
        if (i % 2 == 0)
            row["notes"] = "Calm water, a turtle at the reef wall and a school of barracuda in the blue.";
        row["sac_ml_min"] = 12000 + i % 5000;
        row["visibility"] = i % 5 == 0 ? "buddies" : "private";
        row["created_at"] = "2023-06-02T10:00:00.123456Z";
        row["buddy_ids"] = Json::array({std::string("b") + std::to_string(i % 40), "b7"});
        row["buddy_names"] = Json::array({"Ann de Vries", "Bo Jansen"});
        row["instructor_id"] = i % 7 == 0 ? Json(i % 13) : Json(nullptr);
        row["divemaster_id"] = "b7";
        row["divemaster_name"] = "Bo Jansen";
        row["locked"] = false;
        row["printable"] = true;
        row["party"] = Json::array({Json{{"buddy_id", "b7"},
                                         {"role", "divemaster"},
                                         {"name", "Bo Jansen"},
                                         {"validation_status", "confirmed"},
                                         {"validated_at", "2023-06-02T11:00:00Z"},
                                         {"agency", "PADI"},
                                         {"member_id", "1234567"}}});
        row["confirmed_roles"] = Json::array({"divemaster"});
        row["category_id"] = std::string("cat-") + std::to_string(i % 6);
        row["category_name"] = "Fun dives";
        if (i % 2 == 0) {
            row["trip_id"] = std::string("trip-") + std::to_string(i % 30);
            row["trip_name"] = "Red Sea safari";
        }
        row["pending"] = false;
        row["heart_count"] = i % 4;
        row["hearted"] = i % 8 == 0;
        row["owner_id"] = "u-0190a1b2";
        items.push_back(std::move(row));
    }
    Json page = Json::object();
    page["items"] = std::move(items);
    page["total"] = kRows;
    return page.dump();
}

double millis(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// The fastest round: the heap's first growth and the machine's noise only ever add time.
double best(const std::vector<double> &v) {
    return *std::min_element(v.begin(), v.end());
}

} // namespace

int main(int argc, char **argv) {
    const std::string text = buildText();
    const QByteArray bytes = QByteArray::fromStdString(text);
    // "--decode-only N": N pages read the client's way and nothing else, for a profiler.
    if (argc == 3 && std::string_view(argv[1]) == "--decode-only") {
        const int pages = std::atoi(argv[2]);
        std::size_t rows = 0;
        for (int i = 0; i < pages; ++i)
            rows += std::size_t(DiveListResult::fromAnswer(bytes).items.size());
        return rows == std::size_t(pages) * kRows ? 0 : 1;
    }
    std::vector<double> baselineTimes;
    std::vector<double> rawTimes;
    std::vector<double> fullTimes;
    std::size_t sink = 0;
    std::vector<double> recordTimes;
    std::vector<double> treeTimes;
    // The two kinds take turns, so that a busy moment of the machine meets both alike.
    // Like the client, the full decode drops the JSON tree as soon as the rows are read
    // and keeps the rows; freeing in the other order leaves a heap on which the next
    // parse alone runs markedly slower.
    for (int round = 0; round < kWarmUp + kRounds; ++round) {
        {
            auto t0 = std::chrono::steady_clock::now();
            const auto baseline = nlohmann::ordered_json::parse(text);
            auto t1 = std::chrono::steady_clock::now();
            sink += baseline["items"].size();
            if (round >= kWarmUp) baselineTimes.push_back(millis(t1 - t0));
        }
        {
            auto t0 = std::chrono::steady_clock::now();
            const Json raw = json::parse(bytes);
            auto t1 = std::chrono::steady_clock::now();
            sink += raw["items"].size();
            if (round >= kWarmUp) rawTimes.push_back(millis(t1 - t0));
        }
        {
            // The way the client reads a page: the rows straight from the text.
            auto t0 = std::chrono::steady_clock::now();
            const DiveListResult page = DiveListResult::fromAnswer(bytes);
            auto t1 = std::chrono::steady_clock::now();
            sink += std::size_t(page.items.size());
            if (round >= kWarmUp) fullTimes.push_back(millis(t1 - t0));
        }
        {
            auto t0 = std::chrono::steady_clock::now();
            Json page = json::parse(bytes);
            auto t1 = std::chrono::steady_clock::now();
            QList<DiveListItem> rows;
            rows.reserve(kRows);
            for (const auto &item : page["items"])
                rows.push_back(DiveListItem::fromJson(item));
            auto t2 = std::chrono::steady_clock::now();
            page = Json();
            sink += std::size_t(rows.size());
            if (round >= kWarmUp) {
                treeTimes.push_back(millis(t2 - t0));
                recordTimes.push_back(millis(t2 - t1));
            }
        }
    }
    const double baseline = best(baselineTimes);
    const double raw = best(rawTimes);
    const double full = best(fullTimes);
    const double tree = best(treeTimes);
    std::printf("text: %.1f MB, %d rows, best of %d rounds\n", double(text.size()) / 1e6, kRows, kRounds);
    std::printf("ordered_json parse:  %8.2f ms (baseline)\n", baseline);
    std::printf("raw parse:           %8.2f ms\n", raw);
    std::printf("rows from the text:  %8.2f ms (the client's way)\n", full);
    std::printf("tree + records:      %8.2f ms (records alone %.2f ms)\n", tree, best(recordTimes));
    std::printf("ratio (baseline / raw): %.2fx (target >= 2.00x)\n", baseline / raw);
    std::printf("ratio (rows / raw):     %.2fx\n", full / raw);
    bench::figure("records.decode", {{"ms", full}, {"ratio", full / raw}});
    bench::figure("records.parse", {{"ms", raw}, {"ratio", baseline / raw}});
    return sink == std::size_t(4 * (kWarmUp + kRounds) * kRows) ? 0 : 1;
}
