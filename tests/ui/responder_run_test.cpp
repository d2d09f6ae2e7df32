#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QTimer>
#include <chrono>
#include <memory>

#include "db/odbc_connection.h"
#include "fakes/tds_responder.h"
#include "program_fixture.h"

namespace vz {
namespace {

using namespace std::chrono_literals;

using test::Program;

// "Jen tabulky" through ODBC against the loopback responder, which holds the operation's first
// statement for 2 s: meanwhile an event posted to the window's thread
// runs at once, and the operation then ends as it does unheld.
TEST(EngineThreadRun, WindowAliveWhileTheResponderHoldsAStatement) {
    constexpr char kHeld[] = "select Name,xtype from sysobjects where (XTYPE = 'U')";
    test::TdsResponder responder;
    responder.on(kHeld, {}, 2s);
    // What the server answers the rest: a SET has no rows; MAX over a version table without
    // the template's row is NULL, so the template's version is recorded.
    responder.on("SET ARITHABORT ON", {});
    responder.on("select max(verze) from T09Verze where poradi =4", {test::TdsResponder::Rows{{{"", "int"}}, {{db::Value()}}}});
    // No constraint is switched off or untrusted: nothing to check again.
    responder.on("FROM sys.foreign_keys WHERE (is_disabled = 1",
                 {test::TdsResponder::Rows{{{"TABULKA", "nvarchar(300)"}, {"CONSTRAINTNAZEV", "nvarchar(300)"},
                                            {"TABULKANAZEV", "nvarchar(128)"}, {"NAZEV", "nvarchar(128)"}},
                                           {}}});
    // The template version written: the old row deleted (none), the new one inserted.
    responder.on("insert into t09verze(verze, datum,poradi)", {test::TdsResponder::RowCount{0}, test::TdsResponder::RowCount{1}});
    Settings settings;
    Program p(std::make_unique<db::OdbcConnectionFactory>([&settings] { return odbcOptionsOf(settings); }));
    p.installer.log.sendErrorsToLogOnly(true);
    p.installer.state.FServer = "127.0.0.1," + std::to_string(responder.port());
    p.installer.credentials.setJmeno("sa");
    p.installer.credentials.setPassword("heslo");
    p.window.setItems("dxListBox", {"FIRMA"});
    p.window.setSelected("dxListBox", 0, true);
    p.window.show();
    const auto heldBatches = [&] {
        int n = 0;
        for (const auto& event : responder.events("batch")) n += event.fields.at("sql").find(kHeld) != std::string::npos;
        return n;
    };

    QElapsedTimer clock;
    qint64 postedAt = -1, ranAt = -1;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (postedAt >= 0 || heldBatches() == 0 || !p.operations.running()) return;
        postedAt = clock.elapsed();
        QMetaObject::invokeMethod(&p.window, [&] { ranAt = clock.elapsed(); }, Qt::QueuedConnection);
    });
    clock.start();
    watch.start(50);
    p.window.findChild<QAbstractButton*>("B_JenTabulky")->click();
    p.operations.waitUntilIdle();
    const qint64 total = clock.elapsed();

    ASSERT_GE(postedAt, 0);
    ASSERT_GE(ranAt, 0);
    EXPECT_LT(ranAt - postedAt, 200) << "posted at " << postedAt << " ms";
    EXPECT_LT(postedAt + 1000, total) << "the statement was no longer held";
    EXPECT_EQ(heldBatches(), 1);   // constraints off
    int switchedOn = 0;
    for (const auto& event : responder.events("batch"))
        switchedOn += event.fields.at("sql").find("WHERE (is_disabled = 1 OR is_not_trusted = 1") != std::string::npos;
    EXPECT_EQ(switchedOn, 1);
    int versionQueries = 0;
    for (const auto& event : responder.events("batch"))
        versionQueries += event.fields.at("sql").find("select max(verze) from T09Verze where poradi =4") != std::string::npos;
    EXPECT_EQ(versionQueries, 1);
    EXPECT_EQ(p.installer.state.configuredDatabase, "FIRMA");
}

}  // namespace
}  // namespace vz
