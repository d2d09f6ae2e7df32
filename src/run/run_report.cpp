/*
 * Collects a run's report under one mutex. It holds the run's mode, server and start time, one
 * record per database (versions, backup, data loss, untrusted constraints, phases and statement
 * outcomes) and the failures outside any database's work. As a run observer it follows phases and
 * statements through Progress. `start` clears the previous run, `beginDatabase` opens the record
 * that later calls fill, and `endDatabase` sets that record's outcome. `json` renders everything
 * with the mask applied, `write` replaces the report file in a folder, and `unfinishedEarlier`
 * reads back a report whose cause is "running".
 */
#include "run/run_report.h"

#include <fstream>
#include <iterator>

#include "platform/system_error_text.h"
#include "support/atomic_file.h"
#include "support/iso_time.h"
#include "support/json_document.h"
#include "run/run_state.h"

namespace vz {

namespace {

std::string now() { return isoLocalTimeNow(); }

const char kFileName[] = "vurazavur-run.json";

}  // namespace

// Any status not listed here, such as ExitRunEnded, gives an empty cause.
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

// Only the run's data is cleared; a mask given by maskWith stays across runs.
void RunReport::start(const std::string& mode, const std::string& server) {
    std::lock_guard lock(mutex_);
    started_ = true;
    mode_ = mode;
    server_ = server;
    startedAt_ = now();
    previewFiles_.clear();
    databases_.clear();
    outsideDatabases_.clear();
}

void RunReport::maskWith(std::function<std::string(const std::string&)> mask) {
    std::lock_guard lock(mutex_);
    mask_ = std::move(mask);
}

void RunReport::previewFile(const std::string& file) {
    std::lock_guard lock(mutex_);
    previewFiles_.push_back(file);
}

bool RunReport::started() const {
    std::lock_guard lock(mutex_);
    return started_;
}

// Callers already hold mutex_. It returns the database opened last, or null before any, so the
// setters below do nothing before beginDatabase.
RunReport::Database* RunReport::current() { return databases_.empty() ? nullptr : &databases_.back(); }

void RunReport::beginDatabase(const std::string& name) {
    std::lock_guard lock(mutex_);
    // The record starts with only its name. Phases and statements are recorded for it only while
    // its outcome reads "running".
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
    // The search runs backwards to the newest still-open phase of that name, so a repeated phase
    // closes its latest start. An end without a matching start changes nothing.
    for (auto it = d->phases.rbegin(); it != d->phases.rend(); ++it)
        if (it->name == name && it->ended.empty()) {
            it->ended = now();
            return;
        }
}

void RunReport::statementEnded(bool ok, const StatementFailure& failure) {
    std::lock_guard lock(mutex_);
    Database* d = current();
    // Statements before the first database, or after the last one opened has ended, come here.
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
    // The failure is put in the most recently started phase that is still open; with none open,
    // its phase stays empty.
    for (auto it = d->phases.rbegin(); it != d->phases.rend() && phase.empty(); ++it)
        if (it->ended.empty()) phase = it->name;
    d->failures.push_back({phase, failure.firstLine, failure.errorNumber, failure.message});
}

long long RunReport::failedStatements() const {
    std::lock_guard lock(mutex_);
    // The same total as the report's failedStatements: each failure outside databases plus each
    // database's failed count.
    long long failed = static_cast<long long>(outsideDatabases_.size());
    for (const Database& d : databases_) failed += d.failed;
    return failed;
}

std::string RunReport::json(const RunEnd& end) const {
    std::lock_guard lock(mutex_);
    const auto masked = [this](const std::string& text) { return mask_ ? mask_(text) : text; };
    JsonDocument j;
    j["schemaVersion"] = kSchemaVersion;
    j["mode"] = mode_;
    j["server"] = server_;
    j["started"] = startedAt_;
    // A report rendered without an exit status belongs to a run still going, so it gets an empty
    // end time and a null status.
    j["ended"] = end.exitStatus ? now() : std::string();
    if (end.exitStatus)
        j["exitStatus"] = *end.exitStatus;
    else
        j["exitStatus"] = nullptr;
    j["cause"] = end.cause;
    j["reason"] = masked(end.reason);
    long long failed = static_cast<long long>(outsideDatabases_.size());
    for (const Database& d : databases_) failed += d.failed;
    j["failedStatements"] = failed;
    j["failures"] = jsonArray(outsideDatabases_, [&masked](const FailedStatement& f) -> JsonDocument {
        // Failures outside databases carry an empty database name, so every failure entry has the
        // same keys.
        return {{"database", ""}, {"phase", f.phase}, {"statement", masked(f.firstLine)}, {"errorNumber", f.errorNumber},
                {"message", masked(f.message)}};
    });
    j["previewFiles"] = previewFiles_;
    j["databases"] = jsonArray(databases_, [&masked](const Database& d) {
        JsonDocument database = {{"name", d.name},
                                 {"outcome", d.outcome},
                                 {"reason", masked(d.reason)},
                                 {"versionBefore", d.versionBefore},
                                 {"versionAfter", d.versionAfter},
                                 {"backupFile", d.backupFile},
                                 {"statements", d.statements},
                                 {"failedStatements", d.failed},
                                 {"firstFailure", masked(d.firstFailure)}};
        database["failures"] = jsonArray(d.failures, [&d, &masked](const FailedStatement& f) -> JsonDocument {
            return {{"database", d.name},
                    {"phase", f.phase},
                    {"statement", masked(f.firstLine)},
                    {"errorNumber", f.errorNumber},
                    {"message", masked(f.message)}};
        });
        database["untrustedConstraints"] = jsonArray(d.untrustedConstraints, [](const auto& c) -> JsonDocument {
            return {{"table", c.first}, {"constraint", c.second}};
        });
        // The dataLoss object appears only after dataLoss was called for that database.
        if (d.dataLossKnown)
            database["dataLoss"] = {{"rows", d.lostRows}, {"values", d.lostValues}, {"unknownCounts", d.unknownCounts}};
        database["phases"] = jsonArray(d.phases, [](const Phase& p) -> JsonDocument {
            return {{"name", p.name}, {"started", p.started}, {"ended", p.ended}};
        });
        return database;
    });
    return jsonFileText(j);
}

// Each write renders the whole report again from the collected state.
void RunReport::write(const std::filesystem::path& folder, const RunEnd& end) const {
    // The report names the customer's databases and the first failure: for the owner only.
    replaceFileContent(folder / kFileName, json(end));
}

std::string RunReport::removeEarlier(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::remove(folder / kFileName, ec);
    // An empty text means success; a missing file is no error, because remove with an error code
    // reports none for it.
    return ec ? errorText(ec) : std::string();
}

std::optional<RunReport::Unfinished> RunReport::unfinishedEarlier(const std::filesystem::path& folder) {
    std::ifstream in(folder / kFileName, std::ios::binary);
    if (!in) return std::nullopt;
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    // The third argument false asks for no exception, so unreadable text gives a value that is not
    // an object, and the check below returns nothing.
    const JsonDocument report = JsonDocument::parse(text, nullptr, false);
    // A report that cannot be read tells nothing either way; one that ended has its status.
    if (!report.is_object() || report.value("cause", JsonDocument()) != "running") return std::nullopt;
    const auto textOf = [&report](const char* key) {
        const auto it = report.find(key);
        // A missing key or a value that is not a string gives an empty text.
        return it != report.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    return Unfinished{textOf("mode"), textOf("started")};
}

}  // namespace vz
