#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "engine/programmable_objects.h"
#include "fakes/test_app.h"

namespace vz {
namespace {

using test::rows;

// Position of the first log line equal to `line`; -1 when absent.
int logIndex(const test::TestApp& t, const std::string& line) {
    const auto lines = t.logLines();
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == line) return static_cast<int>(i);
    return -1;
}

struct ProgrammableObjectsTest : ::testing::Test {
    ProgrammableObjectsTest() {
        t.app->log.sendErrorsToLogOnly(true);
        t.app->state.target.name = "FIRMA";
        t.server.onQuery("from sys.databases", rows({"compatibility_level"}, {{140}}));
        t.server.onQuery("select max(verze) from T09Verze", rows({"v"}, {{0}}));
        for (const char* table : {"Rei_UpdatePred", "Rei_UpdateKonec"})
            t.server.onQuery(table, rows({"VERZE", "PORADI", "SQLDATABAZEVERZE", "SQLText", "ZMENAVERZE"}, {}));
    }
    test::TestApp t;
};

TEST_F(ProgrammableObjectsTest, DropsFunctionsViewsProceduresTriggersAndKeepsTheirSources) {
    // As the server returns "order by trideni,ID": functions (no class) first.
    t.server.onQuery("select * from ##Object order by trideni,ID",
                     rows({"Name", "text", "textCreate", "textAlter", "trideni", "ID", "TYPOBJEKTU"},
                          {{"if_Seznam", "", "", "", nullptr, 7, "IF"},
                           {"v_Prehled", "", "", "", 1, 3, "V "},
                           {"ip_Uloz", "", "", "", 2, 5, "P "},
                           {"tr_C0000", "", "", "", 3, 9, "TR"}}));
    // Without ORDER BY the server returns rows in no guaranteed order (learn.microsoft.com:
    // SELECT - ORDER BY clause (Transact-SQL)); here, the order the pages happen to hold.
    t.server.on([](const test::FakeServer::Batch& b) -> std::optional<test::FakeServer::Response> {
        if (b.sql.rfind("select * from ##coment", 0) != 0) return std::nullopt;
        std::vector<std::vector<db::Value>> pieces{{"ip_Uloz", "create procedure ip_Uloz as select 'a'", 5, 1},
                                                   {"v_Prehled", "select 1 as x", 3, 2},
                                                   {"v_Prehled", "create view v_Prehled as ", 3, 1}};
        if (b.sql.find("order by ID, colid") != std::string::npos)
            std::sort(pieces.begin(), pieces.end(), [](const auto& a, const auto& z) {
                return std::pair(a[2].asInt(), a[3].asInt()) < std::pair(z[2].asInt(), z[3].asInt());
            });
        test::FakeServer::Response answer;
        answer.rows = rows({"ObjectName", "Text", "ID", "colid"}, pieces);
        return answer;
    });

    t.app->objects.TvorbaVsechObjektu();

    const auto sent = t.server.statementsOn("FIRMA");
    std::vector<std::string> drops;
    for (const auto& s : sent)
        if (s.rfind("if Object_ID(", 0) == 0) drops.push_back(s);
    EXPECT_EQ(drops, (std::vector<std::string>{"if Object_ID(N'if_Seznam')> 0  drop function [if_Seznam]",
                                               "if Object_ID(N'v_Prehled')> 0  drop VIEW [v_Prehled]",
                                               "if Object_ID(N'ip_Uloz')> 0  drop procedure [ip_Uloz]",
                                               "if Object_ID(N'tr_C0000')> 0  drop trigger [tr_C0000]"}));
    EXPECT_EQ(t.server.countContaining(
                  "update ##OBJECT set text = N'create view v_Prehled as select 1 as x', textCreate = N'if "
                  "Object_ID(N''v_Prehled'')> 0  drop VIEW [v_Prehled]\r\n go', textAlter = N'create view v_Prehled as "
                  "select 1 as x\r\n go' where ID = 3"),
              1);
    EXPECT_EQ(t.server.countContaining("set text = N'create procedure ip_Uloz as select ''a'''"), 1);

    // Left-overs dropped first, the temporary tables made, the before scripts run while they
    // exist, then dropped again.
    ASSERT_GE(sent.size(), 4u);
    EXPECT_EQ(sent[0], "if object_ID('tempdb..##coment')<>0 drop table ##coment");
    EXPECT_EQ(sent[1], "if object_ID('tempdb..##object')<>0 drop table ##object");
    EXPECT_EQ(sent[2].rfind("select Name,cast('' as ntext) as text", 0), 0u);
    EXPECT_NE(sent[2].find("AND NOT EXISTS(SELECT 1 FROM C09180 c80 WHERE c80.name = O.NAME)  order by O.ID"),
              std::string::npos);
    EXPECT_EQ(sent[3].rfind("select Object_Name(O.Id) as ObjectName", 0), 0u);
    EXPECT_EQ(sent[sent.size() - 2], "if object_ID('tempdb..##coment')<>0 drop table ##coment");
    EXPECT_EQ(sent.back(), "if object_ID('tempdb..##object')<>0 drop table ##object");
    EXPECT_LT(logIndex(t, "Z-Rušení 1"), logIndex(t, "Z-Rušení 2"));
    EXPECT_LT(logIndex(t, "Z-Rušení 2"), logIndex(t, "K-Rušení procedure,triger,view,function"));
    EXPECT_LT(logIndex(t, "Z-Script pred"), logIndex(t, "K-Script pred"));
    EXPECT_EQ(t.server.countContaining("select max(verze) from T09Verze where poradi =1"), 1);
}

TEST_F(ProgrammableObjectsTest, NameFromTheCustomerDatabaseCannotBreakOutOfTheDrop) {
    EXPECT_EQ(ProgrammableObjects::dropStatement("P", "x] drop table C0000 --"),
              "if Object_ID(N'x] drop table C0000 --')> 0  drop procedure [x]] drop table C0000 --]");
    EXPECT_EQ(ProgrammableObjects::dropStatement("TF", "multi"), "");
}

TEST_F(ProgrammableObjectsTest, DeploysEveryPhaseInOrderWithSilencedCustomerActions) {
    t.server.onQuery("from REI_INSTALSCRIPT",
                     rows({"REI_INSTALSCRIPT_ID", "IPROCEDURE", "ITRIGER", "ICONSTRAINTS", "IVIEW", "ISYNONYMS"},
                          {{1, "create procedure p1\r\nGO\r\ncreate procedure p2\r\nGO\r\n", "create trigger t1\r\nGO\r\n",
                            "ignored", "create view v1\r\nGO\r\n", ""}}));
    t.server.onQuery("select * from C09182", rows({"SQL"}, {{"customer action fails\r\nGO\r\n"}}));
    t.server.failWith("customer action fails", 50000, "boom");
    t.server.onQuery("from REI_ZAKOBJEKTY", rows({"x"}, {{" DENY ALL ON C0000 TO public "}}));

    t.app->objects.Nasazenivseho();

    EXPECT_FALSE(t.app->state.FBylaChyba);
    EXPECT_TRUE(t.ui->messages.empty());
    EXPECT_FALSE(t.logHas("boom"));
    EXPECT_FALSE(t.app->progress.errorsSilenced());
    EXPECT_EQ(t.server.countContaining("ignored"), 0);
    EXPECT_EQ(t.server.countContaining("create procedure p"), 2);
    EXPECT_EQ(t.server.countContaining(" DENY ALL ON C0000 TO public "), 1);

    const std::vector<std::string> phases = {
        "Z-Instalace synonyms", "k-Instalace synonyms", "Z-Instalace view",   "K-Instalace view",
        "Z-Instalace procedur", "K-Instalace procedur", "Z-Akce_C09182",      "K-Akce_C09182",
        "Z-Instalace triger",   "K-Instalace triger",   "Z-Zapnutí a instalace constrainst",
        "K-Zapnutí a instalace constrainst"};
    for (std::size_t i = 0; i < phases.size(); ++i) {
        ASSERT_GE(logIndex(t, phases[i]), 0) << phases[i];
        if (i > 0) {
            EXPECT_LT(logIndex(t, phases[i - 1]), logIndex(t, phases[i])) << phases[i];
        }
    }
    const auto sent = t.server.statementsOn("FIRMA");
    const auto at = [&](const std::string& fragment) {
        for (std::size_t i = 0; i < sent.size(); ++i)
            if (sent[i].find(fragment) != std::string::npos) return static_cast<int>(i);
        return -1;
    };
    EXPECT_LT(at("create view v1"), at("customer action fails"));
    EXPECT_LT(at("customer action fails"), at("create trigger t1"));
    EXPECT_LT(at("create trigger t1"), at(" DENY ALL ON C0000"));
    EXPECT_EQ(t.ui->views.run.position(), 100);
    EXPECT_EQ(t.server.countContaining("select max(verze) from T09Verze where poradi =3"), 1);
}

}  // namespace
}  // namespace vz
