#pragma once
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "db/connection.h"

namespace vz::test {

// An in-memory SQL Server for engine tests. Every batch sent on any of its connections is
// recorded; scripted rules answer them (first matching rule in the order added; a batch that
// no rule matches succeeds with no rows). Thread-safe: worker connections use it too.
class FakeServer {
public:
    struct Batch {
        int connection;          // serial number of the connection that sent it
        std::string database;    // "Initial Catalog" of that connection's string
        std::string sql;
        bool isQuery;            // sent through query() rather than execute()
    };

    struct Response {
        std::optional<db::ResultSet> rows;                 // answer of a query
        enum class Failure { None, Provider, Layer, Other, Timeout } failure = Failure::None;
        long nativeError = 0;
        std::string message;
        std::string sqlState = "42000";   // of a provider failure
        int severity = 16;                // of a provider failure
        std::chrono::milliseconds delay{0};
    };

    using Matcher = std::function<bool(const Batch&)>;
    using Handler = std::function<std::optional<Response>(const Batch&)>;

    // Batches containing `fragment` answer `rows`.
    FakeServer& onQuery(const std::string& fragment, db::ResultSet rows, int times = -1);
    // Batches containing `fragment` fail with a server error of that native number.
    FakeServer& failWith(const std::string& fragment, long nativeError, const std::string& message, int times = -1);
    // Batches containing `fragment` fail with an error of the data-access layer.
    FakeServer& failLayer(const std::string& fragment, const std::string& message, int times = -1);
    // Batches containing `fragment` fail with an exception that is neither kind.
    FakeServer& failOther(const std::string& fragment, const std::string& message, int times = -1);
    // Batches containing `fragment` take this long before they answer.
    FakeServer& delay(const std::string& fragment, std::chrono::milliseconds duration, int times = -1);
    // Any rule: the handler answers or declines (nullopt) each batch.
    FakeServer& on(Handler handler, int times = -1);

    // A fault at one batch of a run: the `batch`-th batch the server receives (numbered from 1
    // for the first one on any connection, `clear` notwithstanding) fails so. `cut`: the
    // connection is lost (the driver's communication link failure); it is closed from then on,
    // and every later batch on it fails the same way without reaching the server, until it is
    // opened again. `deadlock`: the server chooses the batch as a deadlock victim (1205) `times`
    // times in a row, the batch sent again included. `error`: a plain error of severity 16 that
    // the batch raises itself (50000).
    enum class Fault { cut, deadlock, error };
    FakeServer& faultAt(int batch, Fault kind, int times = 1);
    // The same fault at the batches containing `fragment`, `times` times.
    FakeServer& faultAt(const std::string& fragment, Fault kind, int times = 1);
    // Batches received so far (the numbering of `faultAt`).
    int batchCount() const;
    // Batches tried on a connection after it was cut (they never reached the server).
    std::vector<std::string> sentToDeadConnections() const;

    // Connecting: a login refusal (e.g. 18456 or 4060) for connection strings containing `fragment`.
    FakeServer& refuseLogin(const std::string& fragment, long nativeError, const std::string& message,
                            const std::string& sqlState = "42000");
    // Provider properties answered after connect ("DBMS Version", "Data Source Name").
    std::map<std::string, std::string> properties{{"DBMS Version", "15.00.2000"}, {"Data Source Name", "SRV"}};

    std::unique_ptr<db::ConnectionFactory> factory();
    std::unique_ptr<db::Connection> connect();   // a new, closed connection

    // Recorded traffic.
    std::vector<Batch> batches() const;
    std::vector<std::string> sql() const;                        // all batch texts in order
    std::vector<std::string> sqlContaining(const std::string& fragment) const;
    int countContaining(const std::string& fragment) const;
    std::vector<std::string> statementsOn(const std::string& database) const;   // executed, not queried
    int openedConnections() const;
    std::vector<int> releasedConnections() const;                // serial numbers, in the order released
    std::vector<std::string> transactionEvents() const;          // "begin", "commit", "rollback" per connection
    void clear();

    // Used by the fake connections.
    Response answer(const Batch& batch);
    void record(const Batch& batch);
    std::optional<Response> loginRefusal(const std::string& connectionString) const;
    int nextConnectionNumber();
    void recordTransaction(int connection, const std::string& event);
    void recordRelease(int connection);
    // The fault planned for a batch (counted here), if any.
    std::optional<Response> faultFor(const Batch& batch);
    void recordDeadAttempt(const std::string& sql);

private:
    struct Rule {
        Matcher matches;
        Handler handler;
        int remaining;
    };
    FakeServer& add(Matcher m, Handler h, int times);

    mutable std::mutex mutex_;
    std::vector<Rule> rules_;
    std::vector<Batch> batches_;
    std::vector<std::pair<std::string, Response>> loginRefusals_;
    std::vector<std::string> transactions_;
    std::vector<int> released_;
    int connections_ = 0;
    int opened_ = 0;
    struct PlannedFault {
        int batch;             // 0: every batch containing the fragment
        Fault kind;
        int times;
        std::string sql;       // the deadlocked batch, whose repetitions fail too
        std::string fragment;
    };
    std::vector<PlannedFault> faults_;
    int counted_ = 0;
    std::vector<std::string> deadAttempts_;
    friend class FakeConnection;
};

// Result set builder for scripts: rows({"name","id"}, {{"a", 1}, {"b", 2}}).
db::ResultSet rows(const std::vector<std::string>& columns, const std::vector<std::vector<db::Value>>& data);

}  // namespace vz::test
