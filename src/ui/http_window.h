#pragma once
#include <QWidget>
#include <functional>

namespace vz::ui {

// `TFrm_http`: "Stahuji soubor" with the file's name, the bar `Progress` (percent) and
// "Přerušit". A window of its own owned by the main window, shown without being modal and
// centred on the screen. Closing it by its frame counts as "Přerušit".
class HttpWindow : public QWidget {
    Q_OBJECT
public:
    HttpWindow(QWidget* owner, std::function<void()> stopClicked);

    // The transfer has ended: the window goes now, or, while the stop question is open, once
    // it is closed (the question runs inside this window's handler).
    void release();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void stop();

    std::function<void()> stopClicked_;
    bool asking_ = false;
    bool released_ = false;
};

}  // namespace vz::ui
