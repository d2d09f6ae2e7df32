#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <algorithm>

#include "fakes/reinstall_scenario.h"
#include "ui/program_fixture.h"

namespace vz {
namespace {

constexpr char kConsent[] = "Bude se instalovat služba pro ZEMO";

// "Instalace služby" over three databases, the middle one's service running on another
// computer: the button follows the database shown, so the third one's is usable again where a
// service can be installed at all; removal only on the service's own computer.
TEST(ServiceButton, FollowsTheDatabaseShown) {
    const struct {
        bool windows;
        bool enabled[3];
    } cases[] = {{true, {true, false, true}}, {false, {false, false, false}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.windows ? "Windows" : "elsewhere");
        test::Program p;
        p.os.windowsPrograms = c.windows;
        p.installer.log.sendErrorsToLogOnly(true);   // the level queries answer nothing; their reports go to the log
        RunState& s = p.installer.state;
        s.FVerze = 15;
        test::connectMaster(p.installer);
        p.window.setText("L_NazevPocitace", "TENTO");
        DBZemo elsewhere{"DRUHA"};
        elsewhere.JeInstalSluzba = true;
        elsewhere.HostnameSluzba = "JINY";
        s.FSeznamDBZemo = {DBZemo{"PRVNI"}, elsewhere, DBZemo{"TRETI"}};
        p.window.setItems("dxListBox", {"PRVNI", "DRUHA", "TRETI"});
        p.window.showPage("Tab_Vyber");
        p.window.show();
        auto* list = p.window.findChild<QListWidget*>("dxListBox");
        auto* button = p.window.findChild<QAbstractButton*>("B_InstalSluzby");

        const char* captions[] = {"Instalace služby", "Odinstalovat službu", "Instalace služby"};
        for (int i = 0; i < 3; ++i) {
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(i)).center());
            EXPECT_EQ(p.window.text("L_NazevDatabaze"), list->item(i)->text().toStdString());
            EXPECT_EQ(p.window.text("B_InstalSluzby"), captions[i]) << i;
            EXPECT_EQ(button->isEnabled(), c.enabled[i]) << i;
        }
    }
}

// An interactive run of a database whose service is to be installed asks for consent to the
// elevation its installer may need only where the installer runs; elsewhere the run goes on
// without the question (a "Ne" there would stop it for nothing) and ends as usual.
TEST(ServiceConsent, AskedOnlyWhereTheServiceIsInstalledHere) {
    for (const bool windows : {true, false}) {
        SCOPED_TRACE(windows ? "Windows" : "elsewhere");
        test::Program p;
        p.os.windowsPrograms = windows;
        p.writeIni("[SQL]\nSERVER=SRV\nBEZRESTORE=1\n");
        p.installer.state.FBackupINI = false;
        test::scriptUnattendedRun(p.server);
        test::connectMaster(p.installer);
        // Every question is answered Yes but the consent, which is refused.
        std::vector<QString> asked;
        QTimer boxes;
        QObject::connect(&boxes, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (auto* viewer = qobject_cast<QDialog*>(QApplication::activeModalWidget()); viewer && !box) {
                viewer->reject();   // the log, shown after a run with errors
                return;
            }
            if (!box) return;
            if (QAbstractButton* yes = box->button(QMessageBox::Yes)) {
                asked.push_back(box->text());
                (box->text().contains(QString::fromUtf8(kConsent)) ? box->button(QMessageBox::No) : yes)->click();
            } else {
                box->button(QMessageBox::Ok)->click();
            }
        });
        boxes.start(20);
        p.window.show();

        p.window.findChild<QAbstractButton*>("B_Instal")->click();
        p.operations.waitUntilIdle();
        ASSERT_EQ(p.window.items("dxListBox"), std::vector<std::string>{"FIRMA"});
        ASSERT_TRUE(p.installer.databases.NajdiDB("FIRMA").InstalSluzba);
        p.window.setSelected("dxListBox", 0, true);
        p.window.findChild<QAbstractButton*>("B_Uprava")->click();
        p.operations.waitUntilIdle();

        const bool consentAsked = std::any_of(asked.begin(), asked.end(), [](const QString& text) {
            return text.contains(QString::fromUtf8(kConsent));
        });
        EXPECT_EQ(consentAsked, windows);
        EXPECT_EQ(p.log().find("Konec instalace") != std::string::npos, !windows);
    }
}

}  // namespace
}  // namespace vz
