#include <gtest/gtest.h>

#include "db/odbc_connection_string.h"

#include <set>

#include "db/odbc_connection.h"
#include "fakes/tds_responder.h"
#include "fakes/test_app.h"

namespace vz {
namespace {

struct CredentialsTest : ::testing::Test {
    test::TestApp t{false};
    RunState& s = t.app->state;
    Credentials& c = t.app->credentials;

    void SetUp() override { t.writeIni("[DEBUG]\nPriorita=9\n"); }
};

TEST_F(CredentialsTest, ComposesTheLoginAndTheWindowsAuthenticationForms) {
    s.FServer = "SRV\\INST";
    c.setJmeno("sa");
    c.setPassword("tajne");
    EXPECT_EQ(c.Sestavuj("FIRMA"),
              "Provider=SQLOLEDB.1;Persist Security Info=true;User ID=sa;Password=tajne;"
              "Initial Catalog=FIRMA;Data Source=SRV\\INST");
    EXPECT_EQ(c.sqlMaster(), c.SestavCS("SRV\\INST", "sa", "tajne", "master"));

    s.FInstal_user = 2;
    const std::string windows = c.GetSQLMaster();
    EXPECT_EQ(windows, "Provider=SQLOLEDB.1;Persist Security Info=true;Integrated Security=SSPI;"
                       "Initial Catalog=master;Data Source=SRV\\INST");
    EXPECT_EQ(windows.find("User ID="), std::string::npos);
    EXPECT_EQ(windows.find(";Password="), std::string::npos);
    EXPECT_EQ(c.sqlMaster(), windows);

    EXPECT_TRUE(t.logHas("Z TFrm_srvMain.SestavCS Server: SRV\\INSTUser: sa"));
    EXPECT_TRUE(t.logHas("Z TFrm_srvMain.Sestavuj Database: FIRMA"));
    EXPECT_FALSE(t.logHas("tajne"));
}

TEST_F(CredentialsTest, QuotesValuesThatWouldBreakTheString) {
    struct Case { std::string value, written; };
    const std::vector<Case> cases{
        {"plain", "plain"},
        {"a;b", "\"a;b\""},
        {"\"q", "\"\"\"q\""},
        {"'q", "\"'q\""},
        {"{x}", "\"{x}\""},
        {" lead", "\" lead\""},
        {"\tTajne\t", "\"\tTajne\t\""},
        {"trail\n", "\"trail\n\""},
        {"in\"side", "in\"side"},
        {"", ""},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(connectionStringValue(k.value), k.written) << k.value;
        EXPECT_EQ(db::parseConnectionString("User ID=" + connectionStringValue(k.value) + ";Data Source=S").user, k.value);
    }

    EXPECT_EQ(c.SestavCS("S", "us;er", "p;a\"ss", "db"),
              "Provider=SQLOLEDB.1;Persist Security Info=true;User ID=\"us;er\";Password=\"p;a\"\"ss\";"
              "Initial Catalog=db;Data Source=S");
}

// The composed string reaches the server intact through the real driver.
TEST_F(CredentialsTest, LoginWithSemicolonQuotesAndBracesInNameAndPassword) {
    const std::string user = "sprav;ce\"x";
    const std::string password = "p;a\"ss'{x}y ";
    test::TdsResponder responder;
    responder.requirePassword(user, password);
    s.FServer = "127.0.0.1," + std::to_string(responder.port());
    c.setJmeno(user);
    c.setPassword(password);
    db::OdbcConnection connection;
    connection.setConnectionString(c.Sestavuj("FIRMA"));
    connection.open();
    EXPECT_TRUE(connection.connected());
    const auto logins = responder.events("login");
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].fields.at("user"), user);
    EXPECT_EQ(logins[0].fields.at("password"), password);
    EXPECT_EQ(logins[0].fields.at("database"), "FIRMA");
}

TEST_F(CredentialsTest, InstallStringGoesToTheConnectionAndTheTraceMasksThePassword) {
    s.FServer = "SRV";
    c.setJmeno("sa");
    c.setPassword("x;y");   // registered as a secret, and masked in the string as well
    c.SETSQLInstal(c.Sestavuj("ZDATA_INSTALC"));
    EXPECT_EQ(c.sqlInstal(), s.ADC_INSTAL->connectionString());
    EXPECT_NE(c.sqlInstal().find("Password=\"x;y\""), std::string::npos);
    EXPECT_TRUE(t.logHas("Z TFrm_srvMain.SETSQLInstal Value: Provider=SQLOLEDB.1;Persist Security Info=true;"
                         "User ID=sa;Password=*****;Initial Catalog=ZDATA_INSTALC;Data Source=SRV"));
    EXPECT_FALSE(t.logHas("x;y"));
}

