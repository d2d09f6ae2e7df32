#include "run/run_report.h"

#include <cstdio>

#include "platform/system_error_text.h"
#include "support/atomic_file.h"
#include "support/clock.h"
#include "support/json_document.h"
#include "run/run_state.h"

namespace vz {

namespace {

std::string now() {
    const std::tm t = localTimeNow();
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

const char kFileName[] = "vurazavur-run.json";

}  // namespace

std::string exitCauseOf(int exitStatus) {
    switch (exitStatus) {
        case ExitLoginRefused: return "login";
        case ExitLockRefused: return "lock";
        case ExitBackupFailed: return "backup";
        case ExitInstallDatabaseFailed: return "installDatabase";
        case ExitRunFailed: return "phase";
        case ExitDatabaseNotFound: return "databaseMissing";
        case ExitNewDatabaseFailed: return "newDatabase";
        case ExitDataLoss: return "dataLoss";
        case ExitStartRefused: return "configuration";
        case ExitStatementErrors: return "statementErrors";
        default: return {};
    }
}

void RunReport::start(const std::string& mode, const std::string& server) {
    std::lock_guard lock(mutex_);
    started_ = true;
    mode_ = mode;
    server_ = server;
    startedAt_ = now();
    databases_.clear();
    outsideDatabases_.clear();
}

bool RunReport::started() const {
    std::lock_guard lock(mutex_);
    return started_;
}

RunReport::Database* RunReport::current() { return databases_.empty() ? nullptr : &databases_.back(); }

void RunReport::beginDatabase(const std::string& name) {
    std::lock_guard lock(mutex_);
    databases_.push_back({name});
}

void RunReport::versions(const std::string& before, const std::string& after) {
    std::lock_guard lock(mutex_);
    if (Database* d = current()) {
        d->versionBefore = before;
        d->versionAfter = after;
    }
}

void RunReport::dataLoss(long long rows, long long values, int unknownCounts) {
    std::lock_guard lock(mutex_);
    if (Database* d = current()) {
        d->dataLossKnown = true;
        d->lostRows = rows;
        d->lostValues = values;
        d->unknownCounts = unknownCounts;
    }
}

void RunReport::backupFile(const std::string& file) {
    std::lock_guard lock(mutex_);
    if (Database* d = current()) d->backupFile = file;
}

void RunReport::untrustedConstraint(const std::string& table, const std::string& constraint) {
    std::lock_guard lock(mutex_);
    if (Database* d = current()) d->untrustedConstraints.emplace_back(table, constraint);
}

void RunReport::endDatabase(const std::string& outcome, const std::string& reason) {
    std::lock_guard lock(mutex_);
    if (Database* d = current()) {
        d->outcome = outcome;
        d->reason = reason;
    }
}

void RunReport::phaseStarted(const RunPhase& phase) {
    std::lock_guard lock(mutex_);
    Database* d = current();
    if (!d || d->outcome != "running") return;
    d->phases.push_back({phase.name(), now(), {}});
}

void RunReport::phaseEnded(const RunPhase& phase) {
    std::lock_guard lock(mutex_);
    Database* d = current();
    if (!d || d->outcome != "running") return;
    const std::string name = phase.name();
    for (auto it = d->phases.rbegin(); it != d->phases.rend(); ++it)
        if (it->name == name && it->ended.empty()) {
            it->ended = now();
            return;
        }
}

void RunReport::statementEnded(bool ok, const StatementFailure& failure) {
    std::lock_guard lock(mutex_);
    Database* d = current();
    if (!d || d->outcome != "running") {
        // The run's own statements (its preparation, its end) count too: a failure there is no success.
        if (started_ && !ok) outsideDatabases_.push_back({{}, failure.firstLine, failure.errorNumber, failure.message});
        return;
    }
    ++d->statements;
    if (ok) return;
    ++d->failed;
    if (d->firstFailure.empty()) d->firstFailure = failure.text;
    std::string phase;
    for (auto it = d->phases.rbegin(); it != d->phases.rend() && phase.empty(); ++it)
        if (it->ended.empty()) phase = it->name;
    d->failures.push_back({phase, failure.firstLine, failure.errorNumber, failure.message});
}

long long RunReport::failedStatements() const {
    std::lock_guard lock(mutex_);
    long long failed = static_cast<long long>(outsideDatabases_.size());
    for (const Database& d : databases_) failed += d.failed;
    return failed;
}

std::string RunReport::json(const RunEnd& end) const {
    std::lock_guard lock(mutex_);
    JsonDocument j;
    j["schemaVersion"] = kSchemaVersion;
    j["mode"] = mode_;
    j["server"] = server_;
    j["started"] = startedAt_;
    j["ended"] = now();
    j["exitStatus"] = end.exitStatus;
    j["cause"] = end.cause;
    j["reason"] = end.reason;
    long long failed = static_cast<long long>(outsideDatabases_.size());
    for (const Database& d : databases_) failed += d.failed;
    j["failedStatements"] = failed;
    j["failures"] = jsonArray(outsideDatabases_, [](const FailedStatement& f) -> JsonDocument {
        return {{"database", ""}, {"phase", f.phase}, {"statement", f.firstLine}, {"errorNumber", f.errorNumber},
                {"message", f.message}};
    });
    j["databases"] = jsonArray(databases_, [](const Database& d) {
        JsonDocument database = {{"name", d.name},
                                 {"outcome", d.outcome},
                                 {"reason", d.reason},
                                 {"versionBefore", d.versionBefore},
                                 {"versionAfter", d.versionAfter},
                                 {"backupFile", d.backupFile},
                                 {"statements", d.statements},
                                 {"failedStatements", d.failed},
                                 {"firstFailure", d.firstFailure}};
        database["failures"] = jsonArray(d.failures, [&d](const FailedStatement& f) -> JsonDocument {
            return {{"database", d.name},
                    {"phase", f.phase},
                    {"statement", f.firstLine},
                    {"errorNumber", f.errorNumber},
                    {"message", f.message}};
        });
        database["untrustedConstraints"] = jsonArray(d.untrustedConstraints, [](const auto& c) -> JsonDocument {
            return {{"table", c.first}, {"constraint", c.second}};
        });
        if (d.dataLossKnown)
            database["dataLoss"] = {{"rows", d.lostRows}, {"values", d.lostValues}, {"unknownCounts", d.unknownCounts}};
        database["phases"] = jsonArray(d.phases, [](const Phase& p) -> JsonDocument {
            return {{"name", p.name}, {"started", p.started}, {"ended", p.ended}};
        });
        return database;
    });
    return jsonFileText(j);
}

void RunReport::write(const std::filesystem::path& folder, const RunEnd& end) const {
    // The report names the customer's databases and the first failure: for the owner only.
    replaceFileContent(folder / kFileName, json(end));
}

std::string RunReport::removeEarlier(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::remove(folder / kFileName, ec);
    return ec ? errorText(ec) : std::string();
}

}  // namespace vz
