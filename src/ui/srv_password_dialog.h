#pragma once
#include <QDialog>

#include "session/login_dialog.h"

class QCheckBox;
class QLineEdit;

namespace vz::ui {

// `TFrm_SRV_PASSWORD`, "Heslo pro správce": the interactive login. The logic lives in
// `LoginDialog`; this window only shows its fields. Enter moves to the next control like Tab
// and never presses a button; every edit box selects its text when it takes the focus.
class SrvPasswordDialog : public QDialog {
    Q_OBJECT
public:
    SrvPasswordDialog(RunState& state, Log& log, Ui& ui, Credentials& credentials, QWidget* parent = nullptr);

    // Result of the shown dialog: QDialog::Accepted (OK) when the login succeeded, otherwise
    // QDialog::Rejected (abort).
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Ch_AutentifikaceClick();
    void B_OKClick();
    void copyFieldsIn();

    LoginDialog logic_;
    QLineEdit* server_;
    QCheckBox* ntAuthentication_;
    QLineEdit* jmeno_;
    QLineEdit* password_;
    bool closing_ = false;
};

}  // namespace vz::ui
