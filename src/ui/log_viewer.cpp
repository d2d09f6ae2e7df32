#include "ui/log_viewer.h"

#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QVBoxLayout>

namespace vz::ui {

LogViewer::LogViewer(const QString& text, QWidget* parent) : QDialog(parent) {
    setObjectName("TFrm_log");
    setWindowTitle("Log");
    setModal(true);
    auto* memo = new QPlainTextEdit;
    memo->setObjectName("Memo1");
    memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setPlainText(text);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(memo);
    resize(854, 601);
    // The end of the log is what the operator looks for after a run.
    memo->verticalScrollBar()->setValue(memo->verticalScrollBar()->maximum());
}

}  // namespace vz::ui
