#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "fakes/reinstall_scenario.h"
#include "fakes/test_app.h"
#include "program_fixture.h"
#include "ui/database_dialog.h"
#include "ui/log_viewer.h"
#include "ui/srv_password_dialog.h"

// The operator's road by keyboard alone: every key goes to the control that has the focus, as
// on a real keyboard, and the steps wait for the window as the operator would.
namespace vz {
namespace {

using test::Program;

std::string focusName() {
    QWidget* w = QApplication::focusWidget();
    return w ? w->objectName().toStdString() : "(none)";
}

void type(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* w = QApplication::focusWidget();
    ASSERT_NE(w, nullptr) << "no control has the focus";
    QTest::keyClick(w, static_cast<Qt::Key>(key), modifiers);
}

// Tab until the control has the focus; false when a round through the window never reaches it.
bool tabTo(const char* name, int most = 40) {
    for (int i = 0; i < most && focusName() != name; ++i) {
        QWidget* w = QApplication::focusWidget();
        if (!w) return false;
        QTest::keyClick(w, Qt::Key_Tab);
    }
    return focusName() == name;
}

// What the operator does with each window that opens over the main window: types the password
// into the login dialog and logs in with Alt+P; answers every message with Enter (its default
// button, "Yes" for the confirmation) and remembers its text; closes the log viewer with Esc.
class Operator : public QObject {
public:
    explicit Operator(QObject* owner) : QObject(owner) {
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this] { act(); });
        timer->start(20);
    }
    QStringList messages;
    int logins = 0;
    int logViews = 0;

private:
    void act() {
        QWidget* modal = QApplication::activeModalWidget();
        // A button's letter presses it a moment later: the window is still open meanwhile.
        if (!modal || modal == handled_) return;
        handled_ = modal;
        modal->activateWindow();
        QApplication::processEvents();
        if (qobject_cast<ui::SrvPasswordDialog*>(modal)) {
            ++logins;
            QTest::keyClicks(QApplication::focusWidget(), "Tajne-heslo1");
            type(Qt::Key_P, Qt::AltModifier);
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            messages << box->text();
            type(Qt::Key_Return);
        } else if (qobject_cast<ui::LogViewer*>(modal)) {
            ++logViews;
            type(Qt::Key_Escape);
        }
    }
    QPointer<QWidget> handled_;
};

// The operation has ended on that page, and the main window is active again, as the desktop
// makes it when a dialog over it closes.
bool idleOn(Program& p, const char* page) {
    return QTest::qWaitFor(
        [&] {
            if (!QApplication::activeWindow()) p.window.activateWindow();
            return !p.operations.running() && p.window.currentPage() == page && QApplication::activeWindow() == &p.window;
        },
        15000);
}

