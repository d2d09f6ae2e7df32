#include "fakes/fake_server.h"

#include <stdexcept>
#include <thread>

namespace vz::test {

namespace {

std::string catalogOf(const std::string& connectionString) {
    const std::string key = "Initial Catalog=";
    const auto p = connectionString.find(key);
    if (p == std::string::npos) return {};
    const auto end = connectionString.find(';', p + key.size());
    return connectionString.substr(p + key.size(), end == std::string::npos ? std::string::npos : end - p - key.size());
}

std::vector<db::ProviderErrorInfo> recordsOf(const FakeServer::Response& r) {
    return {{r.message, r.nativeError, r.sqlState, r.severity}};
}

// As the data-access layer raises a failure: records that say the connection is gone are a lost connection.
[[noreturn]] void raise(const FakeServer::Response& r, const std::string& statement = {}) {
    using F = FakeServer::Response::Failure;
    switch (r.failure) {
        case F::Provider:
            if (db::connectionLost(recordsOf(r))) throw db::ConnectionLostError(r.message, recordsOf(r), statement);
            throw db::ProviderError(r.message, recordsOf(r));
        case F::Timeout:
            throw db::TimeoutError(r.message, {{r.message, 0, "HYT00"}});
        case F::Layer:
            throw db::DataAccessError(r.message);
        default:
            throw std::runtime_error(r.message);
    }
}

}  // namespace

// A connection of the fake server.
class FakeConnection : public db::Connection {
public:
    explicit FakeConnection(FakeServer& server) : server_(server), number_(server.nextConnectionNumber()) {}
    ~FakeConnection() override { server_.recordRelease(number_); }

    void close() override { open_ = false; }
    // A cut connection is closed, as the driver closes it.
    bool connected() const override { return open_; }

    void execute(const std::string& sql) override { run(sql, false); }
    db::ResultSet query(const std::string& sql) override {
        auto r = run(sql, true);
        if (!r.rows) throw db::DataAccessError("Příkaz nevrátil žádnou sadu záznamů");
        return *r.rows;
    }

    std::string property(const std::string& name) override {
        std::lock_guard lock(server_.mutex_);
        const auto it = server_.properties.find(name);
        return it == server_.properties.end() ? std::string() : it->second;
    }
    std::string currentDatabase() override { return catalogOf(connectionString()); }

    void beginTransaction() override {
        failIfDead("BEGIN TRANSACTION");
        server_.recordTransaction(number_, "begin");
        inTransaction_ = true;
    }
    void commit() override {
        inTransaction_ = false;
        failIfDead("COMMIT TRANSACTION");
        server_.recordTransaction(number_, "commit");
    }
    void rollback() override {
        inTransaction_ = false;
        // A rollback while a lost connection unwinds is no attempt to go on: it fails, unrecorded.
        if (lost_) raise(deadLink(), "ROLLBACK TRANSACTION");
        server_.recordTransaction(number_, "rollback");
    }
    bool inTransaction() const override { return inTransaction_; }

protected:
    void doOpen() override {
        errors_.clear();
        if (auto refusal = server_.loginRefusal(connectionString())) {
            errors_ = {{refusal->message, refusal->nativeError, refusal->sqlState}};
            raise(*refusal);
        }
        {
            std::lock_guard lock(server_.mutex_);
            ++server_.opened_;
        }
        // A new session: whatever cut the previous one is over.
        lost_ = false;
        open_ = true;
    }

private:
    // A cut connection fails as the driver fails on a link that is gone; nothing reaches the server.
    void failIfDead(const std::string& sql) {
        if (!lost_) return;
        server_.recordDeadAttempt(sql);
        errors_ = recordsOf(deadLink());
        raise(deadLink(), sql);
    }

    static FakeServer::Response deadLink() {
        FakeServer::Response r;
        r.failure = FakeServer::Response::Failure::Provider;
        r.message = "Communication link failure";
        r.nativeError = 10054;
        r.sqlState = "08S01";
        r.severity = 0;
        return r;
    }

    FakeServer::Response run(const std::string& sql, bool isQuery) {
        failIfDead(sql);
        if (!open_) throw db::DataAccessError("Spojení není otevřeno");
        FakeServer::Batch batch{number_, catalogOf(connectionString()), sql, isQuery};
        server_.record(batch);
        std::optional<FakeServer::Response> fault = server_.faultFor(batch);
        FakeServer::Response r = fault ? *fault : server_.answer(batch);
        if (r.delay.count() > 0) std::this_thread::sleep_for(r.delay);
        errors_.clear();
        if (r.failure != FakeServer::Response::Failure::None) {
            if (r.failure == FakeServer::Response::Failure::Provider) errors_ = recordsOf(r);
            if (r.failure == FakeServer::Response::Failure::Provider && db::connectionLost(errors_)) {
                open_ = false;
                lost_ = true;
            }
            raise(r, sql);
        }
        if (isQuery && !r.rows) r.rows = db::ResultSet({{"Column1", db::ColumnType::Text, false}}, {});
        return r;
    }

