#include <gtest/gtest.h>

#include <optional>
#include <set>

#include "constraints/constraint_catalogue.h"
#include "constraints/constraint_switching.h"
#include "fakes/test_app.h"
#include "support/json_document.h"

namespace vz {
namespace {

using test::rows;

class ConstraintSwitchingTest : public ::testing::Test {
protected:
    void SetUp() override { t.app->state.FNAZEVINSTAL = "ZDATA_INSTALC"; }
    std::vector<std::string> on(const std::string& database) const {
        std::vector<std::string> out;
        for (const auto& b : t.server.batches())
            if (b.database == database) out.push_back(b.sql);
        return out;
    }
    test::TestApp t;
    ConstraintSwitching& switching = t.app->constraintSwitching;
};

TEST_F(ConstraintSwitchingTest, VypniCapturesDropsTheObsoleteInDescendingOrderAndSwitchesCheckingOff) {
    // The server answers in PORADI desc order: foreign keys and defaults, checks, keys, indexes.
    t.server.onQuery("FROM rei_Constraints_data CD",
                     rows({"Prikaz", "NAZEV", "TABULKANAZEV"},
                          {{" ALTER TABLE [T1] DROP CONSTRAINT [DF_T1_A]", "DF_T1_A", "T1"},
                           {" DROP INDEX [T1].[IX_T1]", "IX_T1", "T1"}}));
    switching.VypniConstraints();

    EXPECT_EQ(on("ZDATA_INSTALC"),
              (std::vector<std::string>{
                  "SELECT Prikaz = CASE WHEN TYP = 'IX' THEN ' DROP INDEX '+QUOTENAME(TABULKANAZEV)+'.'+QUOTENAME(NAZEV)\r\n"
                  "               ELSE ' ALTER TABLE '+QUOTENAME(TABULKANAZEV)+' DROP CONSTRAINT '+QUOTENAME(NAZEV)\r\n"
                  " END,NAZEV,TABULKANAZEV  FROM rei_Constraints_data CD where not exists(select 1 FROM rei_Constraints "
                  "C where C.NAZEV = CD.NAZEV and C.TYP=CD.TYP and C.SQLPRIKAZ = CD.SQLPRIKAZ)  order by PORADI desc "}));
    const auto data = on("FIRMA");
    ASSERT_EQ(data.size(), 5u);
    EXPECT_EQ(data[0].rfind("DELETE [ZDATA_INSTALC] ..[REI_CONSTRAINTS_Data]", 0), 0u);
    EXPECT_EQ(data[1], " ALTER TABLE [T1] DROP CONSTRAINT [DF_T1_A]");
    EXPECT_EQ(data[2], " DROP INDEX [T1].[IX_T1]");
    EXPECT_EQ(data[3], ColumnIndexes::indexListQuery());
    EXPECT_EQ(data[4], "EXEC sp_msforeachtable \"ALTER TABLE ? NOCHECK CONSTRAINT all\"");
    for (const char* line : {"Z-VymazNeplatneConstraints", "Ruším constraint DF_T1_A na tabulce T1",
                             "Ruším constraint IX_T1 na tabulce T1", "K-VymazNeplatneConstraints"})
        EXPECT_TRUE(t.logHas(line)) << line;
}

TEST_F(ConstraintSwitchingTest, ZapniCapturesCreatesTheMissingInAscendingOrderAndSwitchesCheckingOn) {
    t.app->log.sendErrorsToLogOnly(true);
    t.server.onQuery("FROM rei_Constraints CD",
                     rows({"Prikaz", "NAZEV", "TABULKANAZEV"},
                          {{"CREATE  INDEX IX_T1 ON T1(A) ON [PRIMARY]", "IX_T1", "T1"},
                           {"ALTER TABLE T1 ADD CONSTRAINT FK_T1 FOREIGN KEY ...", "FK_T1", "T1"}}));
    t.server.failWith("CREATE  INDEX IX_T1", 1913, "already exists");
    switching.ZapniConstraints();

    EXPECT_EQ(on("ZDATA_INSTALC"),
              std::vector<std::string>{"SELECT Prikaz = SQLPRIKAZ,NAZEV,TABULKANAZEV   FROM rei_Constraints CD where "
                                       "not exists(select 1 FROM REI_CONSTRAINTS_DATA C where C.NAZEV = CD.NAZEV and "
                                       "C.TYP=CD.TYP )  order by PORADI "});
    const auto data = on("FIRMA");
    ASSERT_EQ(data.size(), 4u);
    EXPECT_EQ(data[0].rfind("DELETE [ZDATA_INSTALC] ..[REI_CONSTRAINTS_Data]", 0), 0u);
    EXPECT_EQ(data[1], "CREATE  INDEX IX_T1 ON T1(A) ON [PRIMARY]");
    EXPECT_EQ(data[2], "ALTER TABLE T1 ADD CONSTRAINT FK_T1 FOREIGN KEY ...");
    EXPECT_NE(data[3].find("FROM sys.foreign_keys WHERE (is_disabled = 1 OR is_not_trusted = 1 AND is_not_for_replication = 0)"), std::string::npos);
    EXPECT_TRUE(t.logHas("Zakládám constraint FK_T1 na tabulce T1"));
}

// A customer database whose foreign keys and checks are switched off, answering as SQL Server does.
struct SwitchedOffConstraints {
    std::vector<std::vector<db::Value>> constraints;   // table, constraint
    std::set<std::string> violated;                  // constraints whose rows break them
    std::set<std::string> trusted;                   // switched on with their rows checked
    std::set<std::string> unchecked;                 // switched on without

