#include <gtest/gtest.h>

#include <memory>

#include "db/odbc_connection.h"
#include "fakes/tds_responder.h"
#include "session/credentials.h"

namespace vz::db {
namespace {

using vz::connectionStringValue;

using test::TdsResponder;
using namespace std::chrono_literals;

const std::string czech = "Příliš žluťoučký kůň úpěl ďábelské ódy";

// One responder for the whole suite (starting it is the slow part); each test has its own
// statements and logins.
class OdbcConnectionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        responder = new TdsResponder;
        responder->version(15, 0, 2000).serverName("SRV-TEST").requirePassword("checked", "right").missingDatabase("NEEXISTUJE");
    }
    static void TearDownTestSuite() {
        delete responder;
        responder = nullptr;
    }

    std::unique_ptr<OdbcConnection> open(const std::string& user = "sa", const std::string& password = "heslo",
                                         const std::string& database = "master") {
        auto c = std::make_unique<OdbcConnection>();
        c->setConnectionString(responder->connectionString(user, password, database));
        c->open();
        return c;
    }

    static ProviderError openFailure(const std::string& user, const std::string& password, const std::string& database) {
        OdbcConnection c;
        c.setConnectionString(responder->connectionString(user, password, database));
        try {
            c.open();
        } catch (const ProviderError& e) {
            EXPECT_FALSE(c.connected());
            EXPECT_EQ(c.errors().size(), e.errors().size());
            return e;
        }
        ADD_FAILURE() << "the login was accepted";
        return ProviderError("", {});
    }

    static TdsResponder* responder;
};

TdsResponder* OdbcConnectionTest::responder = nullptr;

TEST_F(OdbcConnectionTest, LoginGivesTheServersVersionNameAndDatabaseAndTheProgramsName) {
    auto c = open("sa", "heslo", "FIRMA");
    EXPECT_TRUE(c->connected());
    EXPECT_EQ(c->property("DBMS Version"), "15.00.2000");
    EXPECT_EQ(c->property("Data Source Name"), "SRV-TEST");
    EXPECT_EQ(c->property("Something else"), "");
    EXPECT_EQ(c->currentDatabase(), "FIRMA");
    c->execute("USE master");
    EXPECT_EQ(c->currentDatabase(), "master");

    const auto logins = responder->events("login");
    ASSERT_FALSE(logins.empty());
    const auto& login = logins.back().fields;
    EXPECT_EQ(login.at("user"), "sa");
    EXPECT_EQ(login.at("password"), "heslo");
    EXPECT_EQ(login.at("database"), "FIRMA");
    // The server records the session under the program's name.
    EXPECT_EQ(login.at("app"), "vurazavur");

    c->close();
    EXPECT_FALSE(c->connected());
    EXPECT_EQ(c->property("DBMS Version"), "");
    EXPECT_THROW(c->execute("SELECT 1"), DataAccessError);
}

TEST_F(OdbcConnectionTest, NamesAndPasswordsWithSeparatorsQuotesAndBracesReachTheServerIntact) {
    for (const std::string password : {"a;b", "p\"q}{x", "it's}", " lead ", "{braced}", "'quoted'", "Příliš;}"}) {
        for (const std::string user : {"sa", "o'neil;x"}) {
            responder->clearEvents();
            OdbcConnection c;
            c.setConnectionString("Provider=SQLOLEDB.1;Persist Security Info=true;User ID=" + connectionStringValue(user) +
                                  ";Password=" + connectionStringValue(password) +
                                  ";Initial Catalog=master;Data Source=127.0.0.1," + std::to_string(responder->port()));
            c.open();
            const auto logins = responder->events("login");
            ASSERT_EQ(logins.size(), 1u);
            EXPECT_EQ(logins[0].fields.at("user"), user);
            EXPECT_EQ(logins[0].fields.at("password"), password);
        }
    }
}