TEST(Keyboard, InteractiveReinstallationByKeysAlone) {
    Program p;
    p.writeIni("[SQL]\nSERVER=SRV\nbackup=0\nBEZRESTORE=1\n");
    p.dir.write("verze.txt", "v:2.1 ; 202405091001\r\n");
    // Two application databases: FIRMA (level 140) and DEMO (level 110); a user works in FIRMA.
    p.server.onQuery("select name from sys.databases order by name", test::rows({"name"}, {{"master"}, {"FIRMA"}, {"ZDATA_INSTALC"}, {"DEMO"}}));
    for (const char* marker : {"[DEMO]..C0000", "[DEMO]..T20KFH"})
        p.server.onQuery(std::string("select object_ID(N'") + marker + "')", test::rows({"id"}, {{9}}));
    p.server.onQuery("where name=N'DEMO'", test::rows({"compatibility_level"}, {{110}}));
    p.server.onQuery("exec sp_who2", test::rows({"SPID", "Status", "Login", "HostName", "dbname", "ProgramName"},
                                                {{"61  ", "sleeping", "novakova", "UCTARNA1", "FIRMA", "ZEMO"}}));
    test::scriptUnattendedRun(p.server);
    Operator op(&p.window);

    p.installer.startup.initialize({}, "DATECOMPILE:202405091001");
    p.window.show();
    p.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&p.window));
    ASSERT_EQ(p.window.currentPage(), "Tab_Uvod");

    // Start page: Enter on the tile "Reinstalace"; the login dialog is answered by the operator.
    ASSERT_TRUE(tabTo("B_Instal")) << focusName();
    type(Qt::Key_Return);
    ASSERT_TRUE(idleOn(p, "Tab_Vyber")) << p.window.currentPage();
    EXPECT_EQ(op.logins, 1);
    ASSERT_EQ(p.window.items("dxListBox"), (std::vector<std::string>{"FIRMA", "DEMO"}));

    // Choice page: the arrows move the current database and fill the side panel as a click does.
    ASSERT_TRUE(tabTo("dxListBox")) << focusName();
    type(Qt::Key_Home);
    type(Qt::Key_Down);
    EXPECT_EQ(p.window.text("L_NazevDatabaze"), "DEMO");
    EXPECT_EQ(p.window.text("L_level"), "110");
    EXPECT_TRUE(p.window.isVisible("B_ZmenaLevel"));
    type(Qt::Key_Up);
    EXPECT_EQ(p.window.text("L_NazevDatabaze"), "FIRMA");
    EXPECT_EQ(p.window.text("L_level"), "140");
    EXPECT_FALSE(p.window.isVisible("B_ZmenaLevel"));
    EXPECT_EQ(p.window.selectedIndexes("dxListBox"), (std::vector<int>{0}));

    // "Spustit reinstalaci" by its letter; the confirmation is answered with Enter.
    type(Qt::Key_S, Qt::AltModifier);
    ASSERT_TRUE(idleOn(p, "Tab_Uzivatele")) << p.window.currentPage();
    ASSERT_FALSE(op.messages.empty());
    EXPECT_TRUE(op.messages[0].startsWith(QString::fromUtf8("Opravdu spustit reinstalaci"))) << op.messages[0].toStdString();
    EXPECT_EQ(p.window.findChild<QTableWidget*>("DBG_WHO2")->rowCount(), 1);

    // Users page: Tab, Shift+Tab and Ctrl+Tab leave the grid; "Pokračovat" by its letter.
    ASSERT_TRUE(tabTo("DBG_WHO2")) << focusName();
    type(Qt::Key_Tab);
    EXPECT_EQ(focusName(), "BitBtn2");
    type(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focusName(), "DBG_WHO2");
    type(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(focusName(), "BitBtn2");
    type(Qt::Key_P, Qt::AltModifier);
    ASSERT_TRUE(idleOn(p, "Tab_Krok1")) << p.window.currentPage();

    // The run went through and ended as an interactive run ends.
    EXPECT_TRUE(op.messages.contains("Konec reinstalace")) << op.messages.join(" | ").toStdString();
    EXPECT_TRUE(p.window.isVisible("LL_Log"));
    EXPECT_EQ(p.window.value("Prg"), 100);
    for (const char* script : {"po 21\r\n", "konec 31\r\n"}) EXPECT_EQ(p.server.countContaining(script), 1) << script;

    // The log by its letter, closed with Esc.
    type(Qt::Key_L, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return op.logViews == 1 && !QApplication::activeModalWidget(); }));
    p.window.closeMainWindow();
}

// Shown and active for the keyboard: the widgets take it as the active window and give it its
// focus. (Qt 5 on Windows may still count the platform window of a dialog shown before as the
// active one when it shows again, a moment before the widgets are told of its activation.)
void showActive(QWidget& w) {
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &w; }));
}

TEST(Keyboard, DialogsAreCompletedByKeys) {
    {   // The database name: typed, Enter accepts; Alt+U and Esc cancel.
        ui::DatabaseDialog dialog;
        showActive(dialog);
        EXPECT_EQ(focusName(), "E_databaze");
        QTest::keyClicks(QApplication::focusWidget(), "zData_Nova");
        type(Qt::Key_Return);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.databaseName(), "zData_Nova");
        for (const auto& [key, modifiers] : {std::pair{Qt::Key_U, Qt::AltModifier}, std::pair{Qt::Key_Escape, Qt::NoModifier}}) {
            showActive(dialog);
            EXPECT_EQ(focusName(), "E_databaze") << key;
            type(key, modifiers);
            EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); })) << key;
            EXPECT_EQ(dialog.result(), QDialog::Rejected) << key;
        }
    }
    {   // The log viewer: Tab leaves the log for "Zavřít", Enter closes.
        ui::LogViewer viewer("radek 1\nradek 2\n");
        showActive(viewer);
        EXPECT_EQ(focusName(), "Memo1");
        type(Qt::Key_Tab);
        EXPECT_EQ(focusName(), "B_Zavrit");
        type(Qt::Key_Return);
        EXPECT_FALSE(viewer.isVisible());
    }
    {   // The login dialog: the captions' letters reach their fields.
        test::TestApp t(false);
        ui::SrvPasswordDialog dialog(t.commands().loginDialog());
        showActive(dialog);
        for (const auto& [letter, field] : {std::pair{Qt::Key_S, "E_Server"}, std::pair{Qt::Key_J, "E_Jmeno"},
                                            std::pair{Qt::Key_H, "ED_Password"}}) {
            type(letter, Qt::AltModifier);
            EXPECT_EQ(focusName(), field);
        }
        type(Qt::Key_N, Qt::AltModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.findChild<QCheckBox*>("Ch_Autentifikace")->isChecked(); }));
        EXPECT_FALSE(dialog.findChild<QLineEdit*>("E_Jmeno")->isEnabled());
        dialog.close();
    }
}

}  // namespace
}  // namespace vz
