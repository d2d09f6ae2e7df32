/*
 * Builds the Tab_Krok1 page from top to bottom: a form of three empty labels, a multi-select
 * database list beside a two-choice radio group, a label for the database in work, a 0 to 100
 * progress bar with a status label, and a button row. Every control gets the object name that
 * later calls use to reach it, so those names must stay exactly as given. The start and log
 * buttons are built hidden and stay so until shown through their names.
 */
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QListWidget>
#include <QProgressBar>
#include <QVBoxLayout>

#include "ui/page_builders.h"
#include "ui/widgets.h"

namespace vz::ui {

QWidget* buildTab_Krok1() {
    auto* page = pageFrame("Tab_Krok1");
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(28, 24, 28, 20);
    column->setSpacing(10);
    column->addWidget(pageTitle(QString::fromUtf8("Reinstalace databáze")));

    auto* server = new QFormLayout;
    server->setVerticalSpacing(4);
    server->addRow(caption(QString::fromUtf8("Server:")), label("L_Nazevsqlx", ""));
    server->addRow(caption(QString::fromUtf8("Verze:")), label("L_verzex", ""));
    // Word wrap lets a long text in the Log row break over lines instead of widening the whole
    // form.
    auto* logFolder = label("L_logx", "");
    logFolder->setWordWrap(true);
    server->addRow(caption(QString::fromUtf8("Log:")), logFolder);
    column->addLayout(server);

    auto* body = new QHBoxLayout;
    body->setSpacing(14);
    auto* chosen = new QGroupBox(QString::fromUtf8("Vybrané databáze k reinstalaci"));
    auto* chosenLayout = new QVBoxLayout(chosen);
    auto* list = new ImageListBox("dx_seznam");
    // The list has no caption of its own, so it takes the group box's title as its accessible
    // name.
    list->setAccessibleName(chosen->title());
    list->setFrameShape(QFrame::NoFrame);
    // ExtendedSelection lets several databases be selected with Ctrl and Shift.
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    chosenLayout->addWidget(list);
    // Stretch 1 gives the list all spare width; the radio group gets 0, keeps its own size and
    // sits at the top.
    body->addWidget(chosen, 1);
    body->addWidget(new RadioGroup("RG_Hlaseni", QString::fromUtf8("Při chybách a nekonzistencích"),
                                   {QString::fromUtf8("Zastavit a vypsat chybu na obrazovku"),
                                    QString::fromUtf8("Vypsat chybu jen do log. souboru.")}),
                    0, Qt::AlignTop);
    column->addLayout(body, 1);

    auto* current = new QHBoxLayout;
    current->addWidget(caption(QString::fromUtf8("Reinstaluje se databáze")));
    auto* database = label("L_Databaze", "");
    // The role tag marks the label as a filled-in value, the same tag the other pages give their
    // value labels.
    database->setProperty("role", "value");
    current->addWidget(database, 1);
    column->addLayout(current);

    auto* progress = new QProgressBar;
    progress->setObjectName("Prg");
    progress->setAccessibleName(QString::fromUtf8("Průběh reinstalace"));
    // With range 0 to 100 a value set later reads directly as a percent; it starts at 0%.
    progress->setRange(0, 100);
    progress->setValue(0);
    progress->setTextVisible(true);
    column->addWidget(progress);
    auto* status = label("L_Hlaseni", "");
    status->setWordWrap(true);
    column->addWidget(status);

    auto* start = primaryButton("B_reinstalace", QString::fromUtf8("&Spustit reinstalaci"));
    start->setVisible(false);
    auto* showLog = button("LL_Log", QString::fromUtf8("Zobrazit &log"));
    showLog->setVisible(false);
    // The first group of buttons sits at the left of the row, the second at the right.
    column->addLayout(buttonRow({showLog}, {start, button("B_zpet", QString::fromUtf8("&Zpět"))}));
    return page;
}

}  // namespace vz::ui
