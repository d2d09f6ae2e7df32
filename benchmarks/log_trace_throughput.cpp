// Trace lines per second with tracing switched on (Priorita=9): every line consults the
// configuration (served by the parsed-file cache while the file is unchanged) and opens,
// appends to and closes the current log.
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "fakes/temp_dir.h"
#include "support/log.h"
#include "support/settings.h"

int main() {
    using namespace std::chrono;
    namespace fs = std::filesystem;
    vz::test::TempDir dir;
    dir.write("vurazavur.ini", "[SQL]\nSERVER=SRV\nCommandTimeout=7000\n\n[DEBUG]\nPriorita=9\n");
    // A configuration written long before the run, as at a customer's site.
    fs::last_write_time(dir / "vurazavur.ini", fs::file_time_type::clock::now() - hours(1));
    const vz::Settings settings = vz::readSettings(vz::settingsFileBeside(dir / "vurazavur"));
    vz::Log log(dir / "vurazavur", &settings);

    long long lines = 0;
    const auto start = steady_clock::now();
    const auto until = start + seconds(3);
    while (steady_clock::now() < until) {
        for (int i = 0; i < 100; ++i) {
            vz::Trace trace(log, "TFrm_srvMain.kontrolaTab");
            log.libraryLine("Z funkce KW_Lib._DeleteFile", vz::LogPriority::trace);
        }
        lines += 300;
    }
    const double elapsed = duration<double>(steady_clock::now() - start).count();
    const auto size = fs::file_size(dir / "vurazavurA.log");
    std::printf("log_trace_throughput: %.0f trace lines/s (Priorita=9, %lld lines, %.2f s, %.1f MiB written)\n",
                lines / elapsed, lines, elapsed, size / 1048576.0);
    return 0;
}
