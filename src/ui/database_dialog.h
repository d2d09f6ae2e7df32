#pragma once
#include <QDialog>

class QLineEdit;

namespace vz::ui {

// `TFrm_databaze`: the name of a new database. "OK" accepts, "Ukončit" cancels.
class DatabaseDialog : public QDialog {
    Q_OBJECT
public:
    explicit DatabaseDialog(QWidget* parent = nullptr);
    void setDatabaseName(const QString& name);
    QString databaseName() const;

private:
    QLineEdit* name_;
};

}  // namespace vz::ui
