#pragma once
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "db/connection.h"
#include "fakes/sql_model_refusals.h"
#include "fakes/sql_model_state.h"

namespace vz::test {

// An in-memory SQL Server of one version for the tests: databases with tables, rows, columns
// with their type facts, constraints, indexes, statistics and programmable objects. It applies
// the statements it is sent, answers the catalogue's queries from its state and refuses what
// the server refuses, with the server's error number, severity and message. A batch it cannot
// parse is refused as the server refuses it (102/156), never accepted. Thread-safe: one batch
// runs at a time.
class SqlModel {
public:
    // The version's major number: 12 (2014), 13 (2016), 14 (2017), 15 (2019), 16 (2022).
    explicit SqlModel(int majorVersion = 15);
    ~SqlModel();
    SqlModel(const SqlModel&) = delete;
    SqlModel& operator=(const SqlModel&) = delete;

    // A new database at the version's highest compatibility level (master and tempdb exist).
    model::ModelDatabase& addDatabase(const std::string& name);

    // Runs a batch on a session of its own in the database (the tests' set-up); throws the
    // refusal as a RefusalError.
    void run(const std::string& database, const std::string& batch);
    db::ResultSet query(const std::string& database, const std::string& sql);

    struct Sent {
        int connection = 0;
        std::string database;                 // the session's database when it was sent
        std::string sql;
        std::vector<model::Refusal> refusals; // empty: it succeeded
    };
    // A scripted answer for a batch, asked before the model parses it (nullopt: the model answers).
    using Answer = std::function<std::optional<db::ResultSet>(const Sent&)>;
    void answerFirst(Answer answer);

    std::unique_ptr<db::ConnectionFactory> factory();
    std::unique_ptr<db::Connection> connect();

    std::vector<Sent> sent() const;
    std::vector<Sent> refused() const;   // the batches that got an error
    void clearSent();

    // The state, for checks (take it while no connection works).
    const model::ServerState& state() const { return state_; }
    const model::ModelTable* table(const std::string& database, const std::string& table) const;

    int majorVersion() const { return major_; }
    std::vector<int> compatibilityLevels() const;   // highest first
    std::string productVersion() const;             // "15.0.2000.5"

    // Used by the model's connections.
    struct Session;
    struct Outcome {
        std::vector<db::ResultSet> results;
        std::vector<model::Refusal> refusals;
    };
    std::unique_ptr<Session> openSession(const std::string& database);
    void closeSession(Session& session);
    Outcome execute(Session& session, const std::string& sql);
    void beginTransaction(Session& session);
    void commit(Session& session);
    void rollback(Session& session);
    bool inTransaction(const Session& session) const;

private:
    Outcome executeLocked(Session& session, const std::string& sql);

    int major_;
    mutable std::recursive_mutex mutex_;
    model::ServerState state_;
    std::vector<Answer> answers_;
    std::vector<Sent> sent_;
    int sessions_ = 0;
};

}  // namespace vz::test
