#pragma once
#include <QDialog>

class QLineEdit;

namespace vz::ui {

// `TFrm_databaze`: the name of a new database. "OK" accepts, "Ukončit" cancels. Each time it
// is shown, the cursor is in the name.
class DatabaseDialog : public QDialog {
    Q_OBJECT
public:
    explicit DatabaseDialog(QWidget* parent = nullptr);
    void setDatabaseName(const QString& name);
    QString databaseName() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* name_;
};

}  // namespace vz::ui
