#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "ui/program_fixture.h"

namespace vz {
namespace {

// The "/ZEMOSTART" start page connects by itself. When the server does not answer, the page
// says so and "Spustit reinstalaci" cannot be pressed (it would only meet the closed
// connection); when it answers, the run can be started.
TEST(ZemoStartPage, AServerThatDoesNotAnswerLeavesTheRunUnstartable) {
    for (const bool answers : {false, true}) {
        SCOPED_TRACE(answers ? "answers" : "does not answer");
        test::Program p;
        p.writeIni("[SQL]\nSERVER=SRV\nRei_DATABAZE=FIRMA\n[AUTOSTART]\nUSER=sa\n");
        if (!answers) p.server.refuseLogin("Data Source=SRV", 17, "SQL Server does not exist or access denied.");
        std::vector<QString> shown;
        QTimer boxes;
        QObject::connect(&boxes, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                shown.push_back(box->text());
                box->button(box->button(QMessageBox::Ok) ? QMessageBox::Ok : QMessageBox::No)->click();
            }
        });
        boxes.start(20);

        p.installer.startup.initialize({"/ZEMOSTART", "heslo"}, "DATECOMPILE:202412130900");
        p.window.show();
        ASSERT_EQ(p.window.currentPage(), "Tab_UvodzZemo");
        auto* start = p.window.findChild<QAbstractButton*>("cxButton1");
        EXPECT_EQ(start->isEnabled(), answers);
        EXPECT_EQ(p.window.text("Lx_Pripojeni"),
                  answers ? "" : "Připojení k databázi FIRMA na serveru SRV se nezdařilo, reinstalaci nelze spustit.");
        if (answers) continue;
        // The offscreen screen is one nobody sees: the box is logged and answered at once. On a
        // desktop (the Windows build's tests) the operator answers it.
        const bool seen = p.window.seenOnScreen();
        EXPECT_EQ(shown.size(), seen ? 1u : 0u);
        const std::string log = p.log();
        EXPECT_NE(log.find("SQL Server does not exist"), std::string::npos) << log;
        if (!seen) EXPECT_NE(log.find("Obrazovku nikdo nevidí: zpráva se zavřela hned"), std::string::npos) << log;

        QTest::mouseClick(start, Qt::LeftButton);
        p.operations.waitUntilIdle();
        EXPECT_EQ(shown.size(), seen ? 1u : 0u);   // nothing started, no version message
        EXPECT_EQ(p.log().find("Verze MSSQL je 0"), std::string::npos);
    }
}

}  // namespace
}  // namespace vz