TEST_F(CredentialsTest, ConnectTakesTheConfiguredTimeoutAndSetsArithabort) {
    struct Case { std::string ini; int timeout; };
    for (const auto& k : std::vector<Case>{{"CommandTimeout=600", 600}, {"CommandTimeout=", 7000},
                                           {"CommandTimeout=abc", 7000}, {"CommandTimeout=0", 7000}}) {
        t.writeIni("[SQL]\n" + k.ini + "\n");
        for (auto* connection : {s.ADC_master.get(), s.ADC_INSTAL.get(), s.target.ADC_data.get()}) {
            connection->close();
            connection->setCommandTimeout(1);
            connection->open();
            EXPECT_EQ(connection->commandTimeout(), k.timeout) << k.ini;
        }
    }
    // Every connect runs the statement on the connection that has just opened.
    const auto batches = t.server.batches();
    ASSERT_EQ(batches.size(), 12u);
    std::set<int> connections;
    for (const auto& b : batches) {
        EXPECT_EQ(b.sql, "SET ARITHABORT ON");
        EXPECT_FALSE(b.isQuery);
        connections.insert(b.connection);
    }
    EXPECT_EQ(connections.size(), 3u);
}

TEST_F(CredentialsTest, ConnectIsAbortedSilentlyWhileTheLayoutLoads) {
    {
        const auto held = c.holdConnections();
        s.target.ADC_data->open();
        EXPECT_FALSE(s.target.ADC_data->connected());
        EXPECT_TRUE(t.server.batches().empty());
        EXPECT_TRUE(t.ui->messages.empty());
    }
    // The guard's end lets connections open again.
    s.target.ADC_data->open();
    EXPECT_TRUE(s.target.ADC_data->connected());
}

TEST_F(CredentialsTest, MasterConnectReadsVersionAndDataSource) {
    struct Case { std::string version; int verze; bool levelShown; };
    const std::vector<Case> cases{{"15.00.2000", 15, true}, {"11.00.7001", 11, true}, {"1500", 8, false},
                                  {"", 8, false}, {"x.1", 8, false}};
    for (const auto& k : cases) {
        test::TestApp app{false};
        app.server.properties = {{"DBMS Version", k.version}, {"Data Source Name", "SRV01"}};
        app.app->state.ADC_master->open();
        EXPECT_EQ(app.app->state.FVerze, k.verze) << k.version;
        EXPECT_EQ(app.ui->views.choice.levelHidden, !k.levelShown) << k.version;
        EXPECT_EQ(app.ui->views.side.serverVersion, k.version);
        EXPECT_EQ(app.ui->views.side.server, "SRV01");
        EXPECT_EQ(app.server.sql(), std::vector<std::string>{"SET ARITHABORT ON"});
    }
}

TEST_F(CredentialsTest, PrihlaseniShortCutsWhenConnected) {
    int shown = 0;
    c.interactiveLogin = [&] { ++shown; return false; };
    s.ADC_master->open();
    EXPECT_TRUE(c.prihlaseni());
    EXPECT_EQ(shown, 0);

    s.ADC_master->close();
    EXPECT_FALSE(c.prihlaseni());
    EXPECT_EQ(shown, 1);
}

TEST_F(CredentialsTest, UnattendedLoginIsSilentAndZemoStartBecomesAuto) {
    s.mode = CurrentRunMode(RunMode::zemoStart);
    bool autoStartDuringLogin = true;
    int silent = 0;
    c.interactiveLogin = [] { ADD_FAILURE() << "no dialog in an unattended mode"; return false; };
    c.silentLogin = [&] { ++silent; autoStartDuringLogin = s.mode.behavesAsAutoStart(); };
    EXPECT_FALSE(c.prihlaseni());   // the silent login did not connect: the start stops there
    EXPECT_EQ(silent, 1);
    EXPECT_FALSE(autoStartDuringLogin);
    EXPECT_TRUE(s.mode.behavesAsAutoStart());

    test::TestApp sluzba{false};
    sluzba.app->state.mode = CurrentRunMode(RunMode::sluzbaStart);
    sluzba.app->credentials.silentLogin = [&] {
        ++silent;
        sluzba.app->state.ADC_master->open();
    };
    EXPECT_TRUE(sluzba.app->credentials.prihlaseni());
    EXPECT_EQ(silent, 2);
    EXPECT_FALSE(sluzba.app->state.mode.behavesAsAutoStart());
}

}  // namespace
}  // namespace vz
