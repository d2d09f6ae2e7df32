#include "fakes/sql_model.h"

#include "fakes/sql_model_batch.h"
#include "fakes/sql_model_session.h"

namespace vz::test {

namespace {

std::string databaseAskedIn(const std::string& connectionString) {
    const std::string key = "Initial Catalog=";
    const auto p = connectionString.find(key);
    if (p == std::string::npos) return "master";
    const auto end = connectionString.find(';', p + key.size());
    return connectionString.substr(p + key.size(), end == std::string::npos ? std::string::npos : end - p - key.size());
}

// The driver hands the server's messages over with its own prefix.
const char* const kDriverPrefix = "[Microsoft][ODBC Driver 17 for SQL Server][SQL Server]";

[[noreturn]] void raiseRefusals(const std::vector<model::Refusal>& refusals) {
    std::vector<db::ProviderErrorInfo> records;
    for (const auto& r : refusals) records.push_back({kDriverPrefix + r.message, r.number, r.sqlState});
    throw db::ProviderError(records.front().description, records);
}

class ModelConnection : public db::Connection {
public:
    explicit ModelConnection(SqlModel& model) : model_(model) {}
    ~ModelConnection() override { close(); }

    void close() override {
        if (session_) model_.closeSession(*session_);
        session_.reset();
    }
    bool connected() const override { return session_ != nullptr; }

    void execute(const std::string& sql) override { run(sql); }
    db::ResultSet query(const std::string& sql) override {
        auto results = run(sql);
        if (results.empty()) throw db::DataAccessError("Příkaz nevrátil žádnou sadu záznamů");
        return std::move(results.front());
    }

    std::string property(const std::string& name) override {
        if (name == "DBMS Version") return std::to_string(model_.majorVersion()) + ".00.2000";
        if (name == "Data Source Name") return "SRV";
        return {};
    }
    std::string currentDatabase() override { return session_ ? session_->database : databaseAskedIn(connectionString()); }

    void beginTransaction() override { withSession([&] { model_.beginTransaction(*session_); }); }
    void commit() override { withSession([&] { model_.commit(*session_); }); }
    void rollback() override { withSession([&] { model_.rollback(*session_); }); }
    bool inTransaction() const override { return session_ && model_.inTransaction(*session_); }

protected:
    void doOpen() override {
        errors_.clear();
        if (session_) return;
        session_ = model_.openSession(databaseAskedIn(connectionString()));
        if (!session_) {
            const std::string db = databaseAskedIn(connectionString());
            // Error 4060 (events and errors 4000-4999): the login's database cannot be opened.
            errors_ = {{kDriverPrefix + std::string("Cannot open database \"") + db + "\" requested by the login. The login failed.", 4060, "42000"}};
            throw db::ProviderError(errors_.front().description, errors_);
        }
    }

private:
    template <typename F>
    void withSession(F f) {
        if (!session_) throw db::DataAccessError("Spojení není otevřeno");
        errors_.clear();
        try {
            f();
        } catch (const model::RefusalError& e) {
            for (const auto& r : e.records()) errors_.push_back({kDriverPrefix + r.message, r.number, r.sqlState});
            raiseRefusals(e.records());
        }
    }

    std::vector<db::ResultSet> run(const std::string& sql) {
        if (!session_) throw db::DataAccessError("Spojení není otevřeno");
        SqlModel::Outcome o = model_.execute(*session_, sql);
        errors_.clear();
        if (!o.refusals.empty()) {
            for (const auto& r : o.refusals) errors_.push_back({kDriverPrefix + r.message, r.number, r.sqlState});
            raiseRefusals(o.refusals);
        }
        return std::move(o.results);
    }

