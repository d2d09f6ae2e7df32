/*
 * Builds the Tab_UvodzZemo page: a grid of captions and empty value labels, an alert label for a
 * failed connection, a row of two information buttons, and the run and cancel buttons at the
 * bottom. The value labels carry no text here; they are filled later through their object names.
 */
#include <QGridLayout>
#include <QVBoxLayout>

#include "ui/page_builders.h"
#include "ui/widgets.h"

namespace vz::ui {

namespace {

// An empty label tagged role value, the form every value on this page takes.
QLabel* value(const char* name) {
    auto* l = label(name, "");
    l->setProperty("role", "value");
    return l;
}

}  // namespace

QWidget* buildTab_UvodzZemo() {
    auto* page = pageFrame("Tab_UvodzZemo");
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(28, 24, 28, 20);
    column->setSpacing(10);
    column->addWidget(pageTitle(QString::fromUtf8("Reinstalace nové verze z ZEMO")));

    auto* facts = new QGroupBox;
    auto* grid = new QGridLayout(facts);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(10);
    grid->addWidget(caption(QString::fromUtf8("Databáze")), 0, 0);
    // Row 0 has no date pair, so the database value spans the three columns 1 to 3.
    grid->addWidget(value("lx_Databaze"), 0, 1, 1, 3);
    // Column 0 of row 1 stays empty, so this value sits under the database value with no caption
    // of its own.
    grid->addWidget(value("Lx_NazevFirmy"), 1, 1, 1, 3);
    grid->addWidget(caption(QString::fromUtf8("Aktuální verze")), 2, 0);
    grid->addWidget(value("lx_Aktualniverze"), 2, 1);
    grid->addWidget(caption(QString::fromUtf8("ze dne")), 2, 2);
    grid->addWidget(value("Lx_AktualniVerzedatum"), 2, 3);
    grid->addWidget(caption(QString::fromUtf8("Nová verze")), 3, 0);
    grid->addWidget(value("Lx_NovaVerze"), 3, 1);
    grid->addWidget(caption(QString::fromUtf8("ze dne")), 3, 2);
    grid->addWidget(value("lx_NovaVerzeDatum"), 3, 3);
    // Only the two value columns stretch, equally; the caption columns 0 and 2 keep their natural
    // width.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    column->addWidget(facts);
    // Says why the run cannot start when the page could not connect.
    auto* connection = label("Lx_Pripojeni", "");
    // The tone alert tag sets this label apart from the neutral values above it.
    connection->setProperty("tone", "alert");
    connection->setWordWrap(true);
    column->addWidget(connection);

    column->addLayout(buttonRow({button("B_SeznamUzivatelu", QString::fromUtf8("&Přihlášený uživatelé v ZEMO")),
                                 button("cxButton4", QString::fromUtf8("Změny v &nové verzi ZEMO"))},
                                {}));
    // The stretch between the two rows pushes the run and cancel buttons to the bottom.
    column->addStretch(1);
    column->addLayout(buttonRow({}, {primaryButton("cxButton1", QString::fromUtf8("&Spustit reinstalaci")),
                                     button("cxButton2", QString::fromUtf8("&Zrušit reinstalaci"))}));
    return page;
}

}  // namespace vz::ui
