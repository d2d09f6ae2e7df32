#pragma once
#include <memory>
#include <string>

#include "db/connection.h"
#include "support/clock.h"
#include "support/lock_conflict_retry.h"
#include "support/statement_runner.h"

namespace vz {

class Log;
class Ui;

// The four statement helpers of the support library: every statement gets the same trace
// lines, the connection's command time-out, the uniform error report and the slow-query mark.
// A failure is reported and counts as a failed statement of the run (the outcome observer);
// the caller gets the empty answer, except for a lost connection, which is thrown on: nothing
// more can be done on it. A lock conflict is retried first (`withLockConflictRetries`).
// User-interface thread only.
class SqlHelpers {
public:
    SqlHelpers(Log& log, Ui& ui) : log_(log), ui_(ui) {}
    void setClock(Clock clock) { clock_ = std::move(clock); }
    void setSleeper(Sleeper sleeper) { sleep_ = std::move(sleeper); }
    // Told of every failed statement, as `StatementRunner` tells its outcomes; set by the composition root.
    void setOutcomeObserver(StatementRunner::Outcomes observer) { outcomes_ = std::move(observer); }

    // The open result, positioned on its first row; nothing (null) after a reported failure.
    std::unique_ptr<db::ResultSet> _SQLOpen(db::Connection& connection, const std::string& statement);
    // First column of the first row as text; empty on failure, null or no row.
    std::string _SQLText(db::Connection& connection, const std::string& statement);
    // First column of the first row as an integer; -1 on failure, 0 for null or no row.
    int _SQLInt(db::Connection& connection, const std::string& statement);
    // Runs a statement that returns no rows; false after a reported failure.
    bool _SQLExec(db::Connection& connection, const std::string& statement);

private:
    // Counts the failure being handled as a failed statement (call them in a catch block).
    StatementFailure failed(const std::string& statement);
    void connectionLost(const std::string& statement);
    // Logs each retry of `statement` after a lock conflict.
    RetryNotice retryNotice(const std::string& statement);

    Log& log_;
    Ui& ui_;
    Clock clock_ = systemClock();
    Sleeper sleep_ = realSleeper();
    StatementRunner::Outcomes outcomes_;
};

// Releases a result set and clears the reference; nothing when it is already empty.
void Nuluj(std::unique_ptr<db::ResultSet>& dataSet);

// Statement text as it is quoted in error reports: each line ended by CR LF.
std::string statementLines(const std::string& statement);

// SQL text helpers for names that come from outside (servers, configurations, customer data).
std::string quoteLiteral(const std::string& text);      // N'text' with apostrophes doubled
std::string quoteIdentifier(const std::string& name);   // [name] with "]" doubled

}  // namespace vz
