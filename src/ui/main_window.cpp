#include "ui/main_window.h"

namespace vz::ui {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setObjectName("TFrm_srvMain");
    setWindowTitle(QString::fromUtf8("Instalace databáze"));
    resize(960, 640);
}

}  // namespace vz::ui
