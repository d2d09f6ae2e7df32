#pragma once
#include <QWidget>

class QPlainTextEdit;

namespace vz::ui {

// `Tfrm_pis`, "Ladící okno": the lines the log could not take. Always on top; every time it
// is shown it moves to the bottom-left corner of the screen.
class DebugWindow : public QWidget {
    Q_OBJECT
public:
    DebugWindow();
    void addLine(const QString& line);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QPlainTextEdit* memo_;
};

}  // namespace vz::ui
