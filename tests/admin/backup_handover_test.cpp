#include <gtest/gtest.h>

#include <optional>

#include "admin/backup_handover.h"
#include "fakes/test_app.h"

namespace vz {
namespace {

using test::rows;

// A server on this computer reads the backup where it lies, under its service's account: on
// Windows that account is given the right to read the file; an account that reads everything
// needs nothing, and one that cannot be named is logged.
TEST(BackupHandover, TheLocalServersAccountMayReadTheBackupOnWindows) {
    struct Case {
        const char* name;
        int windows;                          // the system's version code; 0: not Windows
        std::optional<std::string> account;   // sys.dm_server_services; nothing: the read fails
        bool granted;
        std::string logged;
    };
    const Case cases[] = {
        {"virtual account", 100, "NT Service\\MSSQL$VELTAR", true, "Účet NT Service\\MSSQL$VELTAR služby SQL Serveru smí číst zálohu"},
        {"local system", 100, "LocalSystem", false, ""},
        {"not readable", 100, std::nullopt, false, "Účet služby SQL Serveru nelze zjistit"},
        {"not an account", 100, "Everyone:(F)", false, "Účet služby SQL Serveru nelze použít (Everyone:(F))"},
        {"not Windows", 0, "mssql", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TestApp t;
        t.os.versionCode = c.windows;
        t.server.onQuery("SERVERPROPERTY('MachineName')", rows({""}, {{"PC01"}}));
        // sys.dm_server_services needs VIEW SERVER STATE: "VIEW SERVER STATE permission was denied" (300).
        if (c.account)
            t.server.onQuery("sys.dm_server_services", rows({"service_account"}, {{*c.account}}));
        else
            t.server.failWith("sys.dm_server_services", 300, "VIEW SERVER STATE permission was denied on object 'server', database 'master'.");
        const std::string file = (t.dir / "ZDATA_INSTAL.DAT").string();

        EXPECT_EQ(t.app->backupHandover.pathForServer(file).path, file);
        if (c.granted) {
            ASSERT_EQ(t.os.started.size(), 1u);
            EXPECT_EQ(t.os.started[0].program, "C:\\Windows\\System32\\icacls.exe");
            EXPECT_EQ(t.os.started[0].arguments, (std::vector<std::string>{file, "/grant", *c.account + ":(R)"}));
            EXPECT_TRUE(t.os.started[0].wait);
        } else {
            EXPECT_TRUE(t.os.started.empty());
        }
        if (!c.logged.empty()) {
            EXPECT_TRUE(t.logHas(c.logged)) << t.logText();
        }
        if (c.windows == 0) {
            EXPECT_EQ(t.server.countContaining("sys.dm_server_services"), 0);
        }
    }
}

}  // namespace
}  // namespace vz
