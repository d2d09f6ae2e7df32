/*
 * Builds a TestApp whose state names the server, login and three databases, and whose fake server
 * answers the connection's own queries. The stamp handler answers the install and the customer
 * databases with separate values. Editions are answered only when a case sets them. reinstall and
 * run drive the app's one ReinstallRun on a chosen database.
 */
#pragma once
#include <optional>
#include <string>

#include "engine/reinstall_run.h"
#include "fakes/test_app.h"

namespace vz::test {

// A server on this computer with three application databases DB1..DB3; the install database is
// ready and nobody else is connected. Version stamps and editions as each case sets them.
struct RunServer {
    using Batch = FakeServer::Batch;
    using Response = FakeServer::Response;

    // Both stamps default to 2024050100, so by default every database runs.
    explicit RunServer(const std::string& install = "2024050100", const std::string& customer = "2024050100") {
        auto& s = t.app->state;
        s.FServer = "SRV";
        s.FJmeno = "sa";
        s.FObnovainstal = true;
        for (const std::string name : {"DB1", "DB2", "DB3"}) s.FSeznamDBZemo.push_back(DBZemo{name});
        t.app->selection.listDatabases({"DB1", "DB2", "DB3"});
        t.server.onQuery("select @@SPID", rows({"spid"}, {{55}}));
        t.server.onQuery("SERVERPROPERTY ('productversion')", rows({"VERSION"}, {{"15.0.2000.5"}}));
        t.server.onQuery("SERVERPROPERTY('MachineName')", rows({""}, {{"PC01"}}));   // this computer
        // Captures the stamps by value; a customer stamp of "" is sent as an empty value, not left
        // unanswered.
        t.server.on([install, customer](const Batch& b) -> std::optional<Response> {
            if (b.sql.find("from rei_aktmoduly") == std::string::npos) return std::nullopt;
            Response r;
            r.rows = rows({"DATUMCOMPILACE"}, {{b.database == "ZDATA_INSTALC" ? install : customer}});
            return r;
        });
    }
    void editions(const std::string& customer, const std::string& install) {
        // An empty edition registers nothing, leaving that query with the server's default answer.
        if (!customer.empty())
            t.server.onQuery("FROM T09VERZE WHERE PORADI = 80", rows({"TYPVERZE"}, {{customer}}));
        if (!install.empty())
            t.server.onQuery("FROM R_T09VERZE WHERE PORADI = 80", rows({"TYPVERZE"}, {{install}}));
    }
    bool reinstall(const std::string& name) {
        t.app->state.target.name = name;
        // True unless the run stopped, so a skipped database also yields true.
        return !t.app->reinstallRun.VlastniInstalace().isStopped();
    }
    // True when any batch was sent to that database.
    bool touched(const std::string& database) const {
        for (const auto& b : t.server.batches())
            if (b.database == database) return true;
        return false;
    }
    ReinstallRun& run() { return t.app->reinstallRun; }
    TestApp t;
};

}  // namespace vz::test
