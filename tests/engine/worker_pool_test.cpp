/*
 * Tests WorkerPool, which runs SQL batches on four worker connections opened from ADC_data's
 * settings. dispatch hands a batch to the current slot, and findSlot then waits for a free slot
 * while serving queued UI calls. close writes a closing line, waits for the workers and releases
 * their connections in slot order. The workers' log lines and error messages go through the
 * program's call queue and run on the UI thread. Destroying a pool left open also waits for its
 * workers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <thread>

#include "engine/worker_pool.h"
#include "fakes/test_app.h"

namespace vz {
namespace {

using test::FakeServer;
using namespace std::chrono_literals;

// A pool over the program's services, its worker connections made by `connections`.
WorkerPool poolOver(InstallerParts& app, db::ConnectionFactory& connections) {
    // The pool takes the program's state, log, window, call queue and progress, plus the factory
    // for its worker connections.
    return WorkerPool(app.state, app.log, app.window, app.calls, connections, app.progress);
}

// Runs batches as the script runner does: dispatch, then a slot search after each.
void runBatches(WorkerPool& pool, const std::vector<std::string>& batches) {
    // findSlot after each dispatch moves the current slot on, so the next batch never lands on a
    // busy connection.
    for (const auto& batch : batches) {
        pool.dispatch(batch);
        pool.findSlot();
    }
}

TEST(WorkerPool, FewerBatchesThanSlotsStillClosesAndReleasesAllFour) {
    test::TestApp t;
    t.app->state.target.ADC_data->setCommandTimeout(600);
    const int before = t.server.openedConnections();
    WorkerPool pool = poolOver(*t.app, *t.factory);
    ASSERT_TRUE(pool.open());
    // Opening makes exactly four new connections, and slot 0 is current first.
    EXPECT_EQ(t.server.openedConnections(), before + 4);
    EXPECT_EQ(pool.currentSlot(), 0);
    // Held, so that the first is still running when the second looks for a slot.
    t.server.delay("held", 20ms);
    runBatches(pool, {"create procedure A as select 1 -- held\r\n", "create procedure B as select 2 -- held\r\n"});
    pool.close();

    EXPECT_TRUE(t.logHas("Pred ukoncenim vlaken"));
    const auto batches = t.server.batches();
    ASSERT_EQ(batches.size(), 2u);
    std::set<int> used;
    for (const auto& b : batches) {
        EXPECT_EQ(b.database, "FIRMA");   // the string of ADC_data
        used.insert(b.connection);
    }
    // Two batches on two different worker connections, because the first was still busy.
    EXPECT_EQ(used.size(), 2u);
    EXPECT_EQ(used.count(3), 0u) << "ADC_data itself is not a worker connection";
    const auto released = t.server.releasedConnections();
    ASSERT_EQ(released.size(), 4u);
    EXPECT_EQ(released, (std::vector<int>{4, 5, 6, 7}));   // slot 0 first
    // No error message: two batches in four slots is enough for a clean close.
    EXPECT_TRUE(t.ui->messages.empty());
}

TEST(WorkerPool, WorkerConnectionsCopyTheTimeoutOfData) {
    test::TestApp t;
    // Debug priority 9 turns on the trace lines the tests look for.
    t.writeIni("[DEBUG]\nPriorita=9\n");
    t.app->state.target.ADC_data->setCommandTimeout(600);
    WorkerPool pool = poolOver(*t.app, *t.factory);
    ASSERT_TRUE(pool.open());
    runBatches(pool, {"select 1\r\n"});
    pool.close();
    // The worker connections take ADC_data's command timeout of 600, as the trace shows.
    EXPECT_TRUE(t.logHas("ConnectionTimeaut je 600"));
}

TEST(WorkerPool, AtMostFourBatchesRunAtOnceEachOnItsOwnConnection) {
    test::TestApp t;
    // running counts batches in flight, most keeps its peak, and the set under m holds the
    // connections now busy.
    std::atomic<int> running{0}, most{0};
    std::mutex m;
    std::set<int> busyConnections;
    bool sharedConnection = false;
    t.server.on([&](const FakeServer::Batch& b) -> std::optional<FakeServer::Response> {
        {
            std::lock_guard lock(m);
            // insert returns false when the connection is already busy, which marks a shared
            // connection.
            sharedConnection |= !busyConnections.insert(b.connection).second;
        }
        const int now = ++running;
        // Raises most to now only if larger; on failure compare_exchange_weak reloads seen, so the
        // loop ends once most >= now.
        for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
        }
        // The sleep keeps batches overlapping, so the peak reflects the slot limit.
        std::this_thread::sleep_for(30ms);
        --running;
        std::lock_guard lock(m);
        busyConnections.erase(b.connection);
        // nullopt lets the server give its default answer.
        return std::nullopt;
    });
    WorkerPool pool = poolOver(*t.app, *t.factory);
    ASSERT_TRUE(pool.open());
    std::vector<std::string> batches;
    for (int i = 0; i < 12; ++i) batches.push_back("create view V" + std::to_string(i) + " as select 1\r\n");
    runBatches(pool, batches);
    pool.close();
    EXPECT_EQ(t.server.batches().size(), 12u);
    // The peak stays at four slots or fewer, and reaching at least two shows that batches ran
    // together.
    EXPECT_LE(most.load(), 4);
    EXPECT_GE(most.load(), 2);
    EXPECT_FALSE(sharedConnection);
}

TEST(WorkerPool, WaitingForASlotServesTheWorkersWithoutSpinning) {
    test::TestApp t;
    // Each trace line from a worker becomes a queued call the waiting thread must serve.
    t.writeIni("[DEBUG]\nPriorita=9\n");   // the workers call in for every trace line
    t.server.delay("held", 150ms);
    WorkerPool pool = poolOver(*t.app, *t.factory);
    ASSERT_TRUE(pool.open());
    // Four 150 ms batches fill all slots, so the last findSlot has to wait.
    runBatches(pool, {"select 0 -- held\r\n", "select 1 -- held\r\n", "select 2 -- held\r\n",
                      "select 3 -- held\r\n"});
    // The fourth search waited for a slot to free; the finished worker's lines were written
    // meanwhile, on this thread.
    EXPECT_TRUE(t.logHas("Konec prikazu je select "));
    const int events = t.ui->processEventsCalls;
    EXPECT_GE(events, 2);
    // Worked: a wait of about 150 ms with fewer than 200 event-processing calls means the scans
    // pause between tries.
    EXPECT_LT(events, 200) << "the slot search must sleep between scans";
    pool.close();
}

TEST(WorkerPool, EachBatchsLinesKeepTheirOrderAndAreAllWrittenWhenThePoolCloses) {
    test::TestApp t;
    t.writeIni("[DEBUG]\nPriorita=9\n");
    t.server.delay("held", 2ms);
    WorkerPool pool = poolOver(*t.app, *t.factory);
    ASSERT_TRUE(pool.open());
    std::vector<std::string> batches;
    // 24 batches through four slots, each held 2 ms, so lines from different workers interleave.
    for (int i = 0; i < 24; ++i) batches.push_back("select " + std::to_string(i) + " -- held");
    runBatches(pool, batches);
    pool.close();

    const auto lines = t.logLines();
    const auto at = [&](const std::string& line) {
        const auto found = std::find(lines.begin(), lines.end(), line);
        return found == lines.end() ? -1 : static_cast<int>(found - lines.begin());
    };
    const int closing = at("Pred ukoncenim vlaken");
    ASSERT_GE(closing, 0);
    // Lines queued before the last slot search are written by it; after it only the batches
    // then in the four slots can still end, whichever batches those are on a loaded machine.
    int endedAfterClosing = 0;
    for (const auto& batch : batches) {
        const int begun = at("Zacatek prikazu je " + batch);
        const int ended = at("Konec prikazu je " + batch);
        ASSERT_GE(begun, 0) << batch;
        EXPECT_GT(ended, begun) << batch;
        // Counts batches whose end line follows the closing line.
        if (ended > closing) ++endedAfterClosing;
    }
    EXPECT_LE(endedAfterClosing, 4) << "only the batches in the four slots may end after the closing line";
    // drain returns how many calls were still queued; zero means close served them all.
    EXPECT_EQ(t.app->calls.drain(), 0) << "nothing is left queued after closing";
}

TEST(WorkerPool, SwitchedOffOpensNoWorkerConnection) {
    test::TestApp t;
    // With FBezVlakna set, open refuses, and close on the unopened pool opens, releases and logs
    // nothing.
    t.app->state.FBezVlakna = true;
    const int before = t.server.openedConnections();
    WorkerPool pool = poolOver(*t.app, *t.factory);
    EXPECT_FALSE(pool.open());
    EXPECT_FALSE(pool.isOpen());
    pool.close();
    EXPECT_EQ(t.server.openedConnections(), before);
    EXPECT_TRUE(t.server.releasedConnections().empty());
    EXPECT_FALSE(t.logHas("Pred ukoncenim vlaken"));
}

// Records on which thread the window was asked for something.
class ThreadRecordingUi : public test::ScriptedUi {
public:
    // Records the thread of each debug line before passing it on.
    void debugLine(const std::string& line) override {
        std::lock_guard lock(m_);
        debugThreads.insert(std::this_thread::get_id());
        ScriptedUi::debugLine(line);
    }
    using ScriptedUi::showMessage;
    void showMessage(const std::string& caption, const std::string& text, MessageKind kind) override {
        std::lock_guard lock(m_);
        messageThreads.insert(std::this_thread::get_id());
        ScriptedUi::showMessage(caption, text, kind);
    }
    std::set<std::thread::id> debugThreads, messageThreads;

private:
    // Guards both sets against calls arriving from several threads.
    std::mutex m_;
};

// Builds the Installer directly so the recording UI is its window, with debug priority 9.
struct WorkerThreads : ::testing::Test {
    test::TempDir dir;
    test::FakeServer server;
    test::FakeOs os;
    std::unique_ptr<db::ConnectionFactory> factory = server.factory();
    ThreadRecordingUi ui;
    Settings settings;
    std::unique_ptr<Installer> program;
    InstallerParts* app = nullptr;

    void SetUp() override {
        settings.priorita = "9";
        program = std::make_unique<Installer>(dir / "vurazavur", settings, ui, os, *factory);
        app = &test::InstallerAccess::parts(*program);
        // The UI serves the program's call queue, so queued calls run on the test thread.
        ui.setQueue(&app->calls);
        app->state.target.ADC_data->setConnectionString("Provider=SQLOLEDB.1;Initial Catalog=FIRMA;Data Source=SRV");
        app->state.target.ADC_data->open();
        // A log that cannot be written sends every line to the debug window, on the thread
        // that writes it.
        std::filesystem::remove(dir / "vurazavurA.log");
        std::filesystem::create_directory(dir / "vurazavurA.log");
        // Drops what set-up itself wrote, so only the pool's lines are judged.
        ui.debugLines.clear();
        ui.debugThreads.clear();
    }
    void TearDown() override {
        // app points into program, so it is cleared before program is destroyed.
        app = nullptr;
        program.reset();
    }
};

TEST_F(WorkerThreads, LogLinesAndErrorReportsRunOnTheUiThread) {
    // The "chyba" batch fails with error 2714 between two 50 ms batches.
    server.failWith("chyba", 2714, "There is already an object named 'X' in the database.");
    server.delay("pomalu", 50ms);
    WorkerPool pool = poolOver(*app, *factory);
    ASSERT_TRUE(pool.open());
    runBatches(pool, {"select 1 -- pomalu\r\n", "create table X -- chyba\r\n", "select 2 -- pomalu\r\n"});
    pool.close();

    const auto ui_thread = std::this_thread::get_id();
    // Every debug line and message ran on the test thread, none on a worker.
    EXPECT_EQ(ui.debugThreads, std::set<std::thread::id>{ui_thread});
    EXPECT_EQ(ui.messageThreads, std::set<std::thread::id>{ui_thread});
    auto written = [&](const std::string& fragment) {
        return std::count_if(ui.debugLines.begin(), ui.debugLines.end(),
                             [&](const std::string& l) { return l.find(fragment) != std::string::npos; });
    };
    EXPECT_EQ(written("Konec prikazu je select 1 -- pomalu"), 1);
    EXPECT_EQ(written("Konec prikazu je select 2 -- pomalu"), 1);
    EXPECT_EQ(written("Pred ukoncenim vlaken"), 1);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].caption, "Chyba u SQL prikazu");
    EXPECT_EQ(ui.messages[0].text,
              "Neznama chyba u SQL prikazu create table X -- chyba\r\n/There is already an object named 'X' in the database.");
    // The pool remembers that a worker's batch failed.
    EXPECT_TRUE(pool.workerFailed());
}

TEST(WorkerPool, WhatEscapesTheWorkerIsReportedAndTheTaskCompletes) {
    struct Case {
        std::function<void()> raise;
        std::string text;
    };
    // A DataAccessError gets the short caption form with " / "; a provider error or any other
    // throw gets the "Neznama" form, empty after "/" for the int.
    const std::vector<Case> cases{
        {[] { throw db::DataAccessError("vrstva"); }, "Chyba u SQL prikazu select 1\r\n / vrstva"},
        {[] { throw db::ProviderError("ole", {}); }, "Neznama chyba u SQL prikazu select 1\r\n/ole"},
        {[] { throw 5; }, "Neznama chyba u SQL prikazu select 1\r\n/"},
    };
    for (const auto& k : cases) {
        test::TestApp t;
        UiCallQueue& calls = t.app->calls;
        WorkerPool pool = poolOver(*t.app, *t.factory);
        // The statement's clock is read on the worker: a failure there escapes the statement.
        pool.setClock([&] {
            // Throws only off the UI thread, so the clock reads made by the waiting thread stay
            // normal.
            if (!calls.onUiThread()) k.raise();
            return std::chrono::steady_clock::now();
        });
        ASSERT_TRUE(pool.open());
        runBatches(pool, {"select 1\r\n"});
        pool.close();
        ASSERT_EQ(t.ui->messages.size(), 1u);
        EXPECT_EQ(t.ui->messages[0].caption, "Chyba u SQL prikazu");
        EXPECT_EQ(t.ui->messages[0].text, k.text);
        // The message is also logged with its caption.
        EXPECT_TRUE(t.logHas("Zpráva \"Chyba u SQL prikazu\": " + k.text));
        EXPECT_TRUE(pool.workerFailed());
    }
}

TEST(WorkerPool, APoolLeftOpenWaitsForItsWorkersWhenDestroyed) {
    test::TestApp t;
    t.writeIni("[DEBUG]\nPriorita=9\n");
    t.server.delay("held", 50ms);
    {
        WorkerPool pool = poolOver(*t.app, *t.factory);
        ASSERT_TRUE(pool.open());
        // Dispatched without close, so the destructor alone must finish the batch.
        pool.dispatch("select 1 -- held\r\n");
    }
    EXPECT_EQ(t.server.releasedConnections().size(), 4u);
    EXPECT_TRUE(t.logHas("Konec prikazu je select 1 -- held"));
    // The closing line comes only from close, not from destruction.
    EXPECT_FALSE(t.logHas("Pred ukoncenim vlaken"));
}

}  // namespace
}  // namespace vz
