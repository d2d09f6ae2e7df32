#pragma once
#include <QDialog>
#include <functional>
#include <string>

class QLineEdit;
class QTextBrowser;

namespace vz::ui {

// A report (the preview of a reinstallation) in a window of its own: read, searched with
// "Hledat", saved as HTML with "Uložit". It frees itself when closed. A save that fails is told
// in a box, logged first through `logBox` (caption, text) when one is given.
class ReportWindow : public QDialog {
    Q_OBJECT
public:
    using BoxLog = std::function<void(const std::string& caption, const std::string& text)>;
    ReportWindow(const QString& title, const QString& html, const QString& savedAs, BoxLog logBox = {},
                 QWidget* parent = nullptr);

private:
    void findNext();
    void save();

    QString html_;
    BoxLog logBox_;
    QTextBrowser* text_;
    QLineEdit* search_;
};

}  // namespace vz::ui
