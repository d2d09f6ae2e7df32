#include <gtest/gtest.h>

#include "db/errors.h"
#include "db/odbc_connection_string.h"

namespace vz::db {
namespace {

const std::string freeTds = "FreeTDS";
const std::string msDriver = "ODBC Driver 18 for SQL Server";

struct Translation {
    std::string name;
    std::string system;
    std::string driver;
    TransportSecurity transport;
    std::string odbc;
};

void PrintTo(const Translation& t, std::ostream* os) { *os << t.name; }

class OdbcConnectionStringTranslation : public ::testing::TestWithParam<Translation> {};

TEST_P(OdbcConnectionStringTranslation, GivesTheDriversString) {
    const auto& c = GetParam();
    EXPECT_EQ(toOdbcConnectionString(c.system, c.driver, c.transport), c.odbc) << c.system;
}

INSTANTIATE_TEST_SUITE_P(
    Forms, OdbcConnectionStringTranslation,
    ::testing::Values(
        Translation{"SqlLoginFreeTds", "Provider=SQLOLEDB.1;Persist Security Info=true;User ID=sa;Password=heslo;Initial Catalog=master;Data Source=SRV",
                    freeTds, {},
                    "Driver={FreeTDS};Server={SRV};Database={master};UID={sa};PWD={heslo};APP={vurazavur};TDS_Version=7.4;ClientCharset=UTF-8"},
        Translation{"InstanceMsDriver", "Provider=SQLOLEDB.1;Persist Security Info=true;User ID=sa;Password=heslo;Initial Catalog=FIRMA;Data Source=SRV\\SQL2017",
                    msDriver, {},
                    "Driver={ODBC Driver 18 for SQL Server};Server={SRV\\SQL2017};Database={FIRMA};UID={sa};PWD={heslo};APP={vurazavur}"},
        Translation{"PortFreeTdsEncryptionOff", "User ID=sa;Password=x;Initial Catalog=master;Data Source=srv.firma.cz, 14330", freeTds, {true, false},
                    "Driver={FreeTDS};Server={srv.firma.cz};Port={14330};Database={master};UID={sa};PWD={x};APP={vurazavur};"
                    "TDS_Version=7.4;ClientCharset=UTF-8;Encryption=off"},
        Translation{"TcpPrefixPortMsDriverEncryptionOff", "User ID=sa;Password=x;Data Source=tcp:srv,1433", msDriver, {true, false},
                    "Driver={ODBC Driver 18 for SQL Server};Server={srv,1433};UID={sa};PWD={x};APP={vurazavur};Encrypt=no"},
        Translation{"LocalFreeTds", "User ID=sa;Password=x;Data Source=(local)", freeTds, {},
                    "Driver={FreeTDS};Server={127.0.0.1};UID={sa};PWD={x};APP={vurazavur};TDS_Version=7.4;ClientCharset=UTF-8"},
        Translation{"DotInstanceMsDriver", "User ID=sa;Password=x;Data Source=.\\SQLEXPRESS", msDriver, {},
                    "Driver={ODBC Driver 18 for SQL Server};Server={localhost\\SQLEXPRESS};UID={sa};PWD={x};APP={vurazavur}"},
        Translation{"EmptyServerFreeTds", "User ID=sa;Password=x;Data Source=", freeTds, {},
                    "Driver={FreeTDS};Server={127.0.0.1};UID={sa};PWD={x};APP={vurazavur};TDS_Version=7.4;ClientCharset=UTF-8"},
        Translation{"IntegratedMsDriver", "Provider=SQLOLEDB.1;Persist Security Info=true;Integrated Security=SSPI;Initial Catalog=master;Data Source=SRV",
                    msDriver, {}, "Driver={ODBC Driver 18 for SQL Server};Server={SRV};Database={master};Trusted_Connection=yes;APP={vurazavur}"},
        Translation{"IntegratedFreeTds", "Integrated Security=SSPI;Initial Catalog=master;Data Source=SRV", freeTds, {},
                    "Driver={FreeTDS};Server={SRV};Database={master};Trusted_Connection=Yes;APP={vurazavur};TDS_Version=7.4;ClientCharset=UTF-8"},
        // Values that hold separators, quotes and braces, quoted in the source as the composer does.
        Translation{"QuotedValuesMsDriver", "User ID=\"a;b\";Password=\"p;\"\"q}{'\";Initial Catalog=master;Data Source=SRV", msDriver, {},
                    "Driver={ODBC Driver 18 for SQL Server};Server={SRV};Database={master};UID={a;b};PWD={p;\"q}}{'};APP={vurazavur}"},
        Translation{"QuotedValuesFreeTds", "User ID=\"a;b\";Password=\"p;\"\"q}{'\";Data Source=SRV", freeTds, {},
                    "Driver={FreeTDS};Server={SRV};UID={a;b};PWD={p;\"q}{'};APP={vurazavur};TDS_Version=7.4;ClientCharset=UTF-8"},
        Translation{"ApostropheQuotesMsDriver", "user id = 'o''neil' ; PASSWORD='x''y}' ;data source=SRV", msDriver, {},
                    "Driver={ODBC Driver 18 for SQL Server};Server={SRV};UID={o'neil};PWD={x'y}}};APP={vurazavur}"}),
    [](const ::testing::TestParamInfo<Translation>& info) { return info.param.name; });

// The server's own certificate is accepted only where asked, and only by a driver that knows the
// keyword (DSN and Connection String Keywords, ODBC Driver for SQL Server; Native Client's keywords);
// switching encryption off still wins.
TEST(OdbcConnectionString, TrustServerCertificateGoesOnlyToTheDriversThatKnowIt) {
    struct Case { std::string driver; bool known; };
    const Case cases[] = {{"ODBC Driver 18 for SQL Server", true}, {"ODBC Driver 17 for SQL Server", true},
                          {"odbc driver 13 for sql server", true}, {"SQL Server Native Client 11.0", true},
                          {"SQL Server", false}, {"FreeTDS", false}};
    const std::string system = "User ID=sa;Password=x;Data Source=SRV";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.driver);
        const std::string trusting = toOdbcConnectionString(system, c.driver, {false, true});
        EXPECT_EQ(trusting.find("TrustServerCertificate=yes") != std::string::npos, c.known) << trusting;
        EXPECT_EQ(toOdbcConnectionString(system, c.driver, {}).find("TrustServerCertificate"), std::string::npos);
        EXPECT_EQ(trusting.find("Encrypt"), std::string::npos) << "the driver's encryption stays as it is";
    }
    EXPECT_EQ(toOdbcConnectionString(system, msDriver, {true, true}),
              "Driver={ODBC Driver 18 for SQL Server};Server={SRV};UID={sa};PWD={x};APP={vurazavur};Encrypt=no;"
              "TrustServerCertificate=yes");
}

