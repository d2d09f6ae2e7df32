/*
 * Exercises the login dialog's logic and its Qt window against the fake server of `test::TestApp`.
 * The `Login` fixture writes an ini, fills the dialog's defaults from it and drives `logIn` with a
 * given server and password. The `LoginWindow` fixture builds the real widget and finds its
 * controls by object name. The tests cover refused logins (shown text, masked password in the log,
 * server written back), the server version limit, Windows authentication, the unattended login
 * with its exit code, the administrator code, and focus and keyboard rules.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QKeyEvent>

#include "fakes/test_app.h"
#include "session/login_dialog.h"
#include "support/ini.h"
#include "ui/srv_password_dialog.h"

namespace vz {
namespace {

// The ini is written in the constructor body, after `dialog` was already made by member
// initialisation, and only then does `fillDefaults` read it, so the server default comes out as
// "OLD".
struct Login {
    test::TestApp t{false};
    LoginDialog dialog = t.commands().loginDialog();

    Login() {
        t.writeIni("[SQL]\nSERVER=OLD\n");
        dialog.fillDefaults();
    }
    // Only server and password are set here; the name and the authentication flag stay as
    // `fillDefaults` or the test left them.
    bool attempt(const std::string& server, const std::string& password) {
        dialog.fields.server = server;
        dialog.fields.password = password;
        return dialog.logIn();
    }
};

TEST(LoginDialog, StartsWithSaAndTheConfiguredServer) {
    Login l;
    EXPECT_EQ(l.dialog.fields.jmeno, "sa");
    EXPECT_EQ(l.dialog.fields.server, "OLD");
    EXPECT_FALSE(l.dialog.FPrihlaseni);
}

TEST(LoginDialog, RefusedLoginExplainsItselfLogsMaskedAndStaysOpen) {
    struct Case {
        long number;
        std::string message;
    };
    // 18456 and 4060 map to fixed texts; 53 and 0 show a common first line and, after CRLF, a text
    // followed by "/" and the number, as listed.
    const Case cases[] = {
        {18456, "Špatné jméno nebo heslo"},
        {4060, "Nelze otevřít databázi \"master\""},
        {53, "Pokus připojit databázi byl neúspěšný\r\nServer nenalezen/53"},
        {0, "Pokus připojit databázi byl neúspěšný\r\n/0"},
    };
    for (const auto& c : cases) {
        Login l;
        // Only number 53 gets the reason "Server nenalezen", so the log line checked below tells
        // it apart from the other cases, which log "Odmítnuto/<number>".
        l.t.server.refuseLogin("Password=zl", c.number, c.number == 53 ? "Server nenalezen" : "Odmítnuto");
        // The spaces around the server name check that it is trimmed before being saved to the
        // ini.
        EXPECT_FALSE(l.attempt("  SRV1 ", "zl")) << c.number;
        ASSERT_EQ(l.t.ui->messages.size(), 1u);
        EXPECT_EQ(l.t.ui->messages[0].text, c.message);
        EXPECT_FALSE(l.dialog.FPrihlaseni);
        // The server is written back on every attempt, trimmed.
        EXPECT_EQ(_ReadIni("SQL", "SERVER", l.t.settings.file), "SRV1");
        // `rfind(..., 0) == 0` is a prefix test, so this finds the first log line starting with
        // "ConnectionString="; the password there must be five asterisks, the real "zl;" must not
        // occur, and the next line must hold the reason and number.
        const auto lines = l.t.logLines();
        const auto at = std::find_if(lines.begin(), lines.end(),
                                     [](const std::string& x) { return x.rfind("ConnectionString=", 0) == 0; });
        ASSERT_NE(at, lines.end()) << c.number;
        EXPECT_NE(at->find("Password=*****;"), std::string::npos) << *at;
        EXPECT_EQ(at->find("zl;"), std::string::npos) << *at;
        ASSERT_NE(at + 1, lines.end());
        EXPECT_EQ(*(at + 1), (c.number == 53 ? "Server nenalezen/53" : "Odmítnuto/" + std::to_string(c.number)));
        // `close()` returns false after a refused login, so the dialog stays open.
        EXPECT_FALSE(l.dialog.close());
    }
}

// The cases put the limit between 10.50 and 11.00: older versions are refused, the master
// connection is left closed and `close()` returns false; accepted ones keep it open.
TEST(LoginDialog, ServersOlderThanVersion11AreRefusedAndDisconnected) {
    for (const auto& [version, accepted] : std::vector<std::pair<std::string, bool>>{
             {"10.50.1600", false}, {"09.00.3042", false}, {"11.00.2100", true}, {"15.00.2000", true}}) {
        Login l;
        l.t.server.properties["DBMS Version"] = version;
        EXPECT_EQ(l.attempt("SRV", "ok"), accepted) << version;
        EXPECT_EQ(l.t.app->state.ADC_master->connected(), accepted) << version;
        EXPECT_EQ(l.dialog.close(), accepted) << version;
        if (!accepted) {
            ASSERT_EQ(l.t.ui->messages.size(), 1u);
            EXPECT_EQ(l.t.ui->messages[0].text, "Server na který se chcete přihlásit není podporován IS ZEMO");
        }
    }
}

// The name and password given are not used: the connection string carries SSPI and no "User ID=".
TEST(LoginDialog, WindowsAuthenticationIgnoresNameAndPassword) {
    Login l;
    l.dialog.fields.ntAuthentication = true;
    l.dialog.fields.jmeno = "nekdo";
    EXPECT_TRUE(l.attempt("SRV", "x"));
    const std::string cs = l.t.app->state.ADC_master->connectionString();
    EXPECT_NE(cs.find("Integrated Security=SSPI;"), std::string::npos);
    EXPECT_EQ(cs.find("User ID="), std::string::npos);
}

// In an unattended run mode `credentials.prihlaseni` logs in without the dialog; a refusal shows
// one message naming server and error number, logs the connection string and "reason/number" but
// never the password, and sets `ExitLoginRefused`.
TEST(LoginDialog, SilentLoginFailureLogsItsCauseAndMarksTheExit) {
    test::TestApp t(false);
    t.server.refuseLogin("master", 18456, "Login failed");
    t.app->state.mode = CurrentRunMode(RunMode::autoStart);
    t.app->state.FServer = "SRV";
    t.app->credentials.setPassword("Heslo123");
    EXPECT_FALSE(t.app->credentials.prihlaseni());
    ASSERT_EQ(t.ui->messages.size(), 1u);
    EXPECT_EQ(t.ui->messages[0].text,
              "Server SRV odmítl přihlašovací jméno nebo heslo (chyba 18456). Zkontrolujte jméno a heslo přihlášení "
              "bez obsluhy (vurazavur.ini, příkazový řádek, proměnná VURAZAVUR_HESLO).");
    EXPECT_TRUE(t.logHas("ConnectionString="));
    EXPECT_TRUE(t.logHas("Login failed/18456"));
    EXPECT_FALSE(t.logHas("Heslo123"));
    EXPECT_EQ(t.app->state.exitCode, ExitLoginRefused);

    // Without a server there is nothing to log in to, and the message says so.
    test::TestApp u(false);
    // `u` has no `FServer` and no ini written, so the missing-server message is shown instead of a
    // connection attempt.
    u.app->state.mode = CurrentRunMode(RunMode::sluzbaStart);
    EXPECT_FALSE(u.app->credentials.prihlaseni());
    ASSERT_EQ(u.ui->messages.size(), 1u);
    EXPECT_EQ(u.ui->messages[0].text, "V souboru vurazavur.ini chybí název SQL serveru (klíč SERVER v sekci SQL)");
    EXPECT_EQ(u.app->state.exitCode, ExitLoginRefused);
}

// The version limit also holds for the unattended login: the connection is closed afterwards and
// the exit code is set.
TEST(LoginDialog, SilentLoginRefusesAnOldServer) {
    test::TestApp t(false);
    t.server.properties["DBMS Version"] = "10.50.1600";
    t.app->state.mode = CurrentRunMode(RunMode::sluzbaStart);
    t.app->state.FServer = "SRV";
    t.app->credentials.prihlaseni();
    EXPECT_FALSE(t.app->state.ADC_master->connected());
    EXPECT_EQ(t.app->state.exitCode, ExitLoginRefused);
}

// Before the ini has `KODSPRAVCE` no message appears; after it is written the same dialog shows
// the message on `close()`, so the code is read from the configuration at close time, and "abc12"
// matching "ABC12" shows the comparison ignores case.
TEST(LoginDialog, AdministratorCodeComesFromTheConfiguration) {
    Login l;
    l.dialog.fields.password = "abc12";
    l.dialog.close();
    EXPECT_TRUE(l.t.ui->messages.empty());
    l.t.writeIni("[SQL]\nKODSPRAVCE=ABC12\n");
    l.dialog.close();
    ASSERT_EQ(l.t.ui->messages.size(), 1u);
    EXPECT_EQ(l.t.ui->messages[0].text, "Správné heslo správce");
}

// ---- the window of the dialog

void pressKey(QWidget* w, int key) {
    // `sendEvent` delivers synchronously, so the widget has handled both press and release before
    // this returns.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

struct LoginWindow {
    test::TestApp t{false};
    bool configured;   // the configuration the dialog starts from, written before it is made
    ui::SrvPasswordDialog dialog{t.commands().loginDialog()};
    QLineEdit* server = dialog.findChild<QLineEdit*>("E_Server");
    QLineEdit* jmeno = dialog.findChild<QLineEdit*>("E_Jmeno");
    QLineEdit* password = dialog.findChild<QLineEdit*>("ED_Password");
    QCheckBox* nt = dialog.findChild<QCheckBox*>("Ch_Autentifikace");
    QPushButton* ok = dialog.findChild<QPushButton*>("B_OK");

    // `configured` is declared before `dialog`, so this comma expression writes the ini before the
    // dialog is constructed from it.
    explicit LoginWindow(const std::string& ini = "[SQL]\nSERVER=SRV\n") : configured((t.writeIni(ini), true)) {
        // Showing, activating and processing events lets the initial focus settle before the tests
        // check `hasFocus`.
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        QApplication::processEvents();
    }
};

// Return and Enter move the focus forward like Tab (server, checkbox, name); Return on the OK
// button opens no connection and leaves the dialog visible.
TEST(LoginWindow, EnterMovesTheFocusLikeTabAndNeverLogsIn) {
    LoginWindow w;
    ASSERT_TRUE(w.server && w.jmeno && w.password && w.nt && w.ok);
    EXPECT_EQ(w.dialog.windowTitle(), QString::fromUtf8("Heslo pro správce"));
    EXPECT_EQ(w.jmeno->text(), "sa");
    EXPECT_TRUE(w.password->hasFocus());

    w.server->setFocus();
    pressKey(w.server, Qt::Key_Return);
    EXPECT_TRUE(w.nt->hasFocus());
    pressKey(w.nt, Qt::Key_Enter);
    EXPECT_TRUE(w.jmeno->hasFocus());
    w.ok->setFocus();
    pressKey(w.ok, Qt::Key_Return);
    EXPECT_EQ(w.t.server.openedConnections(), 0);
    EXPECT_TRUE(w.dialog.isVisible());
}

// The cursor starts in the first field still to fill: the server while the configuration names
// none, the password otherwise.
TEST(LoginWindow, TheCursorStartsInTheServerWhileNoneIsNamed) {
    // An empty ini names no server, so focus starts in the server field.
    LoginWindow unnamed("");
    EXPECT_TRUE(unnamed.server->hasFocus());
    LoginWindow named;
    EXPECT_EQ(named.server->text(), "SRV");
    EXPECT_TRUE(named.password->hasFocus());
}

TEST(LoginWindow, EditBoxSelectsItsTextOnFocus) {
    LoginWindow w;
    w.server->setText("SERVER1");
    // Deselecting first proves the selection comes from gaining focus; `processEvents` lets that
    // handler run.
    w.server->deselect();
    w.server->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(w.server->selectedText(), "SERVER1");
}

// Checking greys the name and makes the password read-only; unchecking re-enables the name with
// "sa" still in it.
TEST(LoginWindow, WindowsAuthenticationGreysNameAndPassword) {
    LoginWindow w;
    w.nt->click();
    EXPECT_TRUE(w.nt->isChecked());
    EXPECT_FALSE(w.jmeno->isEnabled());
    EXPECT_TRUE(w.password->isReadOnly());
    w.nt->click();
    EXPECT_TRUE(w.jmeno->isEnabled());
    EXPECT_EQ(w.jmeno->text(), "sa");
}

// After a refused OK click the dialog stays up with one message and closing gives Rejected; a
// successful click hides it with Accepted and leaves the master connection open.
TEST(LoginWindow, ClosingAfterAFailureGivesAbortAndAfterSuccessOk) {
    {
        LoginWindow w;
        w.t.server.refuseLogin("Password=spatne", 18456, "Login failed");
        w.password->setText("spatne");
        w.ok->click();
        EXPECT_TRUE(w.dialog.isVisible());
        EXPECT_EQ(w.t.ui->messages.size(), 1u);
        w.dialog.close();
        EXPECT_EQ(w.dialog.result(), QDialog::Rejected);
    }
    {
        LoginWindow w;
        w.password->setText("dobre");
        w.ok->click();
        EXPECT_FALSE(w.dialog.isVisible());
        EXPECT_EQ(w.dialog.result(), QDialog::Accepted);
        EXPECT_TRUE(w.t.app->state.ADC_master->connected());
    }
}

}  // namespace
}  // namespace vz
