#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>
#include <set>

#include "fakes/test_app.h"
#include "ui/database_dialog.h"
#include "ui/debug_window.h"
#include "ui/log_viewer.h"
#include "ui/main_window.h"
#include "ui/srv_password_dialog.h"
#include "ui/widgets.h"

// What a screen reader announces and what a keyboard reaches, page by page and dialog by dialog.
namespace vz {
namespace {

const char* const kPages[] = {"Tab_Uvod", "Tab_Vyber", "Tab_Uzivatele", "Tab_Krok1", "Tab_UvodzZemo"};

QString accessibleName(QWidget* w) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    return a ? a->text(QAccessible::Name) : QString();
}

// The controls an operator works with: buttons, edit boxes, lists, grids, memos, progress bars.
// Scroll bars and headers inside a list or a grid are parts of it; the area that scrolls the
// whole window on a small screen is no control of its own.
bool isWindowScroll(const QWidget* w) { return w->objectName() == "WindowScroll"; }

std::vector<QWidget*> controls(QWidget* root) {
    std::vector<QWidget*> out;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        bool partOfView = isWindowScroll(w);
        for (QWidget* p = w->parentWidget(); p && p != root; p = p->parentWidget())
            partOfView = partOfView || (qobject_cast<QAbstractScrollArea*>(p) && !isWindowScroll(p));
        if (partOfView) continue;
        if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractScrollArea*>(w) ||
            qobject_cast<QProgressBar*>(w))
            out.push_back(w);
    }
    return out;
}

std::string where(QWidget* w) {
    std::string path;
    for (QWidget* p = w; p; p = p->parentWidget())
        if (!p->objectName().isEmpty()) path = p->objectName().toStdString() + (path.empty() ? "" : "/") + path;
    return path + " (" + w->metaObject()->className() + ")";
}

void expectAllNamed(QWidget* root) {
    for (QWidget* w : controls(root)) EXPECT_FALSE(accessibleName(w).trimmed().isEmpty()) << where(w);
}

// Every push button carries a shortcut letter, and no two buttons of one window part share one.
void expectDistinctLetters(QWidget* part) {
    std::set<QChar> letters;
    for (QPushButton* b : part->findChildren<QPushButton*>()) {
        const QChar letter = ui::mnemonicOf(b->text()).toLower();
        EXPECT_FALSE(letter.isNull()) << where(b);
        EXPECT_TRUE(letters.insert(letter).second) << where(b) << " repeats " << QString(letter).toStdString();
    }
}

QWidget* page(ui::MainWindow& window, const char* name) { return window.findChild<QWidget*>(name); }

// The main window as it looks in the middle of a session: every control shown and filled.
struct Session {
    ui::MainWindow window;
    Session() {
        for (const char* hidden : {"B_ZmenaLevel", "B_reinstalace", "LL_Log"}) window.setVisible(hidden, true);
        window.setItems("dxListBox", {"FIRMA", "DEMO"});
        window.setItems("dx_seznam", {"FIRMA"});
        window.setGridRows("DBG_WHO2", {"ProgramName", "HostName", "Login", "SPID"},
                           {{"ZEMO", "PC1", "u1", "61  "}, {"ZEMO", "PC2", "u2", "62  "}});
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
};

TEST(Accessibility, EveryControlOfEveryWindowHasAName) {
    Session s;
    s.window.createDownloadWindow([] {});
    expectAllNamed(&s.window);
    s.window.debugLine("Nelze zapisovat do souboru x");
    expectAllNamed(s.window.debugWindow());

    test::TestApp t(false);
    ui::SrvPasswordDialog login(t.commands().loginDialog());
    expectAllNamed(&login);
    // Each field is named by its own caption, not by the group around it.
    for (const auto& [field, name] : {std::pair{"E_Server", "Server"}, std::pair{"E_Jmeno", "Jméno správce (sa)"},
                                      std::pair{"ED_Password", "Heslo"}})
        EXPECT_EQ(accessibleName(login.findChild<QWidget*>(field)).toStdString(), name);
    ui::DatabaseDialog database;
    expectAllNamed(&database);
    EXPECT_EQ(accessibleName(database.findChild<QWidget*>("E_databaze")).toStdString(), "Název databáze");
    ui::LogViewer viewer("x");
    expectAllNamed(&viewer);

    // The progress bar tells its value.
    s.window.setValue("Prg", 42);
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(s.window.findChild<QWidget*>("Prg"));
    ASSERT_TRUE(bar && bar->valueInterface());
    EXPECT_EQ(bar->valueInterface()->currentValue().toInt(), 42);
    EXPECT_EQ(bar->role(), QAccessible::ProgressBar);
}

TEST(Accessibility, ShortcutLettersAreDistinctAndSurviveCaptionsSetByCore) {
    Session s;
    for (const char* name : kPages) expectDistinctLetters(page(s.window, name));
    s.window.bindAction("B_UzivPokracovat", "Act_ZpetStartzZemo");
    expectDistinctLetters(page(s.window, "Tab_Uzivatele"));
    s.window.createDownloadWindow([] {});
    expectDistinctLetters(s.window.findChild<QWidget*>("TFrm_http"));
    test::TestApp t(false);
    ui::SrvPasswordDialog login(t.commands().loginDialog());
    expectDistinctLetters(&login);
    ui::DatabaseDialog database;
    expectDistinctLetters(&database);

    // Core reads and writes captions without letters; the button keeps its own.
    struct Case {
        const char* control;
        const char* caption;
        const char* shown;
    };
    for (const Case& c : {Case{"B_InstalSluzby", "Odinstalovat službu", "Od&instalovat službu"},
                          Case{"B_InstalSluzby", "Instalace služby", "&Instalace služby"},
                          Case{"B_ZmenaLevel", "Změna na 120", "&Změna na 120"},
                          Case{"B_Konec", "Sklad & fakturace", "S&klad && fakturace"}}) {
        s.window.setText(c.control, c.caption);
        EXPECT_EQ(s.window.text(c.control), c.caption);
        EXPECT_EQ(s.window.findChild<QPushButton*>(c.control)->text().toStdString(), c.shown);
    }
}

// From any control of a page, Tab comes round to every control of the page: no control keeps
// the keyboard for itself (the grid of users had) and none is out of reach.
TEST(Accessibility, TabReachesEveryControlOfEveryPage) {
    Session s;
    for (const char* name : kPages) {
        s.window.showPage(name);
        QWidget* p = page(s.window, name);
        std::set<std::string> expected;
        QWidget* first = nullptr;
        for (QWidget* w : controls(p)) {
            if (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisible() || !w->isEnabled()) continue;
            // Of a group of radio buttons Tab visits the chosen one; the arrows move between them.
            if (qobject_cast<QRadioButton*>(w)) continue;
            expected.insert(w->objectName().toStdString());
            if (!first) first = w;
        }
        ASSERT_NE(first, nullptr) << name;
        first->setFocus(Qt::TabFocusReason);
        std::set<std::string> reached;
        bool radioReached = false;
        for (int i = 0; i < 40; ++i) {
            reached.insert(QApplication::focusWidget()->objectName().toStdString());
            radioReached = radioReached || qobject_cast<QRadioButton*>(QApplication::focusWidget());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            EXPECT_TRUE(p->isAncestorOf(QApplication::focusWidget())) << name;
        }
        for (const auto& control : expected) EXPECT_TRUE(reached.count(control)) << name << ": " << control;
        if (std::string(name) == "Tab_Krok1") {
            EXPECT_TRUE(radioReached) << "RG_Hlaseni";
        }
    }
}

}  // namespace
}  // namespace vz
