#pragma once
#include <QDialog>

namespace vz::ui {

// `TFrm_log`: the current log in a memo; edits are not saved. "Zavřít" or Esc closes it.
class LogViewer : public QDialog {
    Q_OBJECT
public:
    explicit LogViewer(const QString& text, QWidget* parent = nullptr);
};

}  // namespace vz::ui
