/*
 * Builds the fixed-width side panel beside the wizard's pages: a banner, then a SQL server section
 * and a computer section. Each section is a form of captions and labels left empty, named so that
 * they can be filled later by their names. The computer part sits in its own widget, Panel_OS, so
 * it can be shown or hidden as one. The helpers set the properties the style sheet reads (role,
 * tone) and word wrap.
 */
#include <QFormLayout>
#include <QFrame>
#include <QVBoxLayout>

#include "ui/page_builders.h"
#include "ui/widgets.h"

namespace vz::ui {

namespace {

// The role property lets the style sheet draw section headings apart from other labels.
QLabel* section(const QString& text) {
    auto* l = new QLabel(text);
    l->setProperty("role", "section");
    return l;
}

// Captions are left-aligned and rows never wrap, so each value stays on its caption's line; with
// zero margins only the outer column's margins apply.
QFormLayout* form() {
    auto* f = new QFormLayout;
    f->setContentsMargins(0, 0, 0, 0);
    f->setHorizontalSpacing(8);
    f->setVerticalSpacing(4);
    f->setLabelAlignment(Qt::AlignLeft);
    f->setRowWrapPolicy(QFormLayout::DontWrapRows);
    return f;
}

// Returns the same label so that wrapping fits inline inside addRow calls.
QLabel* wrapped(QLabel* l) {
    l->setWordWrap(true);
    return l;
}

}  // namespace

QWidget* buildLeftPanel() {
    auto* panel = new QFrame;
    panel->setObjectName("LeftPanel");
    // A fixed width makes wrapped labels break at a known width, and the panel never grows with
    // the window.
    panel->setFixedWidth(270);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(18, 20, 18, 16);
    column->setSpacing(6);

    // The picture at the top of the panel.
    auto* banner = new QLabel("ZEMO");
    banner->setObjectName("AppBanner");
    auto* bannerSub = new QLabel(QString::fromUtf8("Instalace databáze"));
    bannerSub->setObjectName("AppBannerSub");
    column->addWidget(banner);
    column->addWidget(bannerSub);
    column->addSpacing(10);

    column->addWidget(section(QString::fromUtf8("SQL server")));
    auto* server = form();
    server->addRow(caption(QString::fromUtf8("Server:")), wrapped(label("L_NazevSQL", "")));
    server->addRow(caption(QString::fromUtf8("Verze:")), label("L_verze", ""));
    server->addRow(caption(QString::fromUtf8("Log:")), wrapped(label("L_Log", "")));
    column->addLayout(server);

    auto* os = new QWidget;
    os->setObjectName("Panel_OS");
    auto* osColumn = new QVBoxLayout(os);
    osColumn->setContentsMargins(0, 0, 0, 0);
    osColumn->setSpacing(4);
    osColumn->addWidget(section(QString::fromUtf8("Počítač")));
    auto* computer = form();
    computer->addRow(caption(QString::fromUtf8("Název počítače:")), wrapped(label("L_NazevPocitace", "")));
    computer->addRow(caption(QString::fromUtf8("Procesor:")), label("L_64", ""));
    computer->addRow(caption(QString::fromUtf8("Druh OS:")), label("L_OS", ""));
    osColumn->addLayout(computer);
    osColumn->addWidget(wrapped(label("L_WinOS", "")));
    osColumn->addWidget(wrapped(label("L_MSI", "")));
    osColumn->addWidget(wrapped(label("L_PowerShell", "")));
    // The .NET lines say by design that the framework is missing, in red, until it is found.
    for (auto* line : {label("L_Framework", QString::fromUtf8("Není nainstalován .Netframework v3.51 SP1.")),
                       label("L_Framework1", QString::fromUtf8("Při instalaci SQL serveru se .NetFramework nainstaluje"))}) {
        // The alert tone is the property the style sheet colours red.
        line->setProperty("tone", "alert");
        osColumn->addWidget(wrapped(line));
    }
    column->addWidget(os);
    column->addStretch(1);
    return panel;
}

}  // namespace vz::ui
