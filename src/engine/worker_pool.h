#pragma once
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/clock.h"
#include "support/statement_runner.h"

namespace vz {

struct RunState;
class Log;
class Ui;
class UiCallQueue;
namespace db { class ConnectionFactory; }
class Progress;
namespace db { class Connection; }

// One task of a worker slot: made without starting, started once, then running until its body
// returns. The body never lets an exception out, so a task always ends as completed. When it
// ends it wakes the user-interface thread, which may be waiting for a free slot. Tasks run on
// threads kept between tasks: starting a thread for every batch costs more than a short batch.
class WorkerTask {
public:
    WorkerTask(std::function<void()> body, std::function<void()> onFinished);
    ~WorkerTask();   // waits for the task when it was started
    WorkerTask(const WorkerTask&) = delete;
    WorkerTask& operator=(const WorkerTask&) = delete;

    void start();
    bool finished() const { return finished_.load(); }
    // Waits until the task is over, its wake-up included.
    void join();

private:
    std::function<void()> body_;
    std::function<void()> onFinished_;
    std::atomic<bool> finished_{false};
    bool started_ = false;
    std::mutex mutex_;
    std::condition_variable over_;
    bool isOver_ = false;
};

// The worker pool of the script runner: four slots, each with a connection of its own copied
// from `ADC_data`, running batches with `_updateSqlWorkI` on worker threads. The workers' log
// lines and error reports run on the user-interface thread through the call queue, which this
// thread serves while it searches for a slot and while it waits for the end. Log lines are queued
// without waiting; a slot's queued lines are written before it takes its next task, and all of
// them before the pool closes.
//
// Batches run side by side may find an object that an earlier batch creates not there yet, or
// lose a deadlock to each other. A batch that fails so is held, not reported: the script runner
// runs it again on its own after the pool has closed (`takeHeldBatches`), and only what fails then
// counts. Every other failure of a worker is reported at once and noted (`workerFailed`).
//
// Use, all on the user-interface thread, for one script:
//   WorkerPool pool(state, log, ui, calls, connections, progress);
//   const bool workers = vlakna && pool.open();      // false with BEZVLAKNA = "1": run inline
//   for each line:
//       at the end of a batch (workers): log "Vlakno " + currentSlot() + " Je connection ",
//           then dispatch(batch), or run the batch inline when it must not go to a worker;
//       after every line (workers): findSlot();
//   pool.close();                                     // nothing when it was not opened
//   run takeHeldBatches() one after another
class WorkerPool {
public:
    static constexpr int kSlots = 4;

    // A batch that failed on a worker in a way that running it later may mend.
    struct HeldBatch {
        std::string batch;
        std::string shownText;
        StatementFailure failure;
    };

    WorkerPool(RunState& state, Log& log, Ui& ui, UiCallQueue& calls, db::ConnectionFactory& connections,
               Progress& progress);
    // A pool still open (a failure travelled up through the script runner) waits for its
    // workers, serving their calls, and releases the connections without the closing line.
    // Batches still held then never run again: they count as failed.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // The clock of the workers' statements; before `open`.
    void setClock(Clock clock) { clock_ = std::move(clock); }
    // The pause of the workers' runners before a lock conflict is sent again.
    void setSleeper(Sleeper sleeper) { sleep_ = std::move(sleeper); }

    // Pool opening: makes and opens the four worker connections, current slot 0. Answers
    // false, and opens nothing, while workers are switched off (`FBezVlakna`). A connection
    // that cannot be opened raises its error to the caller.
    bool open();
    bool isOpen() const { return open_; }
    int currentSlot() const { return current_; }

    // Only while the pool is open: starts the batch in the current slot and returns without
    // waiting. A busy slot is never given a second task: the pool searches for a free one first.
    void dispatch(const std::string& batch);
    // The same, with the text that the worker's trace and error report show in place of the
    // batch (a batch that carries the password is shown with it masked).
    void dispatch(const std::string& batch, const std::string& shownText);
    // Slot search: the first slot that is empty or whose task has ended becomes current.
    // Processes window messages after every scan and, while all four are busy, sleeps until
    // a worker ends or calls in (at most `kPollInterval`), so the wait costs no processor.
    void findSlot();
    // Pool closing: "Pred ukoncenim vlaken", waits for every started task in slices of at
    // most one second while serving the workers, releases the connections (slot 0 first).
    // A worker's lost connection is thrown on here and by the next dispatch.
    void close();

    // After closing: the held batches, in the order they were dispatched; the pool forgets them.
    std::vector<HeldBatch> takeHeldBatches();
    // A batch failed on a worker for good (it has been reported).
    bool workerFailed() const { return workerFailed_; }

    // The worker's errors that running the batch later may mend: a deadlock victim (1205),
    // an object another batch creates (208 invalid object name, 2812 stored procedure not found).
    static bool mayPassLater(long errorNumber);

    static constexpr std::chrono::milliseconds kPollInterval{15};
    static constexpr std::chrono::milliseconds kCloseSlice{1000};

private:
    struct Slot {
        std::unique_ptr<db::Connection> connection;
        std::unique_ptr<StatementRunner> runner;   // the worker's own: its outcomes pass the pool
        std::unique_ptr<WorkerTask> task;
        // Of the task last started; written and read on the user-interface thread only.
        std::string batch;
        std::string shownText;
        std::size_t order = 0;
        bool held = false;   // its last failure was held, its report is not shown
    };

    // The work of one worker for one batch.
    void SpustVlakno(Slot& slot, const std::string& S1, const std::string& shownText);
    // A task, not started, whose body runs `SpustVlakno` and reports what escapes it.
    std::unique_ptr<WorkerTask> CreateVlakno(Slot& slot, const std::string& S1, const std::string& shownText);
    // A worker's statement ended (user-interface thread).
    void workerOutcome(Slot& slot, bool ok, const StatementFailure& failure);

    int freeSlot() const;
    bool allFinished() const;
    void waitForWorkers();
    void release();

    RunState& state_;
    Log& log_;
    Ui& ui_;
    UiCallQueue& calls_;
    db::ConnectionFactory& connections_;
    Progress& progress_;
    Clock clock_ = systemClock();
    Sleeper sleep_ = realSleeper();
    std::array<Slot, kSlots> slots_;
    int current_ = 0;
    bool open_ = false;
    std::size_t dispatched_ = 0;
    // Both on the user-interface thread only.
    std::vector<std::pair<std::size_t, HeldBatch>> held_;
    bool workerFailed_ = false;
    // The first lost connection of a worker, for the serving thread to throw on.
    std::mutex lostMutex_;
    std::exception_ptr lost_;
    void throwLost();
};

}  // namespace vz
