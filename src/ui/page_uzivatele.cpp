/*
 * Builds the Tab_Uzivatele page: a title, a hint, a four-column table named DBG_WHO2 that starts
 * with no rows, and a button row with the continue button on the right. The header labels fix the
 * column order that rows filled later must follow: ProgramName, HostName, Login, SPID.
 */
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "ui/page_builders.h"
#include "ui/widgets.h"

namespace vz::ui {

QWidget* buildTab_Uzivatele() {
    auto* page = pageFrame("Tab_Uzivatele");
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(28, 24, 28, 20);
    column->setSpacing(10);
    column->addWidget(pageTitle(QString::fromUtf8("Seznam uživatelů")));
    column->addWidget(hint(QString::fromUtf8(
        "K vybraným databázím jsou připojeni uživatelé. Pošlete jim zprávu nebo ukončete jejich připojení a pokračujte.")));

    // Display only: sortable by the headers, several rows selectable, searchable by typing.
    auto* grid = new QTableWidget(0, 4);
    grid->setObjectName("DBG_WHO2");
    grid->setAccessibleName(QString::fromUtf8("Seznam uživatelů"));
    // Tab leaves the grid for the buttons below; the arrows move between the rows.
    grid->setTabKeyNavigation(false);
    grid->setHorizontalHeaderLabels({"ProgramName", "HostName", "Login", "SPID"});
    // No edit trigger opens a cell editor, so the table can only be read.
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A click selects whole rows, and ExtendedSelection allows several at once.
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // With sorting on, rows can move as items are inserted, so code filling the table cell by cell
    // must expect this.
    grid->setSortingEnabled(true);
    grid->setAlternatingRowColors(true);
    // The vertical header is hidden, so the rows show no numbers.
    grid->verticalHeader()->setVisible(false);
    grid->horizontalHeader()->setStretchLastSection(true);
    // The first column stretches as well as the last one, sharing the spare width between
    // ProgramName and SPID.
    grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    column->addWidget(grid, 1);

    auto* continueButton = primaryButton("B_UzivPokracovat", QString::fromUtf8("&Pokračovat"));
    column->addLayout(buttonRow({button("BitBtn2", QString::fromUtf8("&Obnovit")),
                                 button("BitBtn1", QString::fromUtf8("&Ukončit uživatele")),
                                 button("Button3", QString::fromUtf8("Po&slat zprávu uživateli"))},
                                {continueButton, button("Button2", QString::fromUtf8("&Konec"))}));
    return page;
}

}  // namespace vz::ui