    SqlModel& model_;
    std::unique_ptr<SqlModel::Session> session_;
};

class ModelFactory : public db::ConnectionFactory {
public:
    explicit ModelFactory(SqlModel& model) : model_(model) {}
    std::unique_ptr<db::Connection> create() override { return model_.connect(); }

private:
    SqlModel& model_;
};

}  // namespace

SqlModel::SqlModel(int majorVersion) : major_(majorVersion) {
    addDatabase("master");
}

SqlModel::~SqlModel() = default;

std::vector<int> SqlModel::compatibilityLevels() const {
    // "ALTER DATABASE (Transact-SQL) compatibility level": the levels each version supports,
    // from 100 up to the version's own (2014: 120, 2016: 130, 2017: 140, 2019: 150, 2022: 160).
    std::vector<int> levels;
    for (int level = major_ * 10; level >= 100; level -= 10) levels.push_back(level);
    return levels;
}

std::string SqlModel::productVersion() const { return std::to_string(major_) + ".0.2000.5"; }

model::ModelDatabase& SqlModel::addDatabase(const std::string& name) {
    std::lock_guard lock(mutex_);
    model::ModelDatabase& db = state_.databases[name];
    db.name = name;
    db.compatibilityLevel = compatibilityLevels().front();
    return db;
}

void SqlModel::run(const std::string& database, const std::string& batch) {
    auto session = openSession(database);
    if (!session) throw std::runtime_error("no database " + database);
    Outcome o = execute(*session, batch);
    closeSession(*session);
    if (!o.refusals.empty()) throw model::RefusalError(o.refusals, false);
}

db::ResultSet SqlModel::query(const std::string& database, const std::string& sql) {
    auto session = openSession(database);
    if (!session) throw std::runtime_error("no database " + database);
    Outcome o = execute(*session, sql);
    closeSession(*session);
    if (!o.refusals.empty()) throw model::RefusalError(o.refusals, false);
    if (o.results.empty()) throw std::runtime_error("no result set: " + sql);
    return o.results.front();
}

void SqlModel::answerFirst(Answer answer) {
    std::lock_guard lock(mutex_);
    answers_.push_back(std::move(answer));
}

std::unique_ptr<db::ConnectionFactory> SqlModel::factory() { return std::make_unique<ModelFactory>(*this); }
std::unique_ptr<db::Connection> SqlModel::connect() { return std::make_unique<ModelConnection>(*this); }

std::vector<SqlModel::Sent> SqlModel::sent() const {
    std::lock_guard lock(mutex_);
    return sent_;
}

std::vector<SqlModel::Sent> SqlModel::refused() const {
    std::vector<Sent> out;
    for (auto& s : sent())
        if (!s.refusals.empty()) out.push_back(s);
    return out;
}

void SqlModel::clearSent() {
    std::lock_guard lock(mutex_);
    sent_.clear();
}

const model::ModelTable* SqlModel::table(const std::string& database, const std::string& table) const {
    std::lock_guard lock(mutex_);
    const auto d = state_.databases.find(database);
    if (d == state_.databases.end()) return nullptr;
    const auto t = d->second.tables.find(table);
    return t == d->second.tables.end() ? nullptr : &t->second;
}

std::unique_ptr<SqlModel::Session> SqlModel::openSession(const std::string& database) {
    std::lock_guard lock(mutex_);
    if (!state_.databases.count(database)) return nullptr;
    auto s = std::make_unique<Session>();
    s->id = 50 + ++sessions_;
    s->database = state_.databases.find(database)->second.name;
    return s;
}

void SqlModel::closeSession(Session& session) {
    std::lock_guard lock(mutex_);
    // An open transaction is rolled back when its connection closes.
    if (session.tranCount > 0 && session.snapshot) state_ = std::move(*session.snapshot);
    session.tranCount = 0;
    session.snapshot.reset();
    session.temps.clear();
    // A ##table goes with the session that created it.
    for (const auto& name : session.createdGlobals) state_.globalTemps.erase(name);
    session.createdGlobals.clear();
}

SqlModel::Outcome SqlModel::execute(Session& session, const std::string& sql) {
    std::lock_guard lock(mutex_);
    Sent sent{session.id, session.database, sql, {}};
    for (const auto& answer : answers_)
        if (auto rows = answer(sent)) {
            sent_.push_back(sent);
            return {{*rows}, {}};
        }
    Outcome o = executeLocked(session, sql);
    sent.refusals = o.refusals;
    sent_.push_back(std::move(sent));
    return o;
}

SqlModel::Outcome SqlModel::executeLocked(Session& session, const std::string& sql) {
    model::Context ctx{state_, session, major_, compatibilityLevels()};
    model::BatchRun batch(ctx);
    return batch.run(sql);
}

void SqlModel::beginTransaction(Session& session) { execute(session, "BEGIN TRANSACTION"); }

void SqlModel::commit(Session& session) {
    Outcome o = execute(session, "COMMIT TRANSACTION");
    if (!o.refusals.empty()) throw model::RefusalError(o.refusals, false);
}

void SqlModel::rollback(Session& session) {
    Outcome o = execute(session, "ROLLBACK TRANSACTION");
    if (!o.refusals.empty()) throw model::RefusalError(o.refusals, false);
}

bool SqlModel::inTransaction(const Session& session) const {
    std::lock_guard lock(mutex_);
    return session.tranCount > 0;
}

}  // namespace vz::test
