#include "engine/worker_pool.h"

#include <algorithm>
#include <deque>
#include <utility>
#include <vector>

#include "db/connection.h"
#include "run/progress.h"
#include "run/run_state.h"
#include "support/log.h"
#include "support/sql_helpers.h"
#include "support/ui_call_queue.h"
#include "support/ui_port.h"

namespace vz {

namespace {

// The threads that run the workers' tasks, kept for the next task once one is over. A new thread
// is started only when no kept one is idle, so there are never more than tasks run at once.
class TaskThreads {
public:
    static TaskThreads& shared() {
        static TaskThreads threads;
        return threads;
    }
    ~TaskThreads() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        posted_.notify_all();
        for (auto& thread : threads_) thread.join();
    }

    void run(std::function<void()> job) {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
        // Idle threads and waiting jobs are counted alike until a thread takes its job.
        if (idle_ < jobs_.size())
            threads_.emplace_back([this] { serve(); });
        else
            posted_.notify_one();
    }

private:
    void serve() {
        std::unique_lock lock(mutex_);
        for (;;) {
            ++idle_;
            posted_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            --idle_;
            if (jobs_.empty()) return;
            std::function<void()> job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            job();
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;
    std::size_t idle_ = 0;
    bool stopping_ = false;
};

}  // namespace

WorkerTask::WorkerTask(std::function<void()> body, std::function<void()> onFinished)
    : body_(std::move(body)), onFinished_(std::move(onFinished)) {}

WorkerTask::~WorkerTask() { join(); }

void WorkerTask::start() {
    started_ = true;
    TaskThreads::shared().run([this] {
        body_();
        finished_.store(true);
        onFinished_();
        // The last touch of this task: once over, its owner may release it.
        std::lock_guard lock(mutex_);
        isOver_ = true;
        over_.notify_all();
    });
}

void WorkerTask::join() {
    if (!started_) return;
    std::unique_lock lock(mutex_);
    over_.wait(lock, [this] { return isOver_; });
}

WorkerPool::WorkerPool(RunState& state, Log& log, Ui& ui, UiCallQueue& calls, db::ConnectionFactory& connections,
                       Progress& progress)
    : state_(state), log_(log), ui_(ui), calls_(calls), connections_(connections), progress_(progress) {}

WorkerPool::~WorkerPool() {
    if (open_) {
        // Workers may be waiting for the UI thread; serve them directly, not through the window.
        while (!allFinished()) {
            calls_.waitForWork(kPollInterval);
            calls_.drain();
        }
        calls_.drain();
        release();
    }
    for (const auto& [order, batch] : held_) progress_.statementEnded(false, batch.failure);
}

// 1205 "Transaction (Process ID %d) was deadlocked ... Rerun the transaction.", 208 "Invalid
// object name '%.*ls'.", 2812 "Could not find stored procedure '%.*ls'.", all of severity 16 or
// below (learn.microsoft.com: Database Engine events and errors).
bool WorkerPool::mayPassLater(long errorNumber) {
    return errorNumber == 1205 || errorNumber == 208 || errorNumber == 2812;
}

bool WorkerPool::open() {
    if (state_.FBezVlakna) return false;
    const db::Connection& source = *state_.target.ADC_data;
    for (auto& slot : slots_) {
        slot.runner = std::make_unique<StatementRunner>(log_, calls_);
        slot.runner->setClock(clock_);
        slot.runner->setSleeper(sleep_);
        slot.runner->setOutcomeObserver(
            [this, &slot](bool ok, const StatementFailure& failure) { workerOutcome(slot, ok, failure); });
        slot.runner->setErrorReport([this, &slot](const std::string& title, const std::string& text, bool logIt) {
            if (!slot.held) progress_._error(title, text, logIt);
        });
        slot.connection = connections_.create();
        slot.connection->setConnectionString(source.connectionString());
        slot.connection->setCommandTimeout(source.commandTimeout());
        open_ = true;   // from the first connection on, closing releases what was made
        slot.connection->open();
    }
    current_ = 0;
    return true;
}

void WorkerPool::workerOutcome(Slot& slot, bool ok, const StatementFailure& failure) {
    slot.held = !ok && mayPassLater(failure.errorNumber);
    if (slot.held) {
        log_.line("Dávka selhala na pracovním spojení (chyba " + std::to_string(failure.errorNumber) +
                  "), spustí se znovu po ostatních: " + failure.firstLine);
        held_.push_back({slot.order, {slot.batch, slot.shownText, failure}});
        return;
    }
    if (!ok) workerFailed_ = true;
    progress_.statementEnded(ok, failure);
}

std::vector<WorkerPool::HeldBatch> WorkerPool::takeHeldBatches() {
    std::sort(held_.begin(), held_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<HeldBatch> batches;
    for (auto& [order, batch] : held_) batches.push_back(std::move(batch));
    held_.clear();
    return batches;
}

void WorkerPool::SpustVlakno(Slot& slot, const std::string& S1, const std::string& shownText) {
    // The data-access layer needs no per-thread initialisation of its own.
    slot.runner->_updateSqlWorkI(*slot.connection, S1, shownText);
}

std::unique_ptr<WorkerTask> WorkerPool::CreateVlakno(Slot& slot, const std::string& S1, const std::string& shownText) {
    auto body = [this, &slot, S1, shownText] {
        std::string text;
        try {
            SpustVlakno(slot, S1, shownText);
            return;
        } catch (const db::ConnectionLostError&) {
            // Already told and counted by the statement runner; the run stops on it.
            std::lock_guard lock(lostMutex_);
            if (!lost_) lost_ = std::current_exception();
            return;
        } catch (...) {
            text = statementFailureText(shownText);
        }
        try {
            calls_.invoke([&] {
                workerFailed_ = true;
                progress_._error("Chyba u SQL prikazu", text, true);
            });
        } catch (...) {
            // The task ends as completed whatever the report did.
        }
    };
    return std::make_unique<WorkerTask>(std::move(body), [this] { calls_.wake(); });
}

void WorkerPool::dispatch(const std::string& batch) { dispatch(batch, batch); }

void WorkerPool::dispatch(const std::string& batch, const std::string& shownText) {
    Slot* slot = &slots_[current_];
    if (slot->task && !slot->task->finished()) {
        findSlot();
        slot = &slots_[current_];
    }
    if (slot->task) slot->task->join();
    throwLost();
    slot->batch = batch;
    slot->shownText = shownText;
    slot->order = dispatched_++;
    slot->task = CreateVlakno(*slot, batch, shownText);
    slot->task->start();
}

int WorkerPool::freeSlot() const {
    for (int i = 0; i < kSlots; ++i)
        if (!slots_[i].task || slots_[i].task->finished()) return i;
    return -1;
}

void WorkerPool::findSlot() {
    for (;;) {
        const int found = freeSlot();
        if (found >= 0) current_ = found;
        ui_.processEvents();
        if (found >= 0) {
            // The lines the slot's last task queued before it ended come before the next task's.
            calls_.drain();
            return;
        }
        calls_.waitForWork(kPollInterval);
    }
}

bool WorkerPool::allFinished() const {
    for (const auto& slot : slots_)
        if (slot.task && !slot.task->finished()) return false;
    return true;
}

void WorkerPool::waitForWorkers() {
    while (!allFinished()) {
        // Returns early when a worker calls in or ends, so that its call is served at once.
        calls_.waitForWork(kCloseSlice);
        if (!allFinished()) ui_.processEvents();
    }
}

void WorkerPool::close() {
    if (!open_) return;
    log_.line("Pred ukoncenim vlaken");
    waitForWorkers();
    // What the last tasks queued is written before the pool is gone.
    calls_.drain();
    release();
    throwLost();
}

void WorkerPool::throwLost() {
    std::lock_guard lock(lostMutex_);
    if (lost_) std::rethrow_exception(std::exchange(lost_, nullptr));
}

void WorkerPool::release() {
    for (auto& slot : slots_) {
        if (slot.task) slot.task->join();
        slot.task.reset();
    }
    for (auto& slot : slots_) {
        slot.connection.reset();
        slot.runner.reset();
    }
    open_ = false;
    current_ = 0;
}

}  // namespace vz
