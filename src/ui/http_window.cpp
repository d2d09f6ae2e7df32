#include "ui/http_window.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QProgressBar>
#include <QScreen>

#include "ui/widgets.h"

namespace vz::ui {

HttpWindow::HttpWindow(QWidget* owner, std::function<void()> stopClicked)
    : QWidget(owner, Qt::Dialog), stopClicked_(std::move(stopClicked)) {
    setObjectName("TFrm_http");
    setWindowTitle(QString::fromUtf8("Stahování"));
    setStyleSheet(wizardStyleSheet());
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(16, 14, 16, 12);
    grid->setHorizontalSpacing(10);
    grid->addWidget(label("L_Stahuji", QString::fromUtf8("Stahuji soubor")), 0, 0);
    grid->addWidget(label("L_Soubor", ""), 0, 1);
    auto* progress = new QProgressBar;
    progress->setObjectName("Progress");
    progress->setAccessibleName(QString::fromUtf8("Průběh stahování"));
    progress->setRange(0, 100);
    progress->setValue(0);
    progress->setTextVisible(true);
    grid->addWidget(progress, 1, 0, 1, 2);
    auto* stop = button("cxButton1", QString::fromUtf8("&Přerušit"));
    grid->addLayout(buttonRow({}, {stop}), 2, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    connect(stop, &QPushButton::clicked, this, [this] { this->stop(); });
    resize(440, 120);
}

void HttpWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
}

void HttpWindow::closeEvent(QCloseEvent* event) {
    // The window goes when the transfer has ended; until then closing means stopping.
    event->ignore();
    stop();
}

void HttpWindow::stop() {
    if (asking_) return;   // one question at a time
    asking_ = true;
    // The transfer may end while the question is open; the window is then released only
    // after the answer, so nothing of it is gone beneath this call.
    stopClicked_();
    asking_ = false;
    if (released_) deleteLater();
}

void HttpWindow::release() {
    released_ = true;
    setObjectName({});   // a next download's window is the one found by its name
    hide();
    if (!asking_) delete this;
}

}  // namespace vz::ui