TEST_F(OdbcConnectionTest, RefusedLoginsCarryTheServersNumbers) {
    const auto refused = openFailure("checked", "wrong", "master");
    EXPECT_EQ(refused.nativeError(), 18456);
    EXPECT_STREQ(refused.what(), "Login failed for user 'checked'.");
    EXPECT_EQ(refused.errors().front().description, "Login failed for user 'checked'.");

    OdbcConnection refusedDatabase;
    refusedDatabase.setConnectionString(responder->connectionString("sa", "heslo", "NEEXISTUJE"));
    EXPECT_THROW(refusedDatabase.open(), ProviderError);
    EXPECT_EQ(refusedDatabase.currentDatabase(), "NEEXISTUJE");   // what the login dialog names
    const auto noDatabase = openFailure("sa", "heslo", "NEEXISTUJE");
    // The server sends 4060, then 18456; the driver lists them the other way round, so the
    // last record with a number, the one the login dialog goes by, is the database's.
    std::vector<long> numbers;
    for (const auto& e : noDatabase.errors())
        if (e.nativeError != 0) numbers.push_back(e.nativeError);
    EXPECT_EQ(numbers, (std::vector<long>{18456, 4060}));
    EXPECT_EQ(noDatabase.errors()[1].description,
              "Cannot open database \"NEEXISTUJE\" requested by the login. The login failed.");

    EXPECT_TRUE(open("checked", "right")->connected());
}

TEST_F(OdbcConnectionTest, ValuesArriveTyped) {
    responder->on("SELECT typed", {TdsResponder::Rows{
                                      {{"id", "int", true}, {"big", "bigint"}, {"flag", "bit"}, {"amount", "money"},
                                       {"rate", "float"}, {"price", "decimal(18,3)"}, {"stamp", "datetime"},
                                       {"name", "nvarchar(60)"}, {"code", "varchar(10)"}, {"total", "int", false, true}},
                                      {{7, std::int64_t{9000000000}, true, Value::DecimalText{"-12.3456"}, 0.25,
                                        Value::DecimalText{"1234.500"}, DateTime{45000.75}, czech, "ABC", 3},
                                       {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                        nullptr}}}});
    auto rows = open()->query("SELECT typed FROM T");

    const std::vector<ColumnType> types{ColumnType::Integer, ColumnType::Integer, ColumnType::Bit,
                                        ColumnType::Decimal, ColumnType::Float,   ColumnType::Decimal,
                                        ColumnType::DateTime, ColumnType::Text,   ColumnType::Text,
                                        ColumnType::Integer};
    ASSERT_EQ(rows.columns().size(), types.size());
    for (std::size_t i = 0; i < types.size(); ++i) EXPECT_EQ(rows.columns()[i].type, types[i]) << i;
    EXPECT_EQ(rows.columns()[7].name, "name");
    EXPECT_TRUE(rows.columns()[0].readOnly);    // identity
    EXPECT_TRUE(rows.columns()[9].readOnly);    // computed
    EXPECT_FALSE(rows.columns()[1].readOnly);

    ASSERT_EQ(rows.recordCount(), 2);
    const auto& r = rows.allRows()[0];
    EXPECT_EQ(r[0], Value(7));
    EXPECT_EQ(r[1], Value(std::int64_t{9000000000}));
    EXPECT_EQ(r[2], Value(true));
    EXPECT_EQ(r[3], Value(Value::DecimalText{"-12.3456"}));
    EXPECT_EQ(r[4], Value(0.25));
    EXPECT_EQ(r[5], Value(Value::DecimalText{"1234.500"}));
    EXPECT_NEAR(r[6].asDateTime().days, 45000.75, 1e-8);
    EXPECT_EQ(r[7], Value(czech));
    EXPECT_EQ(r[8], Value("ABC"));
    for (const auto& v : rows.allRows()[1]) EXPECT_TRUE(v.isNull());
}

TEST_F(OdbcConnectionTest, LongTextAndBinaryValuesArriveWhole) {
    std::string text;
    while (text.size() < 30000) text += czech + " ";   // over 8,000 characters, several packets
    Value::Bytes bytes(70000);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 % 256);
    responder->on("SELECT long", {TdsResponder::Rows{{{"memo", "nvarchar(max)"}, {"blob", "varbinary(max)"}, {"small", "varbinary(16)"}},
                                                     {{text, bytes, Value::Bytes{0, 1, 2}},
                                                      {"", Value::Bytes{}, nullptr},
                                                      {nullptr, nullptr, Value::Bytes{}}}}});
    auto rows = open()->query("SELECT long");
    ASSERT_EQ(rows.recordCount(), 3);
    EXPECT_EQ(rows.columns()[0].type, ColumnType::Text);
    EXPECT_EQ(rows.columns()[1].type, ColumnType::Binary);
    const auto& r = rows.allRows();
    EXPECT_EQ(r[0][0].asString(), text);
    ASSERT_NE(r[0][1].bytes(), nullptr);
    EXPECT_EQ(*r[0][1].bytes(), bytes);
    EXPECT_EQ(*r[0][2].bytes(), (Value::Bytes{0, 1, 2}));
    EXPECT_EQ(r[1][0], Value(""));
    EXPECT_EQ(r[1][1], Value(Value::Bytes{}));
    EXPECT_TRUE(r[1][2].isNull());
    EXPECT_TRUE(r[2][0].isNull());
    EXPECT_TRUE(r[2][1].isNull());
    EXPECT_EQ(r[2][2], Value(Value::Bytes{}));
}

