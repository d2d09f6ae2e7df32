// The worker pool against the user-interface thread alone: 40 batches that the server holds
// 50 ms each, run the way the script runner runs them (dispatch, then a slot search), once with
// workers and once with BEZVLAKNA = "1". Prints the wall time, the speed-up (ideal 4) and the
// processor time that the user-interface thread spends meanwhile. The server is the loopback
// wire-protocol responder reached through ODBC; the in-memory server gives the figures without
// the driver's and the network's share.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/installer.h"
#include "fakes/installer_access.h"
#include "db/odbc_connection.h"
#include "engine/worker_pool.h"
#include "fakes/fake_os.h"
#include "fakes/fake_server.h"
#include "fakes/scripted_ui.h"
#include "fakes/tds_responder.h"
#include "fakes/temp_dir.h"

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

// One script run over connections of `factory`, `ADC_data` connected with `connectionString`.
Figures run(vz::db::ConnectionFactory& factory, const std::string& connectionString, bool bezVlakna) {
    vz::test::TempDir dir;
    const vz::Settings settings = vz::readSettings(vz::settingsFileBeside(dir / "vurazavur"));
    vz::test::FakeOs os;
    vz::test::ScriptedUi ui;
    vz::Installer program(dir / "vurazavur", settings, ui, os, factory);
    vz::InstallerParts& app = vz::test::InstallerAccess::parts(program);
    app.log.sendErrorsToLogOnly(true);
    ui.setQueue(&app.calls);
    app.state.FBezVlakna = bezVlakna;
    app.state.target.ADC_data->setConnectionString(connectionString);
    app.state.target.ADC_data->open();

    std::vector<std::string> batches;
    for (int i = 0; i < kBatches; ++i)
        batches.push_back("create procedure P" + std::to_string(i) + " as select 1 -- held\r\n");

    const double cpuBefore = threadCpuSeconds();
    const auto start = steady_clock::now();
    vz::WorkerPool pool(app.state, app.log, app.window, app.calls, factory, app.progress);
    const bool workers = pool.open();
    for (const auto& batch : batches) {
        if (workers) {
            pool.dispatch(batch);
            pool.findSlot();
        } else {
            app.exec._updateSqlWorkI(*app.state.target.ADC_data, batch);
        }
    }
    pool.close();
    const double wall = duration<double>(steady_clock::now() - start).count();
    const double cpu = threadCpuSeconds() - cpuBefore;
    if (app.state.FBylaChyba) std::fprintf(stderr, "a batch failed: %s\n", app.state.FBylaChybaText.c_str());
    return {wall, cpu};
}

void print(const char* server, const Figures& workers, const Figures& inline_) {
    std::printf("%s: %d batches held %lld ms each\n", server, kBatches, static_cast<long long>(kHold.count()));
    std::printf("  with workers:  %7.3f s wall, UI thread CPU %6.3f s (%4.1f %% of the wait)\n", workers.wallSeconds,
                workers.uiCpuSeconds, 100.0 * workers.uiCpuSeconds / workers.wallSeconds);
    std::printf("  BEZVLAKNA=1:   %7.3f s wall, UI thread CPU %6.3f s\n", inline_.wallSeconds, inline_.uiCpuSeconds);
    std::printf("  speed-up:      %7.2f (ideal 4)\n", inline_.wallSeconds / workers.wallSeconds);
}

}  // namespace

int main() {
    {
        vz::test::TdsResponder responder;
        responder.on("held", {}, kHold);
        vz::db::OdbcConnectionFactory odbc([] { return vz::odbcOptionsOf(vz::Settings()); });
        const std::string cs = responder.connectionString("sa", "heslo", "FIRMA");
        const Figures workers = run(odbc, cs, false);
        const Figures inline_ = run(odbc, cs, true);
        print("loopback responder over ODBC", workers, inline_);
    }
    {
        vz::test::FakeServer server;
        server.delay("held", kHold);
        auto factory = server.factory();
        const std::string cs = "Provider=SQLOLEDB.1;Initial Catalog=FIRMA;Data Source=SRV";
        const Figures workers = run(*factory, cs, false);
        const Figures inline_ = run(*factory, cs, true);
        print("in-memory server", workers, inline_);
    }
    return 0;
}
