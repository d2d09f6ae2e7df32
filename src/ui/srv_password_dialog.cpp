/*
 * Implements SrvPasswordDialog as the view over a LoginDialog object held in logic_. The
 * constructor builds the server field, NT check, name and password, loads defaults from
 * logic_.fields and wires the clicks. Field values reach logic_ only through copyFieldsIn, which
 * runs before a login and before closing. Closing is routed through done, which takes the dialog's
 * result from logic_.close() and runs once. Enter moves focus as Tab does, both in keyPressEvent
 * and in the event filter on each control, and Esc is ignored.
 */
#include "ui/srv_password_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

#include "ui/widgets.h"

namespace vz::ui {

namespace {

QLineEdit* edit(const char* name) {
    auto* e = new QLineEdit;
    e->setObjectName(name);
    return e;
}

}  // namespace

// The widgets are created without parents; adding them to the layouts below reparents them to the
// dialog.
SrvPasswordDialog::SrvPasswordDialog(LoginDialog logic, QWidget* parent)
    : QDialog(parent),
      logic_(std::move(logic)),
      server_(edit("E_Server")),
      ntAuthentication_(new QCheckBox(QString::fromUtf8("&NT autentifikace (automatické přihlášení od systému)"))),
      jmeno_(edit("E_Jmeno")),
      password_(edit("ED_Password")) {
    setObjectName("TFrm_SRV_PASSWORD");
    setWindowTitle(QString::fromUtf8("Heslo pro správce"));
    setStyleSheet(wizardStyleSheet());
    ntAuthentication_->setObjectName("Ch_Autentifikace");
    password_->setEchoMode(QLineEdit::Password);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 14, 18, 12);
    column->setSpacing(6);
    auto* serverForm = new QFormLayout;
    serverForm->setHorizontalSpacing(10);
    // The captions of both forms share one width, so that the boxes line up.
    auto* serverCaption = fieldCaption("&Server", server_);
    serverForm->addRow(serverCaption, server_);
    column->addLayout(serverForm);

    auto* login = new QGroupBox(QString::fromUtf8("Přihlášení"));
    auto* loginForm = new QFormLayout(login);
    loginForm->setHorizontalSpacing(10);
    loginForm->setVerticalSpacing(6);
    loginForm->addRow(ntAuthentication_);
    auto* jmenoCaption = fieldCaption(QString::fromUtf8("&Jméno správce (sa)"), jmeno_);
    loginForm->addRow(jmenoCaption, jmeno_);
    loginForm->addRow(fieldCaption(QString::fromUtf8("&Heslo"), password_), password_);
    column->addWidget(login);
    // The server caption's minimum width is the name caption's width plus the two left margins it
    // is indented by inside the group, for example 120 + 9 + 9 = 138 px.
    serverCaption->setMinimumWidth(jmenoCaption->sizeHint().width() + loginForm->contentsMargins().left() +
                                   login->contentsMargins().left());

    auto* ok = primaryButton("B_OK", QString::fromUtf8("&Přihlásit"));
    // The default button: Space on it or Alt+P logs in; Enter still moves on like Tab.
    ok->setDefault(true);
    auto* cancel = button("B_Cancel", QString::fromUtf8("&Zpět"));
    column->addLayout(buttonRow({}, {ok, cancel}));
    // The tab order follows the visual order from the server field down to the buttons.
    setTabOrder(server_, ntAuthentication_);
    setTabOrder(ntAuthentication_, jmeno_);
    setTabOrder(jmeno_, password_);
    setTabOrder(password_, ok);
    setTabOrder(ok, cancel);

    // The dialog sees every key before its controls.
    for (QWidget* w : std::initializer_list<QWidget*>{server_, ntAuthentication_, jmeno_, password_, ok, cancel})
        w->installEventFilter(this);
    // clicked fires only on user action, so setting the check from code would not enable or
    // disable the fields.
    connect(ntAuthentication_, &QCheckBox::clicked, this, [this] { Ch_AutentifikaceClick(); });
    connect(ok, &QPushButton::clicked, this, [this] { B_OKClick(); });
    connect(cancel, &QPushButton::clicked, this, [this] { close(); });

    // Defaults are filled before the fields are read; only the server and name reach the widgets,
    // so the password starts empty and the NT check unchecked.
    logic_.fillDefaults();
    server_->setText(QString::fromStdString(logic_.fields.server));
    jmeno_->setText(QString::fromStdString(logic_.fields.jmeno));
    resize(416, 180);
}

void SrvPasswordDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The first field still to fill: the server while none is named, else the password.
    (server_->text().trimmed().isEmpty() ? server_ : password_)->setFocus();
}

// Every widget is copied, so logic_ always sees all four current values, whichever path called.
void SrvPasswordDialog::copyFieldsIn() {
    logic_.fields.server = server_->text().toStdString();
    logic_.fields.ntAuthentication = ntAuthentication_->isChecked();
    logic_.fields.jmeno = jmeno_->text().toStdString();
    logic_.fields.password = password_->text().toStdString();
}

void SrvPasswordDialog::Ch_AutentifikaceClick() {
    ntAuthentication_->setFocus();
    const bool nt = ntAuthentication_->isChecked();
    // With NT checked, the name and password are both disabled and read-only; unchecking restores
    // both.
    for (QLineEdit* e : {jmeno_, password_}) {
        e->setEnabled(!nt);
        e->setReadOnly(nt);
    }
}

void SrvPasswordDialog::B_OKClick() {
    copyFieldsIn();
    // The wait cursor covers the blocking login and is restored whatever logIn answers.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool loggedIn = logic_.logIn();
    QApplication::restoreOverrideCursor();
    // A failed login leaves the dialog open so the user can try again.
    if (loggedIn) close();
}

void SrvPasswordDialog::done(int) {
    // Every way of closing ends here (button, window button, Esc is swallowed below).
    if (closing_) return;
    closing_ = true;
    copyFieldsIn();
    // logic_.close() alone decides Accepted or Rejected, whichever button or key started the
    // close.
    const bool ok = logic_.close();
    QDialog::done(ok ? QDialog::Accepted : QDialog::Rejected);
}

void SrvPasswordDialog::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter moves focus to the next control instead of pressing the default button.
        focusNextChild();
        return;
    case Qt::Key_Escape:
        // Esc is swallowed, so it never reaches QDialog's reject.
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

bool SrvPasswordDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        // Select-all is queued until the focus event has been handled; with the edit as context,
        // the queued call is dropped if the edit is gone first.
        if (auto* e = qobject_cast<QLineEdit*>(watched)) QTimer::singleShot(0, e, [e] { e->selectAll(); });
    } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            focusNextChild();
            // Returning true keeps Enter from every filtered control, buttons included, so Enter
            // on the login button moves focus rather than clicking.
            return true;
        }
    }
    // All other events go on to their control as usual.
    return QDialog::eventFilter(watched, event);
}

}  // namespace vz::ui
