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

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    std::function<void()> stopClicked_;
};

}  // namespace vz::ui
