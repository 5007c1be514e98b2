// How soon a running statement stops after Session::cancel, the call behind the console's
// "Cancelar" and Esc: a count over 10^12 joined rows runs on a worker thread, the cancel comes
// 200 ms into it, and the time from the cancel to the failure of next() is measured.
#include "engine/session.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace eng = vantiro::engine;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

std::shared_ptr<eng::Instance> instance()
{
    static std::shared_ptr<eng::Instance> inst = [] {
        const fs::path dir = fs::temp_directory_path() / ("vantiro_bench_cancel_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        auto i = eng::Instance::open(dir);
        eng::Session s(i);
        s.exec("CREATE DATABASE Loja");
        s.exec("USE Loja CREATE TABLE Numeros (n int)"
               " INSERT INTO Numeros (n) VALUES (0), (1), (2), (3), (4), (5), (6), (7), (8), (9)"
               " INSERT INTO Numeros (n) SELECT a.n + 10 * b.n + 100 * c.n FROM Numeros a, Numeros b, Numeros c");
        return i;
    }();
    return inst;
}

void BM_CancelLongCount(benchmark::State &state)
{
    eng::Session session(instance(), "Loja");
    for (auto _ : state) {
        Clock::time_point cancelledAt;
        Clock::time_point stoppedAt;
        bool stopped = false;
        std::thread worker([&] {
            try {
                auto batch = session.execute("SELECT COUNT(*) FROM Numeros a, Numeros b, Numeros c, Numeros d");
                std::vector<eng::Value> row;
                while (batch->next())
                    while (batch->fetch(row)) {
                    }
            } catch (const eng::SqlError &e) {
                stopped = e.number() == eng::err::Cancelled;
            }
            stoppedAt = Clock::now();
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        cancelledAt = Clock::now();
        session.cancel();
        worker.join();
        if (!stopped)
            state.SkipWithError("the statement was not cancelled");
        state.SetIterationTime(std::chrono::duration<double>(stoppedAt - cancelledAt).count());
    }
}

} // namespace

BENCHMARK(BM_CancelLongCount)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_MAIN();