    FakeServer& server_;
    int number_;
    bool open_ = false;
    bool lost_ = false;   // cut: nothing reaches the server until it is opened again
    bool inTransaction_ = false;
};

namespace {
class FakeFactory : public db::ConnectionFactory {
public:
    explicit FakeFactory(FakeServer& server) : server_(server) {}
    std::unique_ptr<db::Connection> create() override { return server_.connect(); }

private:
    FakeServer& server_;
};

FakeServer::Matcher containing(const std::string& fragment) {
    return [fragment](const FakeServer::Batch& b) { return b.sql.find(fragment) != std::string::npos; };
}
}  // namespace

FakeServer& FakeServer::add(Matcher m, Handler h, int times) {
    std::lock_guard lock(mutex_);
    rules_.push_back({std::move(m), std::move(h), times});
    return *this;
}

FakeServer& FakeServer::onQuery(const std::string& fragment, db::ResultSet result, int times) {
    return add(containing(fragment), [result](const Batch&) { return Response{result}; }, times);
}

FakeServer& FakeServer::failWith(const std::string& fragment, long nativeError, const std::string& message, int times) {
    Response r;
    r.failure = Response::Failure::Provider;
    r.nativeError = nativeError;
    r.message = message;
    return add(containing(fragment), [r](const Batch&) { return r; }, times);
}

FakeServer& FakeServer::failLayer(const std::string& fragment, const std::string& message, int times) {
    Response r;
    r.failure = Response::Failure::Layer;
    r.message = message;
    return add(containing(fragment), [r](const Batch&) { return r; }, times);
}

FakeServer& FakeServer::failOther(const std::string& fragment, const std::string& message, int times) {
    Response r;
    r.failure = Response::Failure::Other;
    r.message = message;
    return add(containing(fragment), [r](const Batch&) { return r; }, times);
}

FakeServer& FakeServer::delay(const std::string& fragment, std::chrono::milliseconds duration, int times) {
    Response r;
    r.delay = duration;
    return add(containing(fragment), [r](const Batch&) { return r; }, times);
}

FakeServer& FakeServer::on(Handler handler, int times) {
    return add([](const Batch&) { return true; }, std::move(handler), times);
}

FakeServer& FakeServer::refuseLogin(const std::string& fragment, long nativeError, const std::string& message,
                                    const std::string& sqlState) {
    Response r;
    r.failure = Response::Failure::Provider;
    r.nativeError = nativeError;
    r.message = message;
    r.sqlState = sqlState;
    std::lock_guard lock(mutex_);
    loginRefusals_.emplace_back(fragment, r);
    return *this;
}

std::optional<FakeServer::Response> FakeServer::loginRefusal(const std::string& connectionString) const {
    std::lock_guard lock(mutex_);
    for (const auto& [fragment, r] : loginRefusals_)
        if (connectionString.find(fragment) != std::string::npos) return r;
    return std::nullopt;
}

std::unique_ptr<db::ConnectionFactory> FakeServer::factory() { return std::make_unique<FakeFactory>(*this); }
std::unique_ptr<db::Connection> FakeServer::connect() { return std::make_unique<FakeConnection>(*this); }

FakeServer::Response FakeServer::answer(const Batch& batch) {
    std::vector<Rule*> candidates;
    {
        std::lock_guard lock(mutex_);
        for (auto& rule : rules_)
            if (rule.remaining != 0 && rule.matches(batch)) candidates.push_back(&rule);
    }
    // Handlers run without the lock: a delay must not hold up other connections.
    for (Rule* rule : candidates) {
        if (auto r = rule->handler(batch)) {
            std::lock_guard lock(mutex_);
            if (rule->remaining > 0) --rule->remaining;
            return *r;
        }
    }
    return {};
}

void FakeServer::record(const Batch& batch) {
    std::lock_guard lock(mutex_);
    batches_.push_back(batch);
    ++counted_;
}

FakeServer& FakeServer::faultAt(int batch, Fault kind, int times) {
    std::lock_guard lock(mutex_);
    faults_.push_back({batch, kind, times, {}, {}});
    return *this;
}

FakeServer& FakeServer::faultAt(const std::string& fragment, Fault kind, int times) {
    std::lock_guard lock(mutex_);
    faults_.push_back({0, kind, times, {}, fragment});
    return *this;
}

int FakeServer::batchCount() const {
    std::lock_guard lock(mutex_);
    return counted_;
}

std::optional<FakeServer::Response> FakeServer::faultFor(const Batch& batch) {
    std::lock_guard lock(mutex_);
    for (PlannedFault& fault : faults_) {
        const bool planned = fault.batch == 0 ? batch.sql.find(fault.fragment) != std::string::npos
                                              : fault.batch == counted_;
        // A deadlocked batch sent again meets the deadlock again while it lasts.
        const bool repeated = fault.kind == Fault::deadlock && !fault.sql.empty() && fault.sql == batch.sql;
        if (fault.times <= 0 || !(planned || repeated)) continue;
        --fault.times;
        Response r;
        r.failure = Response::Failure::Provider;
        switch (fault.kind) {
            case Fault::cut:
                // What the Microsoft drivers and FreeTDS tell of a connection the network or the
                // server closed: SQLSTATE 08S01, communication link failure (ODBC Appendix A).
                r.message = "TCP Provider: An existing connection was forcibly closed by the remote host.";
                r.nativeError = 10054;
                r.sqlState = "08S01";
                r.severity = 0;
                break;
            case Fault::deadlock:
                // MSSQLSERVER_1205: severity 13, SQLSTATE 40001; the server rolled back the transaction.
                r.message = "Transaction (Process ID 55) was deadlocked on lock resources with another process and "
                            "has been chosen as the deadlock victim. Rerun the transaction.";
                r.nativeError = 1205;
                r.sqlState = "40001";
                r.severity = 13;
                fault.sql = batch.sql;
                break;
            case Fault::error:
                // RAISERROR / THROW with a message text: error 50000, the severity given (16).
                r.message = "Chyba vyvolaná příkazem";
                r.nativeError = 50000;
                r.sqlState = "42000";
                r.severity = 16;
                break;
        }
        return r;
    }
    return std::nullopt;
}

void FakeServer::recordDeadAttempt(const std::string& sql) {
    std::lock_guard lock(mutex_);
    deadAttempts_.push_back(sql);
}

std::vector<std::string> FakeServer::sentToDeadConnections() const {
    std::lock_guard lock(mutex_);
    return deadAttempts_;
}

int FakeServer::nextConnectionNumber() {
    std::lock_guard lock(mutex_);
    return ++connections_;
}

void FakeServer::recordTransaction(int connection, const std::string& event) {
    std::lock_guard lock(mutex_);
    transactions_.push_back(std::to_string(connection) + ":" + event);
}

std::vector<FakeServer::Batch> FakeServer::batches() const {
    std::lock_guard lock(mutex_);
    return batches_;
}

std::vector<std::string> FakeServer::sql() const {
    std::vector<std::string> out;
    for (const auto& b : batches()) out.push_back(b.sql);
    return out;
}

std::vector<std::string> FakeServer::sqlContaining(const std::string& fragment) const {
    std::vector<std::string> out;
    for (const auto& b : batches())
        if (b.sql.find(fragment) != std::string::npos) out.push_back(b.sql);
    return out;
}

std::vector<std::string> FakeServer::statementsOn(const std::string& database) const {
    std::vector<std::string> out;
    for (const auto& b : batches())
        if (b.database == database && !b.isQuery) out.push_back(b.sql);
    return out;
}

int FakeServer::countContaining(const std::string& fragment) const {
    return static_cast<int>(sqlContaining(fragment).size());
}

void FakeServer::recordRelease(int connection) {
    std::lock_guard lock(mutex_);
    released_.push_back(connection);
}

std::vector<int> FakeServer::releasedConnections() const {
    std::lock_guard lock(mutex_);
    return released_;
}

int FakeServer::openedConnections() const {
    std::lock_guard lock(mutex_);
    return opened_;
}

std::vector<std::string> FakeServer::transactionEvents() const {
    std::lock_guard lock(mutex_);
    return transactions_;
}

void FakeServer::clear() {
    std::lock_guard lock(mutex_);
    batches_.clear();
    transactions_.clear();
}

db::ResultSet rows(const std::vector<std::string>& columns, const std::vector<std::vector<db::Value>>& data) {
    std::vector<db::Column> cols;
    for (const auto& c : columns) cols.push_back({c, db::ColumnType::Other, false});
    return db::ResultSet(cols, data);
}

}  // namespace vz::test
