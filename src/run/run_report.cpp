#include "run/run_report.h"

#include <cstdio>

#include "support/atomic_file.h"
#include "support/clock.h"
#include "support/json_document.h"

namespace vz {

namespace {

std::string now() {
    const std::tm t = localTimeNow();
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

}  // namespace

void RunReport::start(const std::string& mode, const std::string& server) {
    std::lock_guard lock(mutex_);
    started_ = true;
    mode_ = mode;
    server_ = server;
    startedAt_ = now();
    databases_.clear();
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

void RunReport::statementEnded(bool ok, const std::string& failure) {
    std::lock_guard lock(mutex_);
    Database* d = current();
    if (!d || d->outcome != "running") return;
    ++d->statements;
    if (ok) return;
    ++d->failed;
    if (d->firstFailure.empty()) d->firstFailure = failure;
}

std::string RunReport::json(int exitStatus) const {
    std::lock_guard lock(mutex_);
    JsonDocument j;
    j["mode"] = mode_;
    j["server"] = server_;
    j["started"] = startedAt_;
    j["ended"] = now();
    j["exitStatus"] = exitStatus;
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
        if (d.dataLossKnown)
            database["dataLoss"] = {{"rows", d.lostRows}, {"values", d.lostValues}, {"unknownCounts", d.unknownCounts}};
        database["phases"] = jsonArray(d.phases, [](const Phase& p) -> JsonDocument {
            return {{"name", p.name}, {"started", p.started}, {"ended", p.ended}};
        });
        return database;
    });
    return jsonFileText(j);
}

void RunReport::write(const std::filesystem::path& folder, int exitStatus) const {
    // The report names the customer's databases and the first failure: for the owner only.
    replaceFileContent(folder / "vurazavur-run.json", json(exitStatus));
}

}  // namespace vz