TEST(OdbcConnectionString, ValueThatFreeTdsWouldCutIsRefusedNotPassedOn) {
    EXPECT_THROW(toOdbcConnectionString("User ID=sa;Password=\"x};Server={elsewhere\";Data Source=SRV", freeTds, {}),
                 ProviderError);
    EXPECT_NE(toOdbcConnectionString("User ID=sa;Password=\"x};y\";Data Source=SRV", msDriver, {}).find("PWD={x}};y}"),
              std::string::npos);
}

TEST(OdbcConnectionString, ParsesTheSystemsKeywordsWhateverTheirCaseAndOrder) {
    const auto s = parseConnectionString(" data source = SRV ;PASSWORD=  p w ;user id=sa;Initial Catalog=FIRMA;Password=\"last=one\"");
    EXPECT_EQ(s.server, "SRV");
    EXPECT_EQ(s.user, "sa");
    EXPECT_EQ(s.password, "last=one");
    EXPECT_EQ(s.database, "FIRMA");
    EXPECT_FALSE(s.integratedSecurity);
    EXPECT_TRUE(parseConnectionString("Integrated Security=SSPI;Data Source=x").integratedSecurity);
}

TEST(OdbcConnectionString, DriverIsTheConfiguredOneElseTheBestInstalledNeverAMissingOne) {
    const std::vector<std::string> all{"FreeTDS", "ODBC Driver 17 for SQL Server", "ODBC Driver 18 for SQL Server",
                                       "MyDriver"};
    EXPECT_EQ(chooseOdbcDriver("mydriver", all), "MyDriver");
    EXPECT_EQ(chooseOdbcDriver("Missing Driver", all), std::nullopt);
    EXPECT_EQ(chooseOdbcDriver("", all), "ODBC Driver 18 for SQL Server");
    EXPECT_EQ(chooseOdbcDriver(" ", {"FreeTDS", "ODBC Driver 17 for SQL Server"}), "ODBC Driver 17 for SQL Server");
    // Best first, whatever order the driver manager lists them in.
    const std::vector<std::vector<std::string>> ladder{
        {"FreeTDS", "SQL Server", "ODBC Driver 13 for SQL Server"},
        {"FreeTDS", "SQL Server", "ODBC Driver 11 for SQL Server"},
        {"FreeTDS", "SQL Server", "SQL Server Native Client 11.0"},
        {"FreeTDS", "SQL Server"},
        {"PostgreSQL Unicode", "freetds"}};
    const char* const best[] = {"ODBC Driver 13 for SQL Server", "ODBC Driver 11 for SQL Server",
                                "SQL Server Native Client 11.0", "SQL Server", "freetds"};
    for (std::size_t i = 0; i < ladder.size(); ++i) EXPECT_EQ(chooseOdbcDriver("", ladder[i]), best[i]) << i;
    EXPECT_EQ(chooseOdbcDriver("", {"PostgreSQL Unicode", "SQL Server Native Client 10.0"}), std::nullopt);
}

}  // namespace
}  // namespace vz::db
