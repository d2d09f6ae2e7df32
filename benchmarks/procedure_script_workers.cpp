// The procedure script: 3,000 batches that the server holds 1 ms each, run by parserSQL once on the
// worker pool and once with BEZVLAKNA = "1". Against the loopback responder through the real ODBC
// stack, whose one process answers the batches one after another, and against the in-memory
// server, which holds each batch on its own connection's thread: the pool's own speed-up.
// Prints both wall times and the speed-up of each (goal: at least 3.5).
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "app/installer.h"
#include "fakes/installer_access.h"
#include "db/odbc_connection.h"
#include "fakes/fake_os.h"
#include "fakes/fake_server.h"
#include "fakes/scripted_ui.h"
#include "fakes/tds_responder.h"
#include "fakes/temp_dir.h"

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

struct Figures {
    double seconds = 0;
    int batchesSent = 0;
};

// One parserSQL run of `script` over connections of `factory`, ADC_data connected with
// `connectionString`; `sent` counts the held batches that reached the server.
Figures runScript(vz::db::ConnectionFactory& factory, const std::string& connectionString, bool bezVlakna,
                  const std::string& script, const std::function<int()>& sent) {
    vz::test::TempDir dir;
    const vz::Settings settings = vz::readSettings(vz::settingsFileBeside(dir / "vurazavur"));
    vz::test::ScriptedUi ui;
    vz::test::FakeOs os;
    vz::Installer program(dir / "vurazavur", settings, ui, os, factory);
    vz::InstallerParts& app = vz::test::InstallerAccess::parts(program);
    app.log.sendErrorsToLogOnly(true);
    ui.setQueue(&app.calls);
    app.state.FBezVlakna = bezVlakna;
    app.state.target.ADC_data->setConnectionString(connectionString);
    app.state.target.ADC_data->open();

    const int before = sent();
    const auto start = steady_clock::now();
    app.scripts.parserSQL(script, 10, true);
    const double seconds = duration<double>(steady_clock::now() - start).count();
    if (app.state.FBylaChyba) std::fprintf(stderr, "a batch failed: %s\n", app.state.FBylaChybaText.c_str());
    return {seconds, sent() - before};
}

bool print(const char* server, const Figures& workers, const Figures& inlineOnly) {
    std::printf("procedure script: %d batches, each held 1 ms by %s\n", kBatches, server);
    std::printf("  with workers:   %7.3f s (%d batches ran)\n", workers.seconds, workers.batchesSent);
    std::printf("  BEZVLAKNA=1:    %7.3f s (%d batches ran)\n", inlineOnly.seconds, inlineOnly.batchesSent);
    std::printf("  speed-up:       %7.2f (goal: at least 3.5)\n", inlineOnly.seconds / workers.seconds);
    return workers.batchesSent == kBatches && inlineOnly.batchesSent == kBatches;
}

}  // namespace

int main() {
    const std::string script = procedureScript();
    bool complete = true;
    {
        vz::test::TdsResponder responder;
        responder.on("-- held", {}, milliseconds(1));
        vz::db::OdbcConnectionFactory odbc([] { return vz::odbcOptionsOf(vz::Settings()); });
        const std::string cs = responder.connectionString("sa", "bench", "FIRMA");
        const auto sent = [&] {
            int n = 0;
            for (const auto& event : responder.events("batch")) n += event.fields.at("sql").find("-- held") != std::string::npos;
            return n;
        };
        const Figures workers = runScript(odbc, cs, false, script, sent);
        const Figures inlineOnly = runScript(odbc, cs, true, script, sent);
        complete &= print("the loopback responder (ODBC + FreeTDS)", workers, inlineOnly);
    }
    {
        vz::test::FakeServer server;
        server.delay("-- held", milliseconds(1));
        auto factory = server.factory();
        const std::string cs = "Provider=SQLOLEDB.1;Initial Catalog=FIRMA;Data Source=SRV";
        const auto sent = [&] { return server.countContaining("-- held"); };
        const Figures workers = runScript(*factory, cs, false, script, sent);
        const Figures inlineOnly = runScript(*factory, cs, true, script, sent);
        complete &= print("the in-memory server", workers, inlineOnly);
    }
    return complete ? 0 : 1;
}
