// The procedure script through the real ODBC stack: 3,000 batches that the loopback responder
// holds 1 ms each, run by parserSQL once on the worker pool and once with BEZVLAKNA = "1".
// Prints both wall times and the speed-up (goal: at least 3.5).
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/installer.h"
#include "db/odbc_connection.h"
#include "fakes/fake_os.h"
#include "fakes/scripted_ui.h"
#include "fakes/tds_responder.h"
#include "fakes/temp_dir.h"
#include "support/unit_vars.h"

namespace {

using namespace std::chrono;

constexpr int kBatches = 3000;

std::string procedureScript() {
    std::string script;
    for (int i = 0; i < kBatches; ++i) {
        script += "create procedure dbo.IP_Bench" + std::to_string(i) + " @id int\r\nas\r\nbegin\r\n";
        script += "  select ID, NAZEV from C0000 where ID = @id -- held\r\nend\r\nGO\r\n";
    }
    return script;
}

double runScript(vz::test::TdsResponder& responder, bool bezVlakna, const std::string& script, int& batchesSeen) {
    vz::test::TempDir dir;
    vz::SouborIni = (dir / "vurazavur.ini").string();
    vz::JenDoLogu = true;
    vz::db::OdbcConnectionFactory factory(vz::odbcOptionsFromConfiguration);
    vz::test::ScriptedUi ui;
    vz::test::FakeOs os;
    vz::Installer app(dir / "vurazavur", ui, os, factory);
    ui.setQueue(&app.calls);
    app.state.FBezVlakna = bezVlakna;
    app.state.ADC_data->setConnectionString(responder.connectionString("sa", "bench", "FIRMA"));
    app.state.ADC_data->open();

    responder.clearEvents();
    const auto start = steady_clock::now();
    app.scripts.parserSQL(script, 10, true);
    const double seconds = duration<double>(steady_clock::now() - start).count();
    batchesSeen = 0;
    for (const auto& event : responder.events("batch"))
        batchesSeen += event.fields.at("sql").find("-- held") != std::string::npos;
    return seconds;
}

}  // namespace

int main() {
    vz::test::TdsResponder responder;
    responder.on("-- held", {}, milliseconds(1));
    const std::string script = procedureScript();

    int seenWorkers = 0, seenInline = 0;
    const double workers = runScript(responder, false, script, seenWorkers);
    const double inlineOnly = runScript(responder, true, script, seenInline);

    std::printf("procedure script: %d batches, each held 1 ms by the loopback responder (ODBC + FreeTDS)\n", kBatches);
    std::printf("  with workers:   %7.3f s (%d batches ran)\n", workers, seenWorkers);
    std::printf("  BEZVLAKNA=1:    %7.3f s (%d batches ran)\n", inlineOnly, seenInline);
    std::printf("  speed-up:       %7.2f (goal: at least 3.5)\n", inlineOnly / workers);
    return seenWorkers == kBatches && seenInline == kBatches ? 0 : 1;
}