// A server that goes away under an open connection: the driver's communication link failure is
// a lost connection that names its statement, the connection is closed, and nothing more is sent
// on it until it is opened again.
TEST_F(OdbcConnectionTest, AServerThatGoesAwayIsALostConnectionThatSendsNothingMore) {
    auto server = std::make_unique<TdsResponder>();
    server->on("SELECT 1", {TdsResponder::Rows{{{"", "int"}}, {{1}}}});
    OdbcConnection c;
    c.setConnectionString(server->connectionString("sa", "heslo", "master"));
    c.open();
    c.execute("SELECT 1");
    server.reset();
    try {
        c.execute("SELECT 2");
        ADD_FAILURE() << "no error";
    } catch (const ConnectionLostError& e) {
        EXPECT_EQ(e.statement(), "SELECT 2");
    }
    EXPECT_FALSE(c.connected());
    try {
        c.query("SELECT 3");
        ADD_FAILURE() << "no error";
    } catch (const ConnectionLostError& e) {
        EXPECT_EQ(e.statement(), "SELECT 3");
        EXPECT_EQ(e.errors().front().sqlState, "08003");
    }
}

TEST_F(OdbcConnectionTest, ServerErrorsCarryTheirNumberAndText) {
    responder->on("T_NEEXISTUJE", {TdsResponder::Error{208, "Invalid object name 'T_NEEXISTUJE'.", 1, 16}});
    auto c = open();
    for (bool asQuery : {false, true}) {
        try {
            asQuery ? static_cast<void>(c->query("SELECT * FROM T_NEEXISTUJE")) : c->execute("DELETE FROM T_NEEXISTUJE");
            ADD_FAILURE() << "no error";
        } catch (const TimeoutError&) {
            ADD_FAILURE() << "not a time-out";
        } catch (const ProviderError& e) {
            EXPECT_STREQ(e.what(), "Invalid object name 'T_NEEXISTUJE'.");
            EXPECT_EQ(e.nativeError(), 208);
            ASSERT_EQ(c->errors().size(), 1u);
            EXPECT_EQ(c->errors()[0].nativeError, 208);
            EXPECT_EQ(c->errors()[0].sqlState, "42S02");
            EXPECT_FALSE(dynamic_cast<const ConnectionLostError*>(&e));
        }
    }
    responder->on("SELECT 1", {TdsResponder::Rows{{{"", "int"}}, {{1}}}});
    c->execute("SELECT 1");   // the connection goes on
    EXPECT_TRUE(c->errors().empty());
}