    void serve(test::FakeServer& server) {
        server.on([this](const test::FakeServer::Batch& b) -> std::optional<test::FakeServer::Response> {
            test::FakeServer::Response answer;
            if (b.sql.find("FROM sys.foreign_keys WHERE (is_disabled = 1 OR is_not_trusted = 1 AND is_not_for_replication = 0)") != std::string::npos) {
                std::vector<std::vector<db::Value>> listed;
                for (const auto& c : constraints)
                    listed.push_back({"[dbo].[" + c[0].asString() + "]", "[" + c[1].asString() + "]", c[0], c[1]});
                answer.rows = rows({"TABULKA", "CONSTRAINTNAZEV", "TABULKANAZEV", "NAZEV"}, listed);
                return answer;
            }
            const auto at = b.sql.find("WITH CHECK CHECK CONSTRAINT [");
            if (at == std::string::npos) return std::nullopt;
            const std::string name = b.sql.substr(at + 29, b.sql.find(']', at) - at - 29);
            // WITH CHECK validates the existing rows; a violating row fails the ALTER with 547
            // (severity 16, caught by TRY...CATCH), after which the batch switches the constraint
            // on unchecked (learn.microsoft.com: ALTER TABLE (Transact-SQL), WITH CHECK | WITH
            // NOCHECK; MSSQLSERVER_547; TRY...CATCH (Transact-SQL)).
            const bool violates = violated.count(name) > 0;
            (violates ? unchecked : trusted).insert(name);
            answer.rows = rows({"DUVERYHODNY"}, {{violates ? 0 : 1}});
            return answer;
        });
        // Nothing else is expected of this world.
        server.failOther("", "unscripted statement");
    }
};

TEST_F(ConstraintSwitchingTest, ConstraintsComeBackTrustedAndAViolatedOneIsNamedAsNotTrusted) {
    SwitchedOffConstraints db{{{"OBJEDNAVKY", "FK_OBJEDNAVKY_FIRMY"}, {"POLOZKY", "CK_POLOZKY_MNOZSTVI"}},
                              {"CK_POLOZKY_MNOZSTVI"}};
    db.serve(t.server);
    t.app->state.runReport.start("/AUTO", "SRV");
    t.app->state.runReport.beginDatabase("FIRMA");

    switching.switchCheckingOn();

    EXPECT_EQ(db.trusted, std::set<std::string>{"FK_OBJEDNAVKY_FIRMY"});
    EXPECT_EQ(db.unchecked, std::set<std::string>{"CK_POLOZKY_MNOZSTVI"});
    EXPECT_EQ(t.server.countContaining("sp_msforeachtable"), 0);
    EXPECT_TRUE(t.logHas("Constraint CK_POLOZKY_MNOZSTVI na tabulce POLOZKY není důvěryhodný"));
    EXPECT_FALSE(t.logHas("Constraint FK_OBJEDNAVKY_FIRMY na tabulce OBJEDNAVKY není"));
    EXPECT_FALSE(t.app->state.FBylaChyba);
    const auto report = JsonDocument::parse(t.app->state.runReport.json({}));
    EXPECT_EQ(report["databases"][0]["untrustedConstraints"],
              JsonDocument::parse(R"([{"table": "POLOZKY", "constraint": "CK_POLOZKY_MNOZSTVI"}])"));
}

TEST_F(ConstraintSwitchingTest, AnUnreadableListStillSwitchesEveryConstraintOn) {
    t.app->log.sendErrorsToLogOnly(true);
    t.server.failWith("FROM sys.foreign_keys WHERE (is_disabled = 1", 229, "The SELECT permission was denied");
    switching.switchCheckingOn();
    EXPECT_EQ(t.server.countContaining("EXEC sp_msforeachtable \"ALTER TABLE ? CHECK CONSTRAINT all\""), 1);
    EXPECT_TRUE(t.logHas("The SELECT permission was denied"));
}

TEST_F(ConstraintSwitchingTest, AFailedCaptureStopsBeforeAnythingIsDropped) {
    t.server.failWith("REI_CONSTRAINTS_Data", 916, "not able to access the database");
    EXPECT_THROW(switching.VypniConstraints(), ConstraintCaptureError);
    EXPECT_EQ(t.server.countContaining("rei_Constraints_data CD"), 0);
    EXPECT_EQ(t.server.countContaining("sp_msforeachtable"), 0);
}

TEST_F(ConstraintSwitchingTest, CheckingIsSwitchedOffTableByTableAndOnTrusted) {
    t.server.onQuery("select Name,xtype from sysobjects where (XTYPE = 'U') ",
                     rows({"Name", "xtype"}, {{"T1", "U"}, {"T2", "U"}}));
    switching.NoCheckConstrainst();
    const auto data = on("FIRMA");
    EXPECT_EQ(data, (std::vector<std::string>{"select Name,xtype from sysobjects where (XTYPE = 'U') ",
                                              "ALTER TABLE [T1] nocheck constraint all", "ALTER TABLE [T2] nocheck constraint all"}));

    SwitchedOffConstraints db{{{"T2", "FK_T2_T1"}}, {}};
    db.serve(t.server);
    switching.CheckConstrainst();
    EXPECT_EQ(db.trusted, std::set<std::string>{"FK_T2_T1"});
}

TEST_F(ConstraintSwitchingTest, ZrusConstraintTabulkaDropsReferencesAndTheTablesOwnConstraints) {
    t.server.onQuery("FROM sys.foreign_keys", rows({"x"}, {{"ALTER TABLE [dbo].[T2] DROP CONSTRAINT [FK_T2_T1]"}}));
    t.server.onQuery("[INFORMATION_SCHEMA].[CONSTRAINT_COLUMN_USAGE]",
                     rows({"x"}, {{"ALTER TABLE [T'1]  DROP CONSTRAINT [PK_T1]"}}));
    switching.ZrusConstraintTabulka("T'1");
    EXPECT_EQ(on("FIRMA"),
              (std::vector<std::string>{
                  "exec sp_MSdropconstraints N'T''1'",
                  "SELECT 'ALTER TABLE ' +  QUOTENAME(OBJECT_SCHEMA_NAME(parent_object_id))+'.' + "
                  "QUOTENAME(OBJECT_NAME(parent_object_id))+ ' DROP CONSTRAINT ' + QUOTENAME(name) FROM sys.foreign_keys "
                  "WHERE referenced_object_id = object_id(N'T''1')",
                  "ALTER TABLE [dbo].[T2] DROP CONSTRAINT [FK_T2_T1]",
                  "SELECT distinct 'ALTER TABLE '+  QUOTENAME(TABLE_NAME)+ '  DROP CONSTRAINT '+ "
                  "QUOTENAME(CONSTRAINT_NAME) FROM [INFORMATION_SCHEMA].[CONSTRAINT_COLUMN_USAGE] where TABLE_NAME = N'T''1'",
                  "ALTER TABLE [T'1]  DROP CONSTRAINT [PK_T1]"}));
    EXPECT_TRUE(t.logHas("Ruším constraint nad tabulkou T'1"));
    EXPECT_TRUE(t.logHas("ALTER TABLE [T'1]  DROP CONSTRAINT [PK_T1]"));
}

}  // namespace
}  // namespace vz
