#include <gtest/gtest.h>

#include "engine/reinstall_run.h"
#include "fakes/test_app.h"

namespace vz {
namespace {

using Batch = test::FakeServer::Batch;
using Response = test::FakeServer::Response;

// A server with three application databases DB1..DB3; the install database is ready and
// nobody else is connected. Version stamps and editions as each case sets them.
struct RunServer {
    explicit RunServer(const std::string& install = "2024050100", const std::string& customer = "2024050100") {
        auto& s = t.app->state;
        s.FServer = "SRV";
        s.FJmeno = "sa";
        s.FObnovainstal = true;
        for (const std::string name : {"DB1", "DB2", "DB3"}) s.FSeznamDBZemo.push_back(DBZemo{name});
        t.ui->setItems("dxListBox", {"DB1", "DB2", "DB3"});
        t.server.onQuery("select @@SPID", test::rows({"spid"}, {{55}}));
        t.server.onQuery("SERVERPROPERTY ('productversion')", test::rows({"VERSION"}, {{"15.0.2000.5"}}));
        t.server.on([install, customer](const Batch& b) -> std::optional<Response> {
            if (b.sql.find("from rei_aktmoduly") == std::string::npos) return std::nullopt;
            Response r;
            r.rows = test::rows({"DATUMCOMPILACE"}, {{b.database == "ZDATA_INSTALC" ? install : customer}});
            return r;
        });
    }
    void editions(const std::string& customer, const std::string& install) {
        if (!customer.empty())
            t.server.onQuery("FROM T09VERZE WHERE PORADI = 80", test::rows({"TYPVERZE"}, {{customer}}));
        if (!install.empty())
            t.server.onQuery("FROM R_T09VERZE WHERE PORADI = 80", test::rows({"TYPVERZE"}, {{install}}));
    }
    bool reinstall(const std::string& name) {
        t.app->state.FNazevDatabaze = name;
        return t.app->reinstallRun.VlastniInstalace();
    }
    bool touched(const std::string& database) const {
        for (const auto& b : t.server.batches())
            if (b.database == database) return true;
        return false;
    }
    ReinstallRun& run() { return t.app->reinstallRun; }
    test::TestApp t;
};

TEST(ReinstallRun, OnlyAStrictlyOlderInstallVersionSkipsTheDatabase) {
    struct Case {
        std::string install, customer;
        bool runs;
    };
    for (const Case& c : {Case{"2024050100", "2024050100", true}, Case{"2024060100", "", true},
                          Case{"2024040100", "2024050100", false}}) {
        RunServer r(c.install, c.customer);
        EXPECT_TRUE(r.reinstall("DB1"));
        EXPECT_EQ(r.t.logHas("  Začátek instalace databáze DB1"), c.runs) << c.install;
        if (c.runs) {
            const auto& prg = r.t.ui->valueHistory["Prg"];
            ASSERT_GE(prg.size(), 2u);
            EXPECT_EQ(prg[0], 26);
            EXPECT_EQ(prg[1], 28);
            EXPECT_TRUE(r.t.logHas("Z-Vypnutí constrainst"));
            EXPECT_TRUE(r.t.logHas("ZEMO - Instalace a reinstalace databáze 2024.2"));
        } else {
            ASSERT_EQ(r.t.ui->messages.size(), 1u);
            EXPECT_EQ(r.t.ui->messages[0].text,
                      "Instalační verze je 2024040100\r\n,stávající  verze je 2024050100\r\n.Stávající verze je novějsí "
                      "než instalovaná, instalace ukončená");
            EXPECT_EQ(r.t.server.countContaining("sp_dbcmptlevel"), 0);
        }
    }
}

TEST(ReinstallRun, TheEditionQuestionOnlyWhenTheEditionsDiffer) {
    struct Case {
        std::string customer, install;
        std::string question;   // empty: none asked
    };
    const std::string tail = ".\r\nPřejete si pokračovat?";
    const std::vector<Case> cases{
        {"", "", ""},
        {"K", "K", ""},
        {"K", "", "Reinstalovaná databáze je nastavená jako verze s kasou reinstalace je určena pro plnou verzi" + tail},
        {"", "K", "Reinstalovaná databáze je nastavená jako plná verze reinstalace je určena pro verzi s kasou" + tail},
        {"P", "K", "Reinstalovaná databáze je nastavená jako plná verze reinstalace je určena pro verzi s kasou" + tail},
    };
    for (const auto& c : cases) {
        RunServer r;
        r.editions(c.customer, c.install);
        r.t.app->state.FNazevDatabaze = "DB1";
        r.t.ui->answers = {false};
        EXPECT_EQ(r.run().versionConfirmation(), c.question.empty()) << c.customer << "/" << c.install;
        if (c.question.empty()) {
            EXPECT_TRUE(r.t.ui->questions.empty());
        } else {
            ASSERT_EQ(r.t.ui->questions.size(), 1u);
            EXPECT_EQ(r.t.ui->questions[0].caption, "Upozornění");
            EXPECT_EQ(r.t.ui->questions[0].text, c.question);
        }
    }
}

TEST(ReinstallRun, AutoModeTakesTheConfiguredDatabaseWhateverIsSelected) {
    RunServer r;
    r.t.app->state.FAutoStart = true;
    r.t.app->state.FRei_databaze = "db2";
    r.t.ui->setSelected("dxListBox", 0, true);
    r.run().B_UpravaClick();
    EXPECT_EQ(r.t.ui->items("dx_seznam"), (std::vector<std::string>{"DB2"}));
    EXPECT_TRUE(r.t.ui->questions.empty());
    EXPECT_TRUE(r.touched("DB2"));
    EXPECT_FALSE(r.touched("DB1"));
    EXPECT_TRUE(r.t.logHas("Konec instalace"));
    EXPECT_TRUE(r.t.ui->closed);
}

TEST(ReinstallRun, AConfiguredNameThatIsNotListedGivesAnEmptyRunThatEnds) {
    RunServer r;
    r.t.app->state.FAutoStart = true;
    r.t.app->state.FRei_databaze = "CHYBI";
    r.run().B_UpravaClick();
    EXPECT_TRUE(r.t.ui->items("dx_seznam").empty());
    EXPECT_FALSE(r.t.logHas("Začátek instalace databáze"));
    const auto lines = r.t.logLines();
    const auto end = std::find(lines.begin(), lines.end(), "Konec instalace");
    ASSERT_NE(end, lines.end());
    EXPECT_GE(std::count(end, lines.end(), ""), 8);
    EXPECT_TRUE(r.t.ui->closed);
}

TEST(ReinstallRun, AFailedBackupOfTheSecondDatabaseLeavesTheThirdUntouched) {
    RunServer r;
    for (int i = 0; i < 3; ++i) r.t.ui->setSelected("dxListBox", i, true);
    r.t.ui->setChecked("Ch_backup", true);
    r.t.server.on([](const Batch& b) -> std::optional<Response> {
        if (b.sql.rfind("EXEC IP99_BackupR", 0) != 0) return std::nullopt;
        const bool second = b.sql.find("'DB2'") != std::string::npos;
        Response resp;
        resp.rows = test::rows({"NAVRAT", "TextovaChyba"}, {{second ? 1 : 0, second ? "Disk je plný" : ""}});
        return resp;
    });
    r.run().B_UpravaClick();

    ASSERT_EQ(r.t.ui->questions.size(), 1u);
    EXPECT_EQ(r.t.ui->questions[0].text.rfind("Opravdu spustit reinstalaci na verzi ", 0), 0u);
    EXPECT_TRUE(r.t.logHas("  Začátek instalace databáze DB1"));
    EXPECT_FALSE(r.t.logHas("  Začátek instalace databáze DB2"));
    EXPECT_FALSE(r.touched("DB3"));
    EXPECT_EQ(r.t.ui->messages.back().text, "Instalace přerušena");
    EXPECT_EQ(r.t.ui->currentPage(), "Tab_Vyber");
    EXPECT_TRUE(r.t.ui->isEnabled("B_zpet"));
    EXPECT_TRUE(r.t.ui->isVisible("Panel_OS"));
    EXPECT_FALSE(r.t.logHas("Konec instalace"));
    EXPECT_FALSE(r.t.ui->closed);
}

TEST(ReinstallRun, AnErrorEscapingAPhaseEndsTheRunWithThePagesUsable) {
    RunServer r;
    for (int i = 0; i < 3; ++i) r.t.ui->setSelected("dxListBox", i, true);
    r.t.server.refuseLogin("Initial Catalog=DB2", 4060, "Cannot open database DB2");
    r.run().B_UpravaClick();
    EXPECT_TRUE(r.t.logHas("  Začátek instalace databáze DB1"));
    EXPECT_FALSE(r.touched("DB3"));
    ASSERT_GE(r.t.ui->messages.size(), 2u);
    EXPECT_NE(r.t.ui->messages[r.t.ui->messages.size() - 2].text.find("Cannot open database DB2"), std::string::npos);
    EXPECT_EQ(r.t.ui->currentPage(), "Tab_Vyber");
    EXPECT_TRUE(r.t.ui->isEnabled("B_zpet"));
    EXPECT_EQ(r.t.ui->cursor, Ui::Cursor::Default);
}

TEST(ReinstallRun, ConnectedUsersOpenTheUsersPageInteractively) {
    RunServer r;
    r.t.ui->setSelected("dxListBox", 1, true);
    r.t.server.onQuery("exec sp_who2", test::rows({"SPID", "HostName", "Login", "ProgramName", "dbname"},
                                                  {{"61   ", "PC07", "jan", "ZEMO", "DB2"}}));
    r.run().B_UpravaClick();
    EXPECT_EQ(r.t.ui->currentPage(), "Tab_Uzivatele");
    EXPECT_EQ(r.t.ui->boundAction("B_UzivPokracovat"), "Act_Pokracovat");
    EXPECT_EQ(r.t.server.countContaining("kill"), 0);
    EXPECT_FALSE(r.t.logHas("Začátek instalace databáze"));
}

TEST(ReinstallRun, NoSelectionIsReportedInteractively) {
    RunServer r;
    r.run().B_UpravaClick();
    ASSERT_FALSE(r.t.ui->messages.empty());
    EXPECT_EQ(r.t.ui->messages.back().text, "Není vybraná žádná databáze ");
    EXPECT_TRUE(r.t.logHas("Chyba Není vybraná žádná databáze"));
    EXPECT_EQ(r.t.ui->valueHistory["Prg"], (std::vector<int>{3}));
    EXPECT_EQ(r.t.ui->text("L_Hlaseni"), " Příprava reinstalační databáze ");
}

}  // namespace
}  // namespace vz
