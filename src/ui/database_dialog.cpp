/*
 * Builds the dialog that asks for a database name: one line edit with its caption beside it, and
 * OK and Ukončit below, OK being the default so Enter accepts. The caller fills the edit with
 * setDatabaseName before exec and reads databaseName after it has been accepted; the text comes
 * back as typed, unchecked.
 */
#include "ui/database_dialog.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "ui/widgets.h"

namespace vz::ui {

DatabaseDialog::DatabaseDialog(QWidget* parent) : QDialog(parent), name_(new QLineEdit) {
    setObjectName("TFrm_databaze");
    setWindowTitle("Frm_databaze");
    setStyleSheet(wizardStyleSheet());
    name_->setObjectName("E_databaze");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 12);
    column->setSpacing(8);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(fieldCaption(QString::fromUtf8("&Název databáze"), name_));
    // Stretch 1 gives the edit the row's spare width while the caption keeps its own.
    row->addWidget(name_, 1);
    column->addLayout(row);
    auto* ok = primaryButton("B_OK", "&OK");
    ok->setDefault(true);
    auto* cancel = button("B_Konec", QString::fromUtf8("&Ukončit"));
    column->addLayout(buttonRow({}, {ok, cancel}));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(524, 76);
}

void DatabaseDialog::setDatabaseName(const QString& name) { name_->setText(name); }
QString DatabaseDialog::databaseName() const { return name_->text(); }

}  // namespace vz::ui
