/*
 * Builds the Tab_Vyber page: a multi-select icon list of databases beside a fixed-width side
 * panel, then a button row. The side panel holds the selected database's name and compatibility
 * level with a hidden level button and a backup check, and a service group with a read-only
 * installed check, a server label, a folder box and an install check. The folder box reads its
 * dynamic property vzBrowseRoot each time its browse action is triggered, so a start folder set on
 * the edit reaches the dialog with no other link.
 */
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QStyle>
#include <QVBoxLayout>

#include "ui/page_builders.h"
#include "ui/widgets.h"

namespace vz::ui {

namespace {

QCheckBox* check(const char* name, const QString& text) {
    auto* c = new QCheckBox(text);
    c->setObjectName(name);
    return c;
}

// The folder of the service's program, with a browse button inside the box.
QLineEdit* folderBox(const char* name) {
    auto* edit = new QLineEdit;
    edit->setObjectName(name);
    // The icon's text names the button for assistive technology.
    auto* browse = new QAction(edit->style()->standardIcon(QStyle::SP_DirOpenIcon), QString::fromUtf8("Vybrat složku"), edit);
    // The action is named after its edit, for example E_CestaSluzba_Browse.
    browse->setObjectName(QString(name) + "_Browse");
    browse->setToolTip(browse->text());
    edit->addAction(browse, QLineEdit::TrailingPosition);
    // With the edit as the context object, the connection ends when the edit is destroyed, so the
    // captured pointer is never used after that.
    QObject::connect(browse, &QAction::triggered, edit, [edit] {
        // A read-only or disabled box ignores the browse click, so the dialog cannot change text
        // the user may not edit.
        if (edit->isReadOnly() || !edit->isEnabled()) return;
        const QString root = edit->property("vzBrowseRoot").toString();
        // The dialog opens at vzBrowseRoot when it is set, else at the box's current text.
        const QString folder = QFileDialog::getExistingDirectory(edit, QString(), root.isEmpty() ? edit->text() : root);
        // A cancelled dialog returns an empty string and leaves the text unchanged; a chosen
        // folder gets native separators and a trailing separator, so on Windows C:/Data/X becomes
        // C:\Data\X\.
        if (!folder.isEmpty()) edit->setText(QDir::toNativeSeparators(folder) + QDir::separator());
    });
    return edit;
}

QWidget* sidePanel() {
    auto* side = new QWidget;
    side->setObjectName("Panel_Databaze");
    // The fixed width of 290 leaves all remaining width to the database list.
    side->setFixedWidth(290);
    auto* column = new QVBoxLayout(side);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* database = new QGroupBox(QString::fromUtf8("Vybraná databáze"));
    auto* info = new QFormLayout(database);
    info->setVerticalSpacing(6);
    auto* name = label("L_NazevDatabaze", "");
    name->setProperty("role", "value");
    name->setWordWrap(true);
    info->addRow(caption(QString::fromUtf8("Databáze:")), name);
    auto* level = new QHBoxLayout;
    level->addWidget(label("L_level", ""));
    level->addStretch(1);
    auto* raise = button("B_ZmenaLevel", QString::fromUtf8("&Změna na 120"));
    // The level button is built hidden.
    raise->setVisible(false);
    level->addWidget(raise);
    auto* levelCaption = label("Lc_Level", QString::fromUtf8("Kompatibilita:"));
    levelCaption->setProperty("role", "caption");
    info->addRow(levelCaption, level);
    info->addRow(check("Ch_backup", QString::fromUtf8("Provést zálohu databáze")));
    column->addWidget(database);

    auto* service = new QGroupBox(QString::fromUtf8("Služba"));
    service->setObjectName("Group_Sluzba");
    auto* form = new QFormLayout(service);
    form->setVerticalSpacing(6);
    auto* installed = check("ch_JeInstalSluzba", QString::fromUtf8("Instalována"));
    makeReadOnly(installed, true);
    // A QCheckBox has no read-only state of its own to query, so this property marks the check as
    // read-only for code that reads it.
    installed->setProperty("vzReadOnly", true);
    form->addRow(installed);
    form->addRow(caption(QString::fromUtf8("Server služby:")), label("L_serverSluzby", ""));
    auto* folder = folderBox("E_CestaSluzba");
    // The caption takes its own row and the edit the next full-width row, giving a long folder
    // path the panel's whole width.
    form->addRow(fieldCaption(QString::fromUtf8("Složka:"), folder));
    form->addRow(folder);
    form->addRow(check("Ch_InstalSluzba", QString::fromUtf8("Instalace ")));
    column->addWidget(service);
    column->addStretch(1);
    return side;
}

}  // namespace

QWidget* buildTab_Vyber() {
    auto* page = pageFrame("Tab_Vyber");
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(28, 24, 28, 20);
    column->setSpacing(10);
    auto* title = pageTitle(QString::fromUtf8("Výběr databází"));
    column->addWidget(title);
    auto* guide = hint(QString::fromUtf8("Ze seznamu vyberte databázi k reinstalaci a pokračujte tlačítkem úprava"));
    column->addWidget(guide);

    auto* body = new QHBoxLayout;
    body->setSpacing(14);
    auto* list = new ImageListBox("dxListBox");
    // The list takes its accessible name from the page title and its description from the guide
    // text.
    list->setAccessibleName(title->text());
    list->setAccessibleDescription(guide->text());
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setIconSize(QSize(16, 16));
    body->addWidget(list, 1);
    body->addWidget(sidePanel());
    column->addLayout(body, 1);

    column->addLayout(buttonRow({button("B_JenTabulky", QString::fromUtf8("&Jen tabulky")),
                                 button("B_Nahled", QString::fromUtf8("&Náhled změn")),
                                 button("B_InstalSluzby", QString::fromUtf8("&Instalace služby"))},
                                {primaryButton("B_Uprava", QString::fromUtf8("&Spustit reinstalaci")),
                                 button("B_Konec", QString::fromUtf8("&Konec"))}));
    return page;
}

}  // namespace vz::ui
