#pragma once
#include <chrono>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "db/value.h"
#include "fakes/temp_dir.h"

#include "fakes/loopback_script.h"

namespace vz::test {

// A loopback SQL Server for tests of the real ODBC stack: a small wire-protocol responder
// (tests/tds/tds_responder.py) started on a free port of 127.0.0.1 for the life of this object.
// It accepts every login (but for the passwords and missing databases it is given), answers batches
// by the first rule whose fragment they contain, holds a batch when told to, and answers the
// driver's cancel after a time-out. Every request is journaled. A batch that no rule answers is
// refused (error 50000 with its text), and fails the test that owns the responder when it ends.
class TdsResponder {
public:
    struct Column {
        std::string name;
        std::string type;          // int, bigint, bit, float, money, decimal(p,s), datetime,
                                   // nvarchar(n), nvarchar(max), varchar(n), varbinary(n|max)
        bool identity = false;
        bool computed = false;
    };
    struct Rows {
        std::vector<Column> columns;
        std::vector<std::vector<db::Value>> rows;
        int repeat = 1;            // the rows sent this many times over
    };
    struct Error {
        long number = 0;
        std::string message;
        int state = 1;
        int severity = 16;
    };
    struct Info {
        long number = 0;
        std::string message;
    };
    struct RowCount {
        long count = 0;
    };
    using Item = std::variant<Rows, Error, Info, RowCount>;

    struct Event {
        int connection = 0;
        std::string kind;          // login, batch, begin, commit, rollback, attention
        std::map<std::string, std::string> fields;   // login: user, password, app, database;
                                                      // batch: sql; commit/rollback: new
    };

    TdsResponder();
    ~TdsResponder();
    TdsResponder(const TdsResponder&) = delete;
    TdsResponder& operator=(const TdsResponder&) = delete;

    int port() const { return script_.port(); }
    // The system's connection string to this responder (SQL Server login).
    std::string connectionString(const std::string& user, const std::string& password,
                                 const std::string& database = "master") const;

    // Batches containing `fragment` answer the items in order, after `delay`.
    TdsResponder& on(const std::string& fragment, std::vector<Item> items,
                     std::chrono::milliseconds delay = std::chrono::milliseconds(0));
    // Logins of this user are refused with 18456 unless they give this password.
    TdsResponder& requirePassword(const std::string& user, const std::string& password);
    // Logins to this database are refused with 4060 (followed by 18456, as the server does).
    TdsResponder& missingDatabase(const std::string& name);
    TdsResponder& version(int major, int minor, int build);
    TdsResponder& serverName(const std::string& name);

    std::vector<Event> events() const;
    std::vector<Event> events(const std::string& kind) const;   // "unmatched": the batches no rule answered
    void clearEvents();

private:
    void writeScript() const;

    TempDir dir_;
    struct Rule {
        std::string fragment;
        std::vector<Item> items;
        std::chrono::milliseconds delay;
    };
    std::vector<Rule> rules_;
    std::map<std::string, std::string> passwords_;
    std::vector<std::string> missingDatabases_;
    int version_[3] = {15, 0, 2000};
    std::string serverName_ = "RESPONDER";
    std::vector<std::string> unmatched_;   // batches no rule answered, kept over clearEvents
    LoopbackScript script_;
};

}  // namespace vz::test
