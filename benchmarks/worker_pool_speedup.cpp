// The worker pool against the user-interface thread alone: 40 batches that the server holds
// 50 ms each, run the way the script runner runs them (dispatch, then a slot search), once with
// workers and once with BEZVLAKNA = "1". Prints the wall time, the speed-up (ideal 4) and the
// processor time that the user-interface thread spends meanwhile.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "fakes/test_app.h"
#include "support/worker_pool.h"

namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

constexpr int kBatches = 40;
constexpr auto kHold = 50ms;

double threadCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Figures {
    double wallSeconds;
    double uiCpuSeconds;
};

Figures run(bool bezVlakna) {
    vz::test::TestApp t;
    t.app->state.FBezVlakna = bezVlakna;
    t.server.delay("held", kHold);
    std::vector<std::string> batches;
    for (int i = 0; i < kBatches; ++i)
        batches.push_back("create procedure P" + std::to_string(i) + " as select 1 -- held\r\n");

    const double cpuBefore = threadCpuSeconds();
    const auto start = steady_clock::now();
    vz::WorkerPool pool(t.app->ctx);
    const bool workers = pool.open();
    for (const auto& batch : batches) {
        if (workers) {
            pool.dispatch(batch);
            pool.findSlot();
        } else {
            t.app->exec._updateSqlWorkI(*t.app->state.ADC_data, batch);
        }
    }
    pool.close();
    const double wall = duration<double>(steady_clock::now() - start).count();
    const double cpu = threadCpuSeconds() - cpuBefore;
    if (t.server.countContaining("held") != kBatches) std::fprintf(stderr, "not every batch ran\n");
    return {wall, cpu};
}

}  // namespace

int main() {
    const Figures withWorkers = run(false);
    const Figures inline_ = run(true);
    std::printf("worker pool: %d batches held %lld ms each by the in-memory server\n", kBatches,
                static_cast<long long>(kHold.count()));
    std::printf("  with workers:   %7.3f s wall, UI thread CPU %6.3f s (%4.1f %% of the wait)\n", withWorkers.wallSeconds,
                withWorkers.uiCpuSeconds, 100.0 * withWorkers.uiCpuSeconds / withWorkers.wallSeconds);
    std::printf("  BEZVLAKNA=1:    %7.3f s wall, UI thread CPU %6.3f s\n", inline_.wallSeconds, inline_.uiCpuSeconds);
    std::printf("  speed-up:       %7.2f (ideal 4)\n", inline_.wallSeconds / withWorkers.wallSeconds);
    return 0;
}
