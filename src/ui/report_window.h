#pragma once
#include <QDialog>

class QLineEdit;
class QTextBrowser;

namespace vz::ui {

// A report (the preview of a reinstallation) in a window of its own: read, searched with
// "Hledat", saved as HTML with "Uložit". It frees itself when closed.
class ReportWindow : public QDialog {
    Q_OBJECT
public:
    ReportWindow(const QString& title, const QString& html, const QString& savedAs, QWidget* parent = nullptr);

private:
    void findNext();
    void save();

    QString html_;
    QTextBrowser* text_;
    QLineEdit* search_;
};

}  // namespace vz::ui