TEST_F(OdbcConnectionTest, BatchesAreWalkedToTheEnd) {
    const TdsResponder::Rows first{{{"a", "int"}}, {{1}, {2}}};
    const TdsResponder::Rows second{{{"b", "nvarchar(10)"}}, {{"x"}}};
    responder->on("two sets", {first, second});
    responder->on("late error", {first, TdsResponder::RowCount{3}, TdsResponder::Error{547, "The DELETE statement conflicted."}});
    responder->on("messages", {TdsResponder::Info{0, "Hotovo"}, TdsResponder::RowCount{1}});
    responder->on("no rows", {TdsResponder::RowCount{4}});
    auto c = open();

    auto rows = c->query("two sets");
    ASSERT_EQ(rows.columns().size(), 1u);
    EXPECT_EQ(rows.columns()[0].name, "a");
    EXPECT_EQ(rows.recordCount(), 2);

    try {
        c->query("late error");
        ADD_FAILURE() << "the second statement's error was lost";
    } catch (const ProviderError& e) {
        EXPECT_EQ(e.nativeError(), 547);
    }
    EXPECT_THROW(c->execute("late error"), ProviderError);

    responder->on("key violation", {TdsResponder::Error{2627, "Violation of PRIMARY KEY constraint 'PK_T'.", 1, 14},
                                   TdsResponder::Info{3621, "The statement has been terminated."}});
    try {
        c->execute("key violation");
        ADD_FAILURE() << "no error";
    } catch (const ProviderError& e) {
        EXPECT_STREQ(e.what(), "Violation of PRIMARY KEY constraint 'PK_T'.");
        ASSERT_EQ(e.errors().size(), 2u);
        EXPECT_EQ(e.errors()[1].nativeError, 3621);
    }
    c->execute("messages");
    ASSERT_EQ(c->errors().size(), 1u);
    EXPECT_EQ(c->errors()[0].description, "Hotovo");

    EXPECT_THROW(c->query("no rows"), DataAccessError);
    c->execute("no rows");
}

TEST_F(OdbcConnectionTest, TransactionsBeginCommitAndRollBackOnTheServer) {
    responder->on("INSERT 1", {TdsResponder::RowCount{1}});
    auto c = open();
    const int connection = responder->events("login").back().connection;
    responder->clearEvents();
    EXPECT_THROW(c->commit(), DataAccessError);

    c->beginTransaction();
    EXPECT_TRUE(c->inTransaction());
    EXPECT_THROW(c->beginTransaction(), DataAccessError);
    c->execute("INSERT 1");
    c->commit();
    EXPECT_FALSE(c->inTransaction());
    c->beginTransaction();
    c->rollback();
    EXPECT_FALSE(c->inTransaction());

    std::vector<std::string> seen;
    for (const auto& e : responder->events()) {
        EXPECT_EQ(e.connection, connection);
        seen.push_back(e.kind + (e.fields.count("new") ? e.fields.at("new") : ""));
    }
    // Ending a transaction opens the next one at once; switching back to one transaction per
    // statement drops that empty one.
    EXPECT_EQ(seen, (std::vector<std::string>{"begin", "batch", "commit1", "rollback0", "begin", "rollback1", "rollback0"}));
}

TEST_F(OdbcConnectionTest, StatementHeldLongerThanTheTimeOutFailsAsATimeOut) {
    responder->on("WAITFOR", {TdsResponder::RowCount{0}}, 5000ms);
    auto c = open();
    c->setCommandTimeout(1);
    responder->clearEvents();
    EXPECT_THROW(c->execute("WAITFOR DELAY '00:00:05'"), TimeoutError);
    EXPECT_EQ(c->errors().front().sqlState, "HYT00");
    EXPECT_EQ(responder->events("attention").size(), 1u);
    // The cancel was answered: the connection is still usable.
    responder->on("after the time-out", {TdsResponder::Rows{{{"ok", "int"}}, {{1}}}});
    EXPECT_EQ(c->query("SELECT after the time-out").allRows().at(0).at(0), Value(1));
}

TEST_F(OdbcConnectionTest, DriverAndEncryptionComeFromTheCallersOptions) {
    OdbcConnection freeTds([] { return OdbcOptions{"FreeTDS", {true, false}}; });
    freeTds.setConnectionString(responder->connectionString("sa", "heslo"));
    freeTds.open();
    EXPECT_TRUE(freeTds.connected());
    // What a failed login's log line names is this string, not the system's own.
    const std::string used = freeTds.connectionStringUsed();
    EXPECT_EQ(used.rfind("Driver=", 0), 0u) << used;
    EXPECT_NE(used.find("FreeTDS"), std::string::npos) << used;
    EXPECT_EQ(used.find("Provider="), std::string::npos) << used;

    OdbcConnection c([] { return OdbcOptions{"No Such Driver", {}}; });
    c.setConnectionString(responder->connectionString("sa", "heslo"));
    try {
        c.open();
        ADD_FAILURE() << "connected without a driver";
    } catch (const ProviderError& e) {
        EXPECT_FALSE(c.connected());
        ASSERT_FALSE(c.errors().empty());
        EXPECT_NE(std::string(e.what()).find("No Such Driver"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace vz::db
