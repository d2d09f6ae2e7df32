#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <future>

#include "ui/program_fixture.h"

namespace vz {
namespace {

using namespace std::chrono_literals;

// The first batch containing `fragment` waits on the server until `release` is called; the
// window's thread runs its events meanwhile.
class HeldStatement {
public:
    HeldStatement(test::FakeServer& server, const std::string& fragment) {
        server.on([this, fragment](const test::FakeServer::Batch& batch) -> std::optional<test::FakeServer::Response> {
            if (batch.sql.find(fragment) == std::string::npos) return std::nullopt;
            held_ = true;
            released_.wait_for(10s);
            return std::nullopt;
        }, 1);
    }
    // Keeps the window's events flowing until the statement is held.
    bool waitUntilHeld() {
        QElapsedTimer waited;
        waited.start();
        while (!held_ && waited.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return held_;
    }
    void release() { release_.set_value(); }

private:
    std::atomic<bool> held_{false};
    std::promise<void> release_;
    std::shared_future<void> released_ = release_.get_future().share();
};

// The side panel and the lists, clicked by the operator while "Jen tabulky" is held on the
// server: the controls are disabled, so what they show stays what the record holds; once the
// operation has ended they are usable again and an edit lands in the record.
TEST(HeldOperation, TheSidePanelCannotBeChangedWhileAnOperationRuns) {
    test::Program p;
    p.installer.log.sendErrorsToLogOnly(true);
    RunState& s = p.installer.state;
    s.FVerze = 15;
    s.ADC_master->setConnectionString("Provider=SQLOLEDB.1;Initial Catalog=master;Data Source=SRV");
    s.ADC_master->open();
    DBZemo firma{"FIRMA"};
    firma.InstalSluzba = true;
    firma.CestaSluzba = (p.dir / "sluzba").string() + "/";
    s.FSeznamDBZemo = {firma, DBZemo{"DRUHA"}};
    p.window.setItems("dxListBox", {"FIRMA", "DRUHA"});
    p.window.setItems("dx_seznam", {"FIRMA"});
    p.window.showPage("Tab_Vyber");
    p.window.show();
    auto* list = p.window.findChild<QListWidget*>("dxListBox");
    auto* backup = p.window.findChild<QCheckBox*>("Ch_backup");
    auto* service = p.window.findChild<QCheckBox*>("Ch_InstalSluzba");
    auto* folder = p.window.findChild<QLineEdit*>("E_CestaSluzba");
    ASSERT_TRUE(list && backup && service && folder);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    list->item(0)->setSelected(true);
    ASSERT_EQ(p.window.text("L_NazevDatabaze"), "FIRMA");
    ASSERT_FALSE(backup->isChecked());

    HeldStatement held(p.server, "");
    p.window.findChild<QAbstractButton*>("B_JenTabulky")->click();
    ASSERT_TRUE(held.waitUntilHeld());
    for (const char* name : {"Ch_backup", "Ch_InstalSluzba", "E_CestaSluzba", "dxListBox", "dx_seznam", "B_JenTabulky"})
        EXPECT_FALSE(p.window.findChild<QWidget*>(name)->isEnabled()) << name;
    QTest::mouseClick(backup, Qt::LeftButton);
    QTest::mouseClick(service, Qt::LeftButton);
    QTest::keyClicks(folder, "X");
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    EXPECT_FALSE(backup->isChecked());
    EXPECT_TRUE(service->isChecked());
    EXPECT_EQ(p.window.text("L_NazevDatabaze"), "FIRMA");
    held.release();
    p.operations.waitUntilIdle();

    EXPECT_EQ(s.FSeznamDBZemo[0], firma);
    for (const char* name : {"Ch_backup", "Ch_InstalSluzba", "E_CestaSluzba", "dxListBox", "dx_seznam", "B_JenTabulky"})
        EXPECT_TRUE(p.window.findChild<QWidget*>(name)->isEnabled()) << name;
    QTest::mouseClick(backup, Qt::LeftButton);
    EXPECT_TRUE(s.FSeznamDBZemo[0].Archivace);
}

// The operator switches the error mode on the run page while the run lock is checked: the
// check shows its own messages whatever the mode, but the mode chosen is the one kept.
TEST(HeldOperation, TheErrorModeChosenDuringTheLockCheckIsKept) {
    test::Program p;
    RunState& s = p.installer.state;
    s.ADC_master->setConnectionString("Provider=SQLOLEDB.1;Initial Catalog=master;Data Source=SRV");
    s.ADC_master->open();
    p.server.onQuery("SERVERPROPERTY ('productversion')", test::rows({"VERSION"}, {{"15.0.2000.5"}}));
    p.window.showPage("Tab_Krok1");
    p.window.show();
    std::vector<QString> shown;
    QTimer boxes;
    QObject::connect(&boxes, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown.push_back(box->text());
            box->button(QMessageBox::Ok)->click();
        }
    });
    boxes.start(20);

    HeldStatement held(p.server, "SELECT OBJECT_ID('TEMPDB..##ZEMOREINSTALACE')");
    p.window.findChild<QAbstractButton*>("B_Instal")->click();
    ASSERT_TRUE(held.waitUntilHeld());
    ASSERT_TRUE(p.installer.log.errorsGoToLogOnly());   // the listing switched to the log alone
    QRadioButton* stopAndShow = nullptr;
    for (auto* b : p.window.findChild<QWidget*>("RG_Hlaseni")->findChildren<QRadioButton*>())
        if (b->text().startsWith(QString::fromUtf8("Zastavit"))) stopAndShow = b;
    ASSERT_NE(stopAndShow, nullptr);
    QTest::mouseClick(stopAndShow, Qt::LeftButton);
    held.release();
    p.operations.waitUntilIdle();

    for (const auto& text : shown) ADD_FAILURE() << "unexpected box: " << text.toStdString();
    EXPECT_EQ(p.window.currentPage(), "Tab_Vyber");
    EXPECT_EQ(p.window.value("RG_Hlaseni"), 0);
    EXPECT_FALSE(p.installer.log.errorsGoToLogOnly());
}

}  // namespace
}  // namespace vz
