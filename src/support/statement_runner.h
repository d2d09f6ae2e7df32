#pragma once
#include <functional>
#include <string>

#include "db/connection.h"
#include "support/clock.h"
#include "support/lock_conflict_retry.h"

namespace vz {

class Log;

// A statement run for its effect that failed, as the log and the run report tell it.
struct StatementFailure {
    std::string text;        // the report's text, as the log shows it
    std::string firstLine;   // the statement's first line that is not blank
    long errorNumber = 0;    // the server's number of the first error; 0 when it gave none
    std::string message;     // the driver's or the server's message
};

// The statement's first line that is not blank, shortened to 200 characters.
std::string statementFirstLine(const std::string& statement);

// The failure of a statement, by the kind of the failure being handled: the data-access
// layer's, the provider's or server's, or anything else. Call it in a catch block.
StatementFailure statementFailureOf(const std::string& statement);
// Its report text alone.
std::string statementFailureText(const std::string& statement);
class UiCallQueue;

// `_updateSqlWorkI`: the one operation through which the engine runs a statement for its
// effect, on the user-interface thread or on a worker. Its log lines and its error report
// always run on the user-interface thread (through the call queue, in the worker's order).
class StatementRunner {
public:
    // `_error`(title, text, log) of the run; set by the composition root.
    using ErrorReport = std::function<void(const std::string&, const std::string&, bool)>;

    StatementRunner(Log& log, UiCallQueue& calls) : log_(log), calls_(calls) {}
    void setErrorReport(ErrorReport report) { report_ = std::move(report); }
    void setClock(Clock clock) { clock_ = std::move(clock); }
    void setSleeper(Sleeper sleeper) { sleep_ = std::move(sleeper); }
    // The pause before a lock conflict is sent again, for the runners of the worker connections.
    const Sleeper& sleeper() const { return sleep_; }
    // Told of every statement's end on the user-interface thread: success, or the failure.
    // A worker's success may be told after its task ended: the pool drains the queue when it closes.
    using Outcomes = std::function<void(bool, const StatementFailure&)>;
    void setOutcomeObserver(Outcomes observer) { outcomes_ = std::move(observer); }

    // A lock conflict is retried first (`withLockConflictRetries`); a lost connection is told as a
    // failed statement and thrown on: nothing more can be done on it.
    bool _updateSqlWorkI(db::Connection& Database, const std::string& Sqltext);
    // The same, with the text that the trace and the error report show in place of the
    // statement (a statement that carries the password is shown with it masked).
    bool _updateSqlWorkI(db::Connection& Database, const std::string& Sqltext, const std::string& shownText);

private:
    void onUi(const std::function<void()>& call);

    Log& log_;
    UiCallQueue& calls_;
    ErrorReport report_;
    Outcomes outcomes_;
    Clock clock_ = systemClock();
    Sleeper sleep_ = realSleeper();
};

}  // namespace vz
