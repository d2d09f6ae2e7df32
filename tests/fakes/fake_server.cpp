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

[[noreturn]] void raise(const FakeServer::Response& r) {
    using F = FakeServer::Response::Failure;
    switch (r.failure) {
        case F::Provider:
            throw db::ProviderError(r.message, {{r.message, r.nativeError, r.sqlState}});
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

    void beginTransaction() override { server_.recordTransaction(number_, "begin"); inTransaction_ = true; }
    void commit() override { server_.recordTransaction(number_, "commit"); inTransaction_ = false; }
    void rollback() override { server_.recordTransaction(number_, "rollback"); inTransaction_ = false; }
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
        open_ = true;
    }

private:
    FakeServer::Response run(const std::string& sql, bool isQuery) {
        if (!open_) throw db::DataAccessError("Spojení není otevřeno");
        FakeServer::Batch batch{number_, catalogOf(connectionString()), sql, isQuery};
        server_.record(batch);
        FakeServer::Response r = server_.answer(batch);
        if (r.delay.count() > 0) std::this_thread::sleep_for(r.delay);
        errors_.clear();
        if (r.failure != FakeServer::Response::Failure::None) {
            if (r.failure == FakeServer::Response::Failure::Provider)
                errors_ = {{r.message, r.nativeError, r.sqlState}};
            raise(r);
        }
        if (isQuery && !r.rows) r.rows = db::ResultSet({{"Column1", db::ColumnType::Text, false}}, {});
        return r;
    }

    FakeServer& server_;
    int number_;
    bool open_ = false;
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
