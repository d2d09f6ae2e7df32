#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/startup.h"
#include "fakes/reinstall_scenario.h"
#include "fakes/test_app.h"
#include "run/run_report.h"
#include "support/json_document.h"
#include "support/lock_conflict_retry.h"
#include "support/statement_runner.h"

namespace vz {
namespace {

using Fault = test::FakeServer::Fault;

// What one unattended run with a fault told its scheduler.
struct FaultedRun {
    bool closedItself = false;
    int status = -1;
    std::string logText;
    JsonDocument report;
    std::string faultedBatch;              // the text of the batch that met the fault
    bool sentAgainAtOnce = false;          // the next batch on its connection was the same
    std::vector<std::string> sentToDead;   // batches tried on a connection after its cut
};

// "/AUTO" over the unattended scenario, as a scheduler runs it; `kind` at the `at`-th batch
// (none when 0). Nobody answers the boxes (and the test kit waits for no pause before a retry).
FaultedRun runUnattended(int at, Fault kind, int times, int* batches = nullptr) {
    test::TestApp t(false);
    t.writeIni(test::kUnattendedIni);
    t.ui->nobodyAnswers = true;
    test::scriptUnattendedRun(t.server);
    if (at > 0) t.server.faultAt(at, kind, times);

    t.app->startup.initialize({"/AUTO"}, "DATECOMPILE:202412130900");
    t.app->startup.postUnattendedStart();
    t.ui->runPosted();
    FaultedRun run;
    run.closedItself = t.ui->closed;
    t.app->startup.foldLog();
    run.status = programExitStatus(t.app->state);
    run.logText = t.dir.readLog("vurazavur.log");
    run.report = JsonDocument::parse(t.dir.read("vurazavur-run.json"));
    const auto sent = t.server.batches();
    if (at > 0 && at <= static_cast<int>(sent.size())) {
        run.faultedBatch = sent[at - 1].sql;
        for (std::size_t i = at; i < sent.size(); ++i)
            if (sent[i].connection == sent[at - 1].connection) {
                run.sentAgainAtOnce = sent[i].sql == run.faultedBatch;
                break;
            }
    }
    run.sentToDead = t.server.sentToDeadConnections();
    if (batches) *batches = t.server.batchCount();
    return run;
}

// What every connection sends first, as it is made.
const char kConnectionSetUp[] = "SET ARITHABORT ON";

// The statuses the README lists for an unattended run that started (10 is a refused start).
const std::set<int> kListedStatuses = {0, 2, 3, 4, 5, 6, 7, 8, 9, 11};

// The report beside the log tells what the exit status tells.
void expectReportAgrees(const FaultedRun& run) {
    EXPECT_EQ(run.report["exitStatus"], run.status);
    EXPECT_EQ(run.report["cause"], exitCauseOf(run.status));
    EXPECT_EQ(run.report["reason"].get<std::string>().empty(), run.status == 0) << run.report.dump();
    if (run.status == ExitStatementErrors) {
        EXPECT_GT(run.report["failedStatements"].get<long long>(), 0) << run.report.dump();
    }
}

// Every statement of a whole unattended reinstallation, one at a time, meets a fault: the
// connection cut under it, a plain error, a deadlock that lasts and one that passes. Each run
// ends by itself with a status the README lists, the report agrees with it, a run in which a
// statement failed or was cut never ends with 0, a cut ends the run at once with 6 and its
// reason, and nothing more is tried on the dead connection.
TEST(StatementFaults, AFaultAtEveryStatementOfAnUnattendedRunEndsWithATrueStatus) {
    int batches = 0;
    const FaultedRun clean = runUnattended(0, Fault::error, 0, &batches);
    ASSERT_EQ(clean.status, 0) << clean.logText;
    ASSERT_GT(batches, 50);

    struct Kind {
        const char* name;
        Fault fault;
        int times;
    };
    const std::vector<Kind> kinds = {{"cut", Fault::cut, 1},
                                     {"error 50000", Fault::error, 1},
                                     {"deadlock that lasts", Fault::deadlock, 4},
                                     {"deadlock once", Fault::deadlock, 1}};
    std::ostringstream seen;
    seen << "Statements of the unattended run: " << batches << "\n";
    for (const Kind& kind : kinds) {
        std::map<int, int> statuses;
        for (int at = 1; at <= batches; ++at) {
            const FaultedRun run = runUnattended(at, kind.fault, kind.times);
            const std::string where = std::string(kind.name) + " at statement " + std::to_string(at) + ": " +
                                      statementFirstLine(run.faultedBatch);
            SCOPED_TRACE(where);
            ++statuses[run.status];
            EXPECT_TRUE(run.closedItself);
            EXPECT_TRUE(kListedStatuses.count(run.status)) << run.status;
            expectReportAgrees(run);
            switch (kind.fault) {
                case Fault::cut:
                    EXPECT_TRUE(run.sentToDead.empty()) << run.sentToDead.front();
                    if (run.faultedBatch == kConnectionSetUp && run.status != ExitRunFailed) {
                        // Cut while it was being set up, the connection was never made: the login
                        // (2) or the install database's connection (5) failed, as for a server
                        // that does not answer.
                        EXPECT_TRUE(run.status == ExitLoginRefused || run.status == ExitInstallDatabaseFailed)
                            << run.status << "\n" << run.logText;
                        break;
                    }
                    EXPECT_EQ(run.status, ExitRunFailed) << run.logText;
                    EXPECT_NE(run.report["reason"].get<std::string>().find("spojení se serverem bylo přerušeno: "),
                              std::string::npos)
                        << run.report.dump();
                    break;
                case Fault::error:
                    EXPECT_NE(run.status, 0) << run.logText;
                    break;
                case Fault::deadlock:
                    if (kind.times > kLockConflictRetries) {
                        // Only a procedure batch of a worker passes: held and run again after the others.
                        if (run.status == 0) {
                            EXPECT_NE(run.logText.find("(chyba 1205), spustí se znovu po ostatních"), std::string::npos)
                                << run.logText;
                        }
                    } else if (run.status == 0) {
                        // It passed because it was sent again, and the log tells of the retry.
                        EXPECT_TRUE(run.sentAgainAtOnce);
                        EXPECT_NE(run.logText.find("Příkaz SQL se zopakuje za 250 ms (pokus 1 z 3)"), std::string::npos);
                    }
                    break;
            }
        }
        seen << kind.name << ":";
        for (const auto& [status, runs] : statuses) seen << " status " << status << " x" << runs;
        seen << "\n";
    }
    std::cout << seen.str();
}

}  // namespace
}  // namespace vz
