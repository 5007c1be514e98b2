// What the side-by-side benchmarks share: a reporter that pairs each workload with its anchor and
// prints one line per pair that a script can read, the settings an anchor takes from the engine,
// and the folder where large fixtures are kept between runs.
//
// A pair is two benchmarks named BM_<Workload>_Vantiro and BM_<Workload>_Anchor (with the same
// arguments, if any). After the usual table the reporter prints, per pair,
//   ratio <workload>: <Vantiro's time / the anchor's time>
// then the same over CPU time ("cpu-ratio", steadier on a machine shared with other work) and, when
// both set the counter "peak_bytes",
//   memory-ratio <workload>: <Vantiro's peak / the anchor's peak>
// With --benchmark_repetitions the medians are used.
#pragma once

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace vantiro::bench {

// "LabelTest" -> "label-test"
inline std::string workloadName(const std::string &camel)
{
    std::string out;
    for (char c : camel) {
        if (std::isupper(static_cast<unsigned char>(c))) {
            if (!out.empty()) out += '-';
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else {
            out += c;
        }
    }
    return out;
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    using benchmark::ConsoleReporter::ConsoleReporter;

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.error_occurred) continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Aggregate && !median) continue;
            if (run.run_type == Run::RT_Iteration && run.iterations == 0) continue;
            std::string name = run.run_name.function_name;
            const std::string args = run.run_name.args;
            const auto us = name.rfind('_');
            if (name.rfind("BM_", 0) != 0 || us == std::string::npos) continue;
            const std::string side = name.substr(us + 1);
            if (side != "Vantiro" && side != "Anchor") continue;
            std::string workload = workloadName(name.substr(3, us - 3));
            if (!args.empty()) workload += "/" + args;
            Side &s = pairs_[workload][side];
            if (s.fromMedian && !median) continue;
            s.fromMedian = median;
            // an aggregate keeps the iterations of one repetition, so this is per iteration too
            s.seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
            s.cpuSeconds = run.cpu_accumulated_time / static_cast<double>(run.iterations);
            const auto peak = run.counters.find("peak_bytes");
            s.peak = peak == run.counters.end() ? -1 : static_cast<double>(peak->second);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatios() const
    {
        std::printf("\n");
        for (const auto &[workload, sides] : pairs_) {
            const auto v = sides.find("Vantiro"), a = sides.find("Anchor");
            if (v == sides.end() || a == sides.end() || a->second.seconds <= 0) continue;
            std::printf("ratio %s: %.2f\n", workload.c_str(), v->second.seconds / a->second.seconds);
            if (a->second.cpuSeconds > 0)
                std::printf("cpu-ratio %s: %.2f\n", workload.c_str(), v->second.cpuSeconds / a->second.cpuSeconds);
            if (v->second.peak > 0 && a->second.peak > 0)
                std::printf("memory-ratio %s: %.2f\n", workload.c_str(), v->second.peak / a->second.peak);
        }
        std::fflush(stdout);
    }

private:
    struct Side {
        double seconds = 0;
        double cpuSeconds = 0;
        double peak = -1;
        bool fromMedian = false;
    };
    std::map<std::string, std::map<std::string, Side>> pairs_;
};

// Runs the benchmarks with the ratio reporter and prints the ratios; the body of each main().
inline int runWithRatios(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter(benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}

inline void rawExec(sqlite3 *db, const std::string &sql)
{
    char *err = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        const std::string msg = err ? err : "error";
        sqlite3_free(err);
        throw std::runtime_error(msg + " in: " + sql.substr(0, 200));
    }
}

// The engine's columns name the collation VT_CI (case-insensitive, trailing blanks ignored). An
// anchor opening the engine's file gives it SQLite's own ASCII NOCASE with RTRIM's rule.
inline int anchorCollation(void *, int n1, const void *a, int n2, const void *b)
{
    auto *x = static_cast<const unsigned char *>(a);
    auto *y = static_cast<const unsigned char *>(b);
    while (n1 > 0 && x[n1 - 1] == ' ') --n1;
    while (n2 > 0 && y[n2 - 1] == ' ') --n2;
    const int n = n1 < n2 ? n1 : n2;
    for (int i = 0; i < n; ++i) {
        const int cx = std::tolower(x[i]), cy = std::tolower(y[i]);
        if (cx != cy) return cx - cy;
    }
    return n1 - n2;
}

// Opens `file` for an anchor with the journal and durability settings the engine reports for the
// same kind of file (`setting` answers engine::Session::storageSetting), so that a pair compares
// the work and not an fsync.
template <typename Setting>
sqlite3 *openAnchor(const std::string &file, Setting &&setting)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
        const std::string msg = db ? sqlite3_errmsg(db) : "cannot open";
        sqlite3_close(db);
        throw std::runtime_error(msg + ": " + file);
    }
    sqlite3_busy_timeout(db, 10000);
    sqlite3_create_collation_v2(db, "VT_CI", SQLITE_UTF8, nullptr, anchorCollation, nullptr);
    rawExec(db, "PRAGMA journal_mode=" + setting("journal_mode") + "; PRAGMA synchronous=" + setting("synchronous") + ";");
    return db;
}

// Where fixtures too large to build on every run are kept: $VANTIRO_BENCH_DATA, else
// <temporary folder>/vantiro-bench-data.
inline std::filesystem::path fixtureFolder(const std::string &name)
{
    const char *env = std::getenv("VANTIRO_BENCH_DATA");
    std::filesystem::path root = env && *env ? std::filesystem::path(env)
                                             : std::filesystem::temp_directory_path() / "vantiro-bench-data";
    return root / name;
}

} // namespace vantiro::bench
