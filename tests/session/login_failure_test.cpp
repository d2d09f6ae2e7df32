#include <gtest/gtest.h>

#include "db/errors.h"
#include "session/login_dialog.h"

namespace vz {
namespace {

// What the drivers report when a login fails, and what the operator is told to check.
TEST(LoginFailure, TheDriversRecordsNameTheCause) {
    struct Case {
        const char* name;
        db::ProviderErrorInfo record;
        LoginFailure expected;
    };
    const Case cases[] = {
        {"certificate, Windows",
         {"[Microsoft][ODBC Driver 18 for SQL Server]SSL Provider: The certificate chain was issued by an authority "
          "that is not trusted.", -2146893019, "08001"},
         LoginFailure::certificate},
        {"certificate, Linux",
         {"[Microsoft][ODBC Driver 18 for SQL Server]SSL Provider: [error:0A000086:SSL routines::certificate verify "
          "failed:self-signed certificate]", 0, "08001"},
         LoginFailure::certificate},
        {"no answer", {"[Microsoft][ODBC Driver 18 for SQL Server]Login timeout expired", 0, "HYT00"},
         LoginFailure::unreachable},
        {"unknown host", {"[Microsoft][ODBC Driver 18 for SQL Server]TCP Provider: Error code 0x2AF9", 11001, "08001"},
         LoginFailure::unreachable},
        {"wrong password", {"Login failed for user 'sa'.", 18456, "28000"}, LoginFailure::refused},
        // A server's error about a certificate object is no refused connection.
        {"certificate statement", {"Cannot find the certificate 'X'", 15151, "42000"}, LoginFailure::other},
    };
    for (const Case& c : cases) EXPECT_EQ(loginFailureOf({c.record}), c.expected) << c.name;

    const std::string told = loginFailureText(LoginFailure::certificate, "SRV");
    EXPECT_NE(told.find("SRV"), std::string::npos);
    EXPECT_NE(told.find("TRUSTSERVERCERTIFICATE=1"), std::string::npos);
    EXPECT_NE(told.find("ENCRYPT=0"), std::string::npos);
}

}  // namespace
}  // namespace vz
