#pragma once
#include <QMainWindow>

namespace vz::ui {

// The main window `TFrm_srvMain`.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
};

}  // namespace vz::ui
