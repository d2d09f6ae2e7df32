#include <QApplication>

#include "ui/main_window.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8("Instalace databáze"));
    vz::ui::MainWindow window;
    window.show();
    return QApplication::exec();
}
