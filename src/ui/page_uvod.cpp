/*
 * Builds the Tab_Uvod start page: a title and version hint, a group of four tile buttons for the
 * database tasks, a group of two install bars, and a closing button row. Each install bar carries
 * its status label and a covering button as children rather than as layout items, so nothing here
 * places them; their geometry has to be set once the bar exists on screen. The object names given
 * here are the handles every later call uses.
 */
#include <QGridLayout>
#include <QProgressBar>
#include <QVBoxLayout>

#include "ui/page_builders.h"
#include "ui/widgets.h"

namespace vz::ui {

namespace {

// A tile is a button tagged role tile that stretches across the group's width but keeps a fixed
// height.
QPushButton* tile(const char* name, const QString& text) {
    auto* b = button(name, text);
    b->setProperty("role", "tile");
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return b;
}

// A marquee bar with its status label and the button that covers it until the installation
// hides the button (`SetProgressBar` lays them over the bar at start-up).
QProgressBar* installBar(const char* barName, const char* labelName, const char* buttonName, const QString& text) {
    auto* bar = new QProgressBar;
    bar->setObjectName(barName);
    // A range of 0 to 0 turns the bar into Qt's busy indicator, which has no percent to show, so
    // its text is hidden.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // trimmed() drops leading and trailing spaces, such as the one at the end of the SQL button's
    // text.
    bar->setAccessibleName(withoutMnemonic(text).trimmed());
    // The label and the button are children of the bar, so they are deleted with it and move with
    // it, but no layout sizes them.
    auto* status = label(labelName, "", bar);
    // The status text cannot be selected or take focus from the mouse.
    status->setTextInteractionFlags(Qt::NoTextInteraction);
    auto* cover = button(buttonName, text, bar);
    // Tagged like a tile without tile()'s size policy, which would only matter inside a layout.
    cover->setProperty("role", "tile");
    return bar;
}

}  // namespace

QWidget* buildTab_Uvod() {
    auto* page = pageFrame("Tab_Uvod");
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(28, 24, 28, 20);
    column->setSpacing(10);
    column->addWidget(pageTitle(QString::fromUtf8("ZEMO - Instalace a reinstalace databáze 2024.2"), "Label_VERZE"));
    auto* version = label("L_RVerze", QString::fromUtf8("Verze reinstalace"));
    version->setProperty("role", "hint");
    column->addWidget(version);
    column->addSpacing(8);

    auto* databases = new QGroupBox(QString::fromUtf8("Databáze"));
    auto* grid = new QGridLayout(databases);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);
    auto* reinstall = tile("B_Instal", QString::fromUtf8("&Reinstalace"));
    // This replaces the tile role set by tile(), so this one button is styled as the main choice.
    reinstall->setProperty("role", "primarytile");
    grid->addWidget(reinstall, 0, 0);
    grid->addWidget(tile("B_IstalaceKlienta", QString::fromUtf8("&Instalace klienta")), 1, 0);
    grid->addWidget(tile("B_ZalozNoveDemo", QString::fromUtf8("Založení &demoverze (zData_demo)")), 2, 0);
    grid->addWidget(tile("B_ZalozDemo", QString::fromUtf8("Založení &ostré databáze (vzor zData_demo)")), 3, 0);
    column->addWidget(databases);

    auto* software = new QGroupBox(QString::fromUtf8("SQL server a nástroje"));
    software->setObjectName("GB_SQLServer");
    auto* bars = new QGridLayout(software);
    bars->setVerticalSpacing(10);
    bars->addWidget(installBar("PBSQLInstall", "LSQLInstall", "B_SQLExpress",
                               QString::fromUtf8("Instalace &SQL server 2017 express ")), 0, 0);
    bars->addWidget(installBar("PBMSInstall", "LMSInstall", "BMSInstall",
                               QString::fromUtf8("Instalace &Management Studia 2017")), 1, 0);
    column->addWidget(software);

    // The stretch pushes the closing button row to the bottom of the page.
    column->addStretch(1);
    column->addLayout(buttonRow({}, {button("Button5", QString::fromUtf8("&Konec instalace"))}));
    return page;
}

}  // namespace vz::ui
